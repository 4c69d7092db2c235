/*
 * Writes objects as JSON text and reads them back from a parsed tree. Writing goes straight into a
 * TJsonEmitter, while a stack of frames, whose ids serve as element handles, enforces document
 * order. Clear opens the root object, FinishText closes it, and another document needs Clear
 * again. Reading parses the text into fDocument, and handles are then pointers to its nodes, so
 * fReading decides how IsElementEmpty interprets a handle. Variants pass through WriteVariantValue
 * and NodeToVariant, which share the wrapper members "kind", "type" and "value".
 */
#include "common/serialization/json_serialization_context.h"
#include "common/serialization/number_text.h"
#include "common/serialization/variant_type_names.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "common/base/integer_var_types.h"

namespace velmoran {

namespace {

// Numbers may stand between spaces and tabs.
constexpr TNumberText kNumbers(TNumberBlanks::SpacesAndTabs);

std::string_view TrimBlanks(std::string_view s) { return kNumbers.Trim(s); }
template <class T>
bool ParseInteger(std::string_view text, T& value) { return kNumbers.ParseInteger(text, value); }
bool ParseDouble(std::string_view text, double& value) { return kNumbers.ParseDouble(text, value); }
[[noreturn]] void NotAnInteger(std::string_view text) { TNumberText::NotAnInteger(text); }
int64_t TextToInt64(std::string_view text) { return kNumbers.ToInt64(text); }
double TextToDouble(std::string_view text) { return kNumbers.ToDouble(text); }
// Checks the integer read for a narrow variant type.
int64_t CheckedInteger(std::string_view text, int64_t lo, int64_t hi) { return kNumbers.ToCheckedInteger(text, lo, hi); }

// The two words are tried before a number, so "2" counts as true and "0" as false; text that is
// neither raises EConvertError.
bool TextToBool(std::string_view text) {
  const std::string_view t = TrimBlanks(text);
  if (AsciiSameText(t, "true")) return true;
  if (AsciiSameText(t, "false")) return false;
  double d = 0;
  if (ParseDouble(t, d)) return d != 0;
  throw EConvertError(QuoteForError(text) + " is not a valid boolean value");
}

// A JSON number as a variant: integers as 64-bit integers (unsigned when only that fits),
// numbers with a fraction as doubles.
bool HasFractionOrExponent(std::string_view literal) noexcept {
  // Decides between the integer and the double path of NumberToVariant: "10" has none of these
  // characters, "1.0" and "1e1" do.
  for (const char c : literal)
    if (c == '.' || c == 'e' || c == 'E') return true;
  return false;
}

// An integer literal of at most 18 digits (every such value fits 64 bits), read digit by
// digit; false for anything else.
bool ShortIntegerLiteral(std::string_view literal, int64_t& value) noexcept {
  // Eighteen nines stay below 2^63, about 9.22e18, so neither the accumulation nor the negation
  // can overflow.
  const bool negative = !literal.empty() && literal.front() == '-';
  const size_t first = negative ? 1 : 0;
  const size_t digits = literal.size() - first;
  // Also turns away an empty literal and a lone minus sign.
  if (digits == 0 || digits > 18) return false;
  int64_t v = 0;
  for (size_t i = first; i < literal.size(); ++i) {
    // The subtraction is unsigned, so characters below '0' wrap to large numbers and one
    // comparison rejects them as well as those above '9'.
    const unsigned digit = static_cast<unsigned char>(literal[i]) - unsigned{'0'};
    if (digit > 9) return false;
    v = v * 10 + digit;
  }
  value = negative ? -v : v;
  return true;
}

Variant NumberToVariant(std::string_view literal) {
  if (int64_t v = 0; ShortIntegerLiteral(literal, v)) return Variant(v);
  // Longer integers try signed before unsigned: 9223372036854775807 becomes an int64,
  // 9223372036854775808 a uint64, and 18446744073709551616 fits neither and raises.
  if (!HasFractionOrExponent(literal)) {
    int64_t v = 0;
    if (ParseInteger(literal, v)) return Variant(v);
    uint64_t u = 0;
    if (ParseInteger(literal, u)) return Variant(u);
    NotAnInteger(literal);
  }
  double d = 0;
  if (!ParseDouble(literal, d)) return Variant(TextToInt64(literal));
  // Whole values become integers even when written with a fraction or exponent, so 1.0 gives 1 and
  // 1e3 gives 1000. The upper bound is exclusive because 2^63 itself does not fit an int64 and
  // casting it would be undefined; 1e19 therefore stays a double.
  if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
    return Variant(static_cast<int64_t>(d));
  return Variant(d);
}


// ---- Variant writing ----

void WriteVariantValue(TJsonEmitter& out, const Variant& v, TSerializationOptions options, bool nested);

// Texts and variants become a JSON array with one entry per item; elements of a fixed size go out
// together as a single hexadecimal text of the array's data. ReadVarArray expects the same split
// by element type, so both have to change together.
void WriteArrayValue(TJsonEmitter& out, const Variant& v, TSerializationOptions options) {
  const uint16_t element = v.ElementType();
  const size_t count = v.ArrayCount();
  switch (element) {
    case varOleStr:
    case varString:
    case varUString:
      out.BeginArray();
      for (size_t i = 0; i < count; ++i) {
        out.Element();
        out.String(v.Element(i).StringView());
      }
      out.End();
      return;
    case varVariant:
      out.BeginArray();
      for (size_t i = 0; i < count; ++i) {
        out.Element();
        // Passing nested as true makes an object reference inside the array raise the error meant
        // for that case.
        WriteVariantValue(out, v.Element(i), options, true);
      }
      out.End();
      return;
    default: {
      // A type without a fixed element size cannot be given as raw data.
      if (VarTypeElementSize(element) == 0) UnsupportedVariant();
      const std::string data = element == varByte ? v.Bytes() : v.ArrayData();
      out.Hex(data.data(), data.size());
      return;
    }
  }
}

// With soSimpleVariant arrays and dates are written bare, without their type. Otherwise an array
// becomes {"kind":"array","type":...,"value":...} and a date {"type":"date","value":...}, which is
// what NodeToVariant looks for. Other values are written the same way under both settings.
void WriteVariantValue(TJsonEmitter& out, const Variant& v, TSerializationOptions options, bool nested) {
  const bool simple = (options & soSimpleVariant) != 0;
  const uint16_t type = v.Type();
  if (v.IsArray()) {
    if (simple) {
      WriteArrayValue(out, v, options);
      return;
    }
    const char* typeName = VariantTypeName(v.ElementType());
    out.BeginObject();
    out.Member("kind");
    out.String("array");
    out.Member("type");
    out.String(typeName);
    out.Member("value");
    WriteArrayValue(out, v, options);
    out.End();
    return;
  }
  if (VarTypeFitsInt64(type)) {
    out.Int64(v.AsInt64());
    return;
  }
  switch (type) {
    case varEmpty:
    case varNull: out.Raw("null"); return;
    case varUInt64: out.UInt64(v.AsUInt64()); return;
    case varSingle:
    case varDouble:
    // Goes out through String like a text and carries no type name, so NodeToVariant gives text
    // back; ReadDouble converts such text itself.
    case varCurrency: out.String(FloatToJsonText(v.AsDouble())); return;
    case varDate: {
      const TDateTime d = v.AsDate();
      // A missing date turns into null under both settings, and so reads back as a null variant
      // rather than as a date.
      if (IsNoDate(d)) {
        out.Raw("null");
      } else if (simple) {
        out.String(DateToISO8601(d, true));
      } else {
        out.BeginObject();
        out.Member("type");
        out.String("date");
        out.Member("value");
        out.String(DateToISO8601(d, true));
        out.End();
      }
      return;
    }
    case varOleStr:
    case varString:
    case varUString: out.String(v.StringView()); return;
    case varBoolean: out.Raw(v.AsBoolean() ? "true" : "false"); return;
    // WriteVariant takes an object reference at the top level before it gets here, so this case is
    // met inside arrays or through VariantText.
    case varUnknown:
      if (nested) throw ESerializationError("Serialization: Unsupported nested variant IUnknown type");
      UnsupportedVariant();
    default: UnsupportedVariant();
  }
}

// ---- Variant reading ----

std::string NodeJson(const TJsonNode& node) {
  // Structures that have no variant counterpart are kept as their JSON text.
  std::string out;
  AppendNodeJson(out, node);
  return out;
}

// An empty result means the value has the wrong shape, and the caller then keeps what it had. A
// type without array form or bad hexadecimal text raises instead.
std::optional<Variant> ReadVarArray(const TJsonNode& value, uint16_t element) {
  switch (element) {
    case varOleStr:
    case varString:
    case varUString: {
      if (value.Kind != TJsonNode::jArray) return std::nullopt;
      // The three string types share one result type, so an array written as varString comes back
      // as varOleStr.
      Variant a = Variant::CreateArray(varOleStr, value.Count);
      for (uint32_t i = 0; i < value.Count; ++i)
        a.SetElement(i, Variant::FromString(value.Children[i].ValueText(), varOleStr));
      return a;
    }
    case varVariant: {
      if (value.Kind != TJsonNode::jArray) return std::nullopt;
      Variant a = Variant::CreateArray(varVariant, value.Count);
      for (uint32_t i = 0; i < value.Count; ++i) {
        std::optional<Variant> e = TJSONSerializationContext::NodeToVariant(value.Children[i]);
        // An item that gives no value leaves its slot as CreateArray made it, so the later items
        // keep their indices.
        if (e) a.SetElement(i, *e);
      }
      return a;
    }
    default: {
      // Checked before the text is decoded, so an unsupported type is reported as such and not as
      // faulty hexadecimal text.
      if (VarTypeElementSize(element) == 0) UnsupportedVariant();
      std::string bytes;
      if (!HexToBytes(value.ValueText(), bytes))
        throw EConvertError(QuoteForError(value.ValueText()) + " is not a valid hexadecimal text");
      if (element == varByte) return Variant::FromBytes(bytes);
      return Variant::FromArrayData(element, bytes);
    }
  }
}

// Converts the text of a wrapped value to the type named beside it. Numbers and booleans that do
// not parse raise, while an unreadable date gives an empty result.
std::optional<Variant> ReadTypedScalar(std::string_view text, uint16_t type) {
  switch (type) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    // "string" and "oleString" both read as a UTF-16 string (the XML form reads "oleString"
    // as a wide string); "variant" gives a wide string.
    case varUString:
    case varOleStr: return Variant(text);
    case varVariant: return Variant::FromString(text, varOleStr);
    case varString: return Variant::FromString(text, varString);
    // The range is checked before the cast, so 256 is not cut down to 0; the other narrow types
    // below work the same way.
    case varByte: return Variant(static_cast<uint8_t>(CheckedInteger(text, 0, 255)));
    case varShortInt: return Variant(static_cast<int8_t>(CheckedInteger(text, -128, 127)));
    case varWord: return Variant(static_cast<uint16_t>(CheckedInteger(text, 0, 65535)));
    case varSmallint: return Variant(static_cast<int16_t>(CheckedInteger(text, -32768, 32767)));
    case varInteger: return Variant(static_cast<int32_t>(CheckedInteger(text, INT32_MIN, INT32_MAX)));
    case varSingle:
    case varDouble:
    // The three floating types end up as a plain double, so the narrower type name is not kept.
    case varCurrency: return Variant(TextToDouble(text));
    case varDate: {
      TDateTime d = 0;
      if (!TryISO8601ToDate(text, d, true)) return std::nullopt;
      return Variant::FromDate(d);
    }
    case varBoolean: return Variant(TextToBool(text));
    // An unsigned 32-bit value is held as a signed 64-bit one, which has room for its whole range.
    case varLongWord:
    case varInt64: return Variant(TextToInt64(text));
    case varUInt64: {
      uint64_t u = 0;
      if (!ParseInteger(text, u)) NotAnInteger(text);
      return Variant(u);
    }
    default: UnsupportedVariant();
  }
}

}  // namespace

std::optional<Variant> TJSONSerializationContext::NodeToVariant(const TJsonNode& node) {
  switch (node.Kind) {
    case TJsonNode::jNumber: return NumberToVariant(node.TextView());
    case TJsonNode::jString: return Variant(node.TextView());
    case TJsonNode::jNull: return Variant::Null();
    case TJsonNode::jTrue: return Variant(true);
    case TJsonNode::jFalse: return Variant(false);
    case TJsonNode::jArray: {
      // The first item alone decides: [[1],[2]] is kept as JSON text, while [1,[2]] becomes a
      // variant array whose second item is an array in turn. An empty array gives an empty variant
      // array.
      if (node.Count > 0 && node.Children[0].IsContainer()) return Variant(NodeJson(node));
      Variant a = Variant::CreateArray(varVariant, node.Count);
      for (uint32_t i = 0; i < node.Count; ++i) {
        std::optional<Variant> e = NodeToVariant(node.Children[i]);
        if (e) a.SetElement(i, *e);
      }
      return a;
    }
    case TJsonNode::jObject: {
      const TJsonNode* value = node.Member("value");
      // Without a "value" member the object is not one of the wrappers, so its JSON text becomes
      // the value.
      if (!value) return Variant(NodeJson(node));
      const TJsonNode* kind = node.Member("kind");
      const TJsonNode* type = node.Member("type");
      // Tested before the scalar kinds because the value of a wrapped array may itself be a JSON
      // string, namely the hexadecimal text of a numeric array. Without a type name the items are
      // read as strings.
      if (kind && kind->ValueText() == "array")
        return ReadVarArray(*value, type ? VariantTypeFromName(type->ValueText()) : uint16_t{varUString});
      switch (value->Kind) {
        // These kinds carry their type in the JSON itself, so the "type" member is not consulted;
        // it matters for strings.
        case TJsonNode::jNumber:
        case TJsonNode::jNull:
        case TJsonNode::jTrue:
        case TJsonNode::jFalse: return NodeToVariant(*value);
        case TJsonNode::jString:
          return ReadTypedScalar(value->TextView(), type ? VariantTypeFromName(type->ValueText()) : uint16_t{varUString});
        // An array or object under "value" without the array kind belongs to no wrapper, so the
        // text of the whole object is kept, not just that of its value.
        default: return Variant(NodeJson(node));
      }
    }
  }
  return std::nullopt;
}

// Works without a context, on an emitter of its own. Since the value counts as not nested, an
// object reference raises the general unsupported variant error.
std::string TJSONSerializationContext::VariantText(const Variant& value, TSerializationOptions options) {
  TJsonEmitter out((options & soPrettyJSON) != 0, (options & soPrettyJSON) == 0);
  WriteVariantValue(out, value, options, false);
  return out.TakeText();
}

// ---- Construction and documents --------------------------------------------------------------

TJSONSerializationContext::TJSONSerializationContext(TSerializationOptions options)
    : TSerializationContext(options),
      fEmitter((options & soPrettyJSON) != 0, (options & soPrettyJSON) == 0) {
  // Opens the root object, so a new context can be written to at once.
  Clear();
}

// Brings the context back to an empty document that is ready for writing, with the root object
// open and one frame standing for it. Node handles from an earlier read must not be used after
// this, as the parsed tree is cleared too.
void TJSONSerializationContext::Clear() {
  fEmitter.Reset();
  fEmitter.BeginObject();
  fFrames.clear();
  fFrames.push_back(NewFrame());
  fLastClosedId = 0;
  fLastClosedCount = 0;
  fDocument.Clear();
  fReading = false;
}

void TJSONSerializationContext::SetSignature(const TSerializationSignature& signature) {
  if (!(fOptions & soSignature)) return;
  // The null parent stands for the root, so no block may be open at this point. The member names
  // are the ones GetSignature looks up.
  TElement block = WriteBlockBegin(nullptr, "signature", 2, {saClass});
  WriteAnsiString(block, "version", signature.Version, {saValue});
  WriteAnsiString(block, "className", signature.ClassName, {saValue});
  WriteBlockEnd(block, "signature");
}

std::string_view TJSONSerializationContext::FinishText(TObject* object) {
  // One frame left means that just the root is open. A block left open would otherwise be closed
  // in place of the root and give broken JSON.
  VELMORAN_ASSERT(fFrames.size() == 1, "JSON writer: a block or list was not ended");
  fEmitter.End();
  // With no frame left, a further write fails the assertion in Top until Clear starts a new
  // document.
  fFrames.clear();
  std::string_view text = fEmitter.Text();
  if (ObjectCountsAsList(object)) {
    // A document holding only the list is written as the bare array.
    std::string wrapper;
    const std::string name = ListName(object);
    // The wrapper has to match the emitter's output character for character, including the line
    // break, the four spaces and the blank after the colon. A change to the emitter's layout would
    // make the comparison fail, and the list would keep its surrounding object.
    if (fEmitter.Pretty()) {
      wrapper = "{\r\n    ";
      AppendJsonString(wrapper, name, false);
      wrapper += ": [";
    } else {
      wrapper = "{";
      AppendJsonString(wrapper, name, true);
      wrapper += ":[";
    }
    // Drops the object around the list but keeps the bracket that ends the wrapper. For
    // {"rows":[1]} the wrapper has 9 characters and the text 12, so 3 characters from offset 8
    // remain: [1]. When something else comes first, such as a signature, the text stays whole.
    if (text.size() > wrapper.size() && text.starts_with(wrapper))
      text = text.substr(wrapper.size() - 1, text.size() - wrapper.size());
  }
  return text;
}

std::string TJSONSerializationContext::WriteText(TObject* object) {
  // Copied before the reset, because FinishText returns a view into the emitter's buffer.
  std::string text(FinishText(object));
  fEmitter.Reset();  // the buffer stays for the next document
  return text;
}

void TJSONSerializationContext::Write(TStream& stream, TObject* object) {
  // The view goes to the stream without a copy, so the emitter may be reset only afterwards.
  stream.WriteBuffer(FinishText(object));
  fEmitter.Reset();
}

void TJSONSerializationContext::ReadText(std::string_view text, TObject* object) {
  size_t first = 0;
  while (first < text.size() && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r' || text[first] == '\n'))
    ++first;
  // Decided on the raw text, by its first character after blanks. An array offered to an object
  // that does not count as a list is parsed as it stands.
  const bool bareList = first < text.size() && text[first] == '[' && ObjectCountsAsList(object);
  fReading = true;
  fDocument.Parse(text);
  // Puts the array under the list's name, undoing what FinishText cut away, so that ReadListBegin
  // finds it by name as in a full document.
  if (bareList) fDocument.WrapRoot(ListName(object));
}

void TJSONSerializationContext::Read(TStream& stream, TObject* object) {
  // Memory streams are read in place through a view, without copying the text first.
  if (auto* memory = dynamic_cast<TMemoryStream*>(&stream)) {
    const std::string_view all = memory->View();
    const int64_t pos = memory->Position();
    // A position past the end gives an empty rest; substr would throw for it.
    std::string_view rest = pos < static_cast<int64_t>(all.size()) ? all.substr(static_cast<size_t>(pos)) : std::string_view();
    const size_t first = rest.find_first_not_of(" \t\r\n");
    const bool bareList = first != std::string_view::npos && rest[first] == '[' && ObjectCountsAsList(object);
    // An in-memory document is read whole, from its first byte, unless it is a bare list.
    ReadText(bareList ? rest : all, object);
    return;
  }
  ReadText(stream.ReadRest(), object);
}

// ---- Writing ----------------------------------------------------------------------------------

TJSONSerializationContext::Frame& TJSONSerializationContext::Top(TElement handle) {
  // Every write passes through here to find its frame. A non-null handle must be the innermost
  // open container, and null is accepted just while the root alone is open, because the emitter
  // can append only at the end of its text.
  VELMORAN_ASSERT(!fFrames.empty(), "JSON writer: the document is already finished");
  Frame& top = fFrames.back();
  const bool ok = handle ? top.Id == reinterpret_cast<uintptr_t>(handle) : fFrames.size() == 1;
  VELMORAN_ASSERT(ok, "JSON writer: elements must be written in document order");
  return top;
}

TElement TJSONSerializationContext::BeginMember(TElement parent, std::string_view name, bool container) {
  Frame& f = Top(parent);
  // Taken before the name is written, so that DeleteBlock can remove the member together with its
  // name and any separator in front of it.
  f.LastStart = fEmitter.Size();
  f.CountBefore = fEmitter.TopCount();
  f.LastIsBlock = container;
  // DeleteBlock looks at the name only when LastIsBlock is set, so scalars skip the copy and the
  // old name may stay.
  if (container) f.LastName.assign(name);
  fEmitter.Member(name);
  return NextValueId();
}

TElement TJSONSerializationContext::BeginContainer(TElement parent, std::string_view name, bool array) {
  // Notes the member in the parent's frame, which must happen before the new frame is pushed: from
  // then on the container itself is on top.
  BeginMember(parent, name, true);
  if (array)
    fEmitter.BeginArray();
  else
    fEmitter.BeginObject();
  fFrames.push_back(NewFrame());
  return reinterpret_cast<TElement>(fFrames.back().Id);
}

void TJSONSerializationContext::EndContainer(TElement handle) {
  VELMORAN_ASSERT(handle != nullptr, "JSON writer: the root cannot be ended here");
  // Called for its assertion, which stops containers from being closed out of order.
  Top(handle);
  fLastClosedId = reinterpret_cast<uintptr_t>(handle);
  // Read before End, since the emitter then counts the parent's members instead. IsElementEmpty
  // answers from this number for the container just closed, which lets a caller decide whether to
  // take it away with DeleteBlock.
  fLastClosedCount = fEmitter.TopCount();
  fEmitter.End();
  fFrames.pop_back();
}

// A scalar member: its name (or its place in an array) then what emit writes of its value.
template <class EmitValue>
TElement TJSONSerializationContext::WriteMember(TElement parent, std::string_view name, EmitValue&& emit) {
  // The name goes out first, so emit has to write exactly one value or the document is no longer
  // valid JSON.
  TElement h = BeginMember(parent, name, false);
  emit(fEmitter);
  return h;
}

TElement TJSONSerializationContext::WriteBoolean(TElement parent, std::string_view name, bool value,
                                                 TSerializationAtributes) {
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.Raw(value ? "true" : "false"); });
}

TElement TJSONSerializationContext::WriteInteger(TElement parent, std::string_view name, int32_t value,
                                                 TSerializationAtributes) {
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.Int64(value); });
}

TElement TJSONSerializationContext::WriteCardinal(TElement parent, std::string_view name, uint32_t value,
                                                  TSerializationAtributes) {
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.UInt64(value); });
}

TElement TJSONSerializationContext::WriteInt64(TElement parent, std::string_view name, int64_t value,
                                               TSerializationAtributes) {
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.Int64(value); });
}

TElement TJSONSerializationContext::WriteUInt64(TElement parent, std::string_view name, uint64_t value,
                                                TSerializationAtributes) {
  // Needs the unsigned form, as values above 9223372036854775807 would turn negative in a signed
  // one.
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.UInt64(value); });
}

TElement TJSONSerializationContext::WriteDateTime(TElement parent, std::string_view name, TDateTime value,
                                                  TSerializationAtributes) {
  // Formatted before the member begins, so a failure here leaves no name without a value in the
  // text.
  const std::string text = DateToISO8601(value, true);
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.String(text); });
}

TElement TJSONSerializationContext::WriteDouble(TElement parent, std::string_view name, double value,
                                                TSerializationAtributes) {
  // Written as text like the floating variants; ReadDouble parses it again.
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.String(FloatToJsonText(value)); });
}

TElement TJSONSerializationContext::WriteAnsiChar(TElement parent, std::string_view name, char value,
                                                  TSerializationAtributes) {
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.String(std::string_view(&value, 1)); });
}

TElement TJSONSerializationContext::WriteWideChar(TElement parent, std::string_view name, char16_t value,
                                                  TSerializationAtributes) {
  // The single UTF-16 unit is converted to UTF-8, so U+00E9 takes two bytes in the text.
  return WriteMember(parent, name,
                     [&](TJsonEmitter& out) { out.String(Utf16ToUtf8(std::u16string_view(&value, 1))); });
}

TElement TJSONSerializationContext::WriteAnsiString(TElement parent, std::string_view name, std::string_view value,
                                                    TSerializationAtributes) {
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.String(value); });
}

TElement TJSONSerializationContext::WriteUnicodeString(TElement parent, std::string_view name, std::string_view value,
                                                       TSerializationAtributes) {
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.String(value); });
}

TElement TJSONSerializationContext::WriteWideString(TElement parent, std::string_view name, std::string_view value,
                                                    TSerializationAtributes) {
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.String(value); });
}

TElement TJSONSerializationContext::WriteVariant(TElement parent, std::string_view name, const Variant& value,
                                                 TSerializationAtributes) {
  // Intercepted here because WriteVariantValue has no form for an object. The RefPtr holds the
  // object while it is written, and the cast passes null on when the interface is empty or does
  // not belong to a TObject. No handle is returned for such a member.
  if (value.Type() == varUnknown) {
    // The object behind the interface, written as an object property.
    RefPtr<IInterface> intf = value.Interface();
    WritePropertyObject(parent, name, dynamic_cast<TObject*>(intf.get()));
    return nullptr;
  }
  return WriteMember(parent, name, [&](TJsonEmitter& out) { WriteVariantValue(out, value, fOptions, false); });
}

TElement TJSONSerializationContext::WriteBytes(TElement parent, std::string_view name, const void* data, uint32_t size,
                                               TSerializationAtributes) {
  return WriteMember(parent, name, [&](TJsonEmitter& out) { out.Hex(data, size); });
}

TElement TJSONSerializationContext::WriteBlockBegin(TElement parent, std::string_view name, int32_t,
                                                    TSerializationAtributes) {
  // The announced count is not needed, as JSON marks the end of a container itself; lists ignore
  // it too.
  return BeginContainer(parent, name, false);
}

void TJSONSerializationContext::WriteBlockEnd(TElement block, std::string_view) { EndContainer(block); }

void TJSONSerializationContext::DeleteBlock(TElement parent, std::string_view name) {
  // Top fails if a container is still open inside the parent, so the block must be ended before it
  // can be removed.
  Frame& f = Top(parent);
  // Removes just the parent's latest member, and only if it is a container of that name; in other
  // cases nothing happens.
  if (!f.LastIsBlock || f.LastName != name) return;
  // Suppose "b" was opened and closed after {"a":1 had been written: the text goes back to {"a":1
  // and the count to 1, so the next member gets its separator as if "b" had not been there.
  fEmitter.Rewind(f.LastStart, f.CountBefore);
  // The marks of the member before are gone by now, so a second call must not rewind again.
  f.LastIsBlock = false;
}

TElement TJSONSerializationContext::WriteListBegin(TElement parent, std::string_view name, int32_t,
                                                   TSerializationAtributes) {
  return BeginContainer(parent, name, true);
}

TElement TJSONSerializationContext::WriteListElementBegin(TElement list, std::string_view, int32_t,
                                                          TSerializationAtributes) {
  // Elements have neither name nor stored index in JSON, their place in the array says it.
  // BeginMember is therefore bypassed, and nothing is recorded for DeleteBlock.
  Top(list);
  fEmitter.Element();
  fEmitter.BeginObject();
  fFrames.push_back(NewFrame());
  return reinterpret_cast<TElement>(fFrames.back().Id);
}

void TJSONSerializationContext::WriteListElementEnd(TElement element) { EndContainer(element); }

void TJSONSerializationContext::WriteListEnd(TElement list) { EndContainer(list); }

bool TJSONSerializationContext::IsElementEmpty(TElement element) {
  const auto id = reinterpret_cast<uintptr_t>(element);
  if (!fReading) {
    if (id == fLastClosedId) return fLastClosedCount == 0;
    // The emitter counts members of the innermost container only. A frame further out holds at
    // least the one opened inside it, so it cannot be empty.
    for (const Frame& f : fFrames)
      if (f.Id == id) return &f == &fFrames.back() ? fEmitter.TopCount() == 0 : false;
    if (!element) return fFrames.size() == 1 && fEmitter.TopCount() == 0;
    return true;
  }
  // Reading: an object without members, an array without elements and any other value.
  const TJsonNode* node = Node(element);
  return !node || !node->IsContainer() || node->Count == 0;
}

// ---- Reading ----------------------------------------------------------------------------------

void TJSONSerializationContext::GetSignature(TSerializationSignature& signature) {
  // A document without signature leaves the caller's values as they are, and so does a missing
  // part for that part.
  const TJsonNode* sig = fDocument.Root()->Member("signature");
  if (!sig) return;
  if (const TJsonNode* v = sig->Member("version")) signature.Version = std::string(v->ValueText());
  if (const TJsonNode* c = sig->Member("className")) signature.ClassName = std::string(c->ValueText());
}

void TJSONSerializationContext::GetElementInfo(TElement element, TSerializationChildElementInfo& info) {
  const TJsonNode* node = Node(element);
  info.Attr = {};
  // Scalars report no children, so a walker does not descend into them.
  info.Count = node->IsContainer() ? static_cast<int32_t>(node->Count) : 0;
}

TElement TJSONSerializationContext::GetChildElementInfo(TElement parent, int32_t index, TSerializationChildElementInfo* info) {
  const TJsonNode* child = Child(parent, index);
  // Null tells a walker that the index is beyond the last child.
  if (!child) return nullptr;
  if (info) {
    const std::string_view name = child->NameView();
    // Cut to 255 bytes, the same limit GetChildElementName applies, so both give the same name for
    // a node.
    info->Name.assign(name.substr(0, 255));
    info->Attr = {};
    info->Count = child->IsContainer() ? static_cast<int32_t>(child->Count) : 0;
  }
  return const_cast<TJsonNode*>(child);
}

// Cheaper than GetChildElementInfo, because the name is handed out as a view and not copied; it is
// usable only while the parsed document stays as it is.
TElement TJSONSerializationContext::GetChildElementName(TElement parent, int32_t index, std::string_view& name) {
  const TJsonNode* child = Child(parent, index);
  if (!child) return nullptr;
  name = child->NameView().substr(0, 255);
  return const_cast<TJsonNode*>(child);
}

// Nothing is consumed when reading from a tree, so begin and end just resolve the handle and the
// order of calls has no effect on the result.
TElement TJSONSerializationContext::ReadBlockBegin(TElement element) { return const_cast<TJsonNode*>(Node(element)); }
TElement TJSONSerializationContext::ReadBlockEnd(TElement element) { return const_cast<TJsonNode*>(Node(element)); }
TElement TJSONSerializationContext::ReadListElementEnd(TElement list) { return const_cast<TJsonNode*>(Node(list)); }
TElement TJSONSerializationContext::ReadListEnd(TElement parent) { return const_cast<TJsonNode*>(Node(parent)); }

TElement TJSONSerializationContext::ReadListBegin(TElement parent, std::string_view name, int32_t& count) {
  const TJsonNode* list = Node(parent)->Member(name);
  // A member that exists but is no array gives a handle with a count of 0, while a missing one
  // gives null with a count of 0.
  count = list && list->Kind == TJsonNode::jArray ? static_cast<int32_t>(list->Count) : 0;
  return const_cast<TJsonNode*>(list);
}

TElement TJSONSerializationContext::ReadListElementBegin(TElement list, int32_t index) {
  const TJsonNode* node = Node(list);
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (node->Kind != TJsonNode::jArray || index < 0 || static_cast<uint32_t>(index) >= node->Count) return nullptr;
  return const_cast<TJsonNode*>(&node->Children[index]);
}

TElement TJSONSerializationContext::ReadBoolean(TElement parent, int32_t index, bool& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  // A node of another kind leaves value untouched, yet its handle is still returned, so the caller
  // cannot tell the two apart from the result.
  if (n->Kind == TJsonNode::jTrue) value = true;
  if (n->Kind == TJsonNode::jFalse) value = false;
  return const_cast<TJsonNode*>(n);
}

TElement TJSONSerializationContext::ReadInteger(TElement parent, int32_t index, int32_t& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  // Parsed into a local first, so value keeps its content when the text is refused.
  int32_t v = 0;
  if (!ParseInteger(n->ValueText(), v)) NotAnInteger(n->ValueText());
  value = v;
  return const_cast<TJsonNode*>(n);
}

TElement TJSONSerializationContext::ReadCardinal(TElement parent, int32_t index, uint32_t& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  // Read with 64 bits so that the range test below sees the full number; 4294967295 is the largest
  // accepted.
  const int64_t v = TextToInt64(n->ValueText());
  // Refused rather than cut to the low 32 bits, which would silently read another number
  // (4294967296 as 0, -1 as 4294967295).
  if (v < 0 || v > UINT32_MAX)
    throw EConvertError(QuoteForError(n->ValueText()) + " is not a valid unsigned 32-bit integer value");
  value = static_cast<uint32_t>(v);
  return const_cast<TJsonNode*>(n);
}

TElement TJSONSerializationContext::ReadInt64(TElement parent, int32_t index, int64_t& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  value = TextToInt64(n->ValueText());
  return const_cast<TJsonNode*>(n);
}

TElement TJSONSerializationContext::ReadUInt64(TElement parent, int32_t index, uint64_t& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  // Parsed as unsigned directly, since the upper half of the range does not fit the int64 that
  // TextToInt64 returns.
  uint64_t v = 0;
  if (!ParseInteger(n->ValueText(), v)) NotAnInteger(n->ValueText());
  value = v;
  return const_cast<TJsonNode*>(n);
}

TElement TJSONSerializationContext::ReadDateTime(TElement parent, int32_t index, TDateTime& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  TDateTime d = 0;
  // An unreadable date sets value to 0 instead of raising or keeping the old content, unlike the
  // dates wrapped in a variant.
  value = TryISO8601ToDate(n->ValueText(), d, true) ? d : 0;
  return const_cast<TJsonNode*>(n);
}

TElement TJSONSerializationContext::ReadDouble(TElement parent, int32_t index, double& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  value = TextToDouble(n->ValueText());
  return const_cast<TJsonNode*>(n);
}

TElement TJSONSerializationContext::ReadAnsiChar(TElement parent, int32_t index, char& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  const std::u16string text = Utf8ToUtf16(n->ValueText());
  // Takes the low byte of the first UTF-16 unit, so "é" gives 0xE9. Empty text leaves value as it
  // was.
  if (!text.empty()) value = static_cast<char>(text[0] & 0xFF);
  return const_cast<TJsonNode*>(n);
}

TElement TJSONSerializationContext::ReadWideChar(TElement parent, int32_t index, char16_t& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  const std::u16string text = Utf8ToUtf16(n->ValueText());
  // Only the first unit is used; empty text leaves value as it was.
  if (!text.empty()) value = text[0];
  return const_cast<TJsonNode*>(n);
}

TElement TJSONSerializationContext::ReadAnsiString(TElement parent, int32_t index, std::string& value) {
  // Text in the parsed tree has one form, so the three string readers share one path and differ
  // just in name.
  return ReadUnicodeString(parent, index, value);
}

TElement TJSONSerializationContext::ReadUnicodeString(TElement parent, int32_t index, std::string& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  value.assign(n->ValueText());
  return const_cast<TJsonNode*>(n);
}

TElement TJSONSerializationContext::ReadWideString(TElement parent, int32_t index, std::string& value) {
  return ReadUnicodeString(parent, index, value);
}

TElement TJSONSerializationContext::ReadVariant(TElement parent, int32_t index, Variant& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  // Plain values straight into the variant; the wrapped and structured ones as
  // NodeToVariant reads them.
  switch (n->Kind) {
    case TJsonNode::jString: value = Variant(n->TextView()); break;
    case TJsonNode::jNumber: value = NumberToVariant(n->TextView()); break;
    case TJsonNode::jTrue: value = Variant(true); break;
    case TJsonNode::jFalse: value = Variant(false); break;
    case TJsonNode::jNull: value = Variant::Null(); break;
    default:
      // When the node gives no value, as with an unreadable wrapped date, the caller's variant
      // stays unchanged although the handle is returned.
      if (std::optional<Variant> v = NodeToVariant(*n)) value = std::move(*v);
      break;
  }
  return const_cast<TJsonNode*>(n);
}

TElement TJSONSerializationContext::ReadBytes(TElement parent, int32_t index, std::string& value) {
  const TJsonNode* n = Child(parent, index);
  if (!n) return nullptr;
  // Null stands for no bytes and clears the result; any other node has to hold valid hexadecimal
  // text.
  if (n->Kind == TJsonNode::jNull) {
    value.clear();
  } else if (!HexToBytes(n->ValueText(), value)) {
    throw EConvertError(QuoteForError(n->ValueText()) + " is not a valid hexadecimal text");
  }
  return const_cast<TJsonNode*>(n);
}

}  // namespace velmoran
