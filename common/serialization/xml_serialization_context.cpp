/*
 * Stores an object as a tree of XML elements and reads values back by position or, for lists, by
 * name. The write calls append elements below a handle, and WriteText turns the finished tree into
 * text. ReadText builds the tree that the read calls then search through ChildAt. Scalars share
 * AddValue on the way out and one macro on the way in, while variants have a recursive pair,
 * PutVariant and TakeVariant. Handles and the child cache are bare pointers into the tree, so
 * adding or removing elements resets the cache, and a handle must not outlive its node.
 */
#include "common/serialization/xml_serialization_context.h"

#include <pugixml.hpp>

#include <charconv>
#include <limits>

#include "common/base/integer_var_types.h"
#include "common/serialization/json_text.h"
#include "common/serialization/number_text.h"
#include "common/serialization/variant_type_names.h"

namespace velmoran {

namespace {

using pugi::xml_node;

// Wraps a stored pointer in pugixml's node handle. A null pointer gives the empty handle, on which
// pugixml calls do nothing and return empty results.
xml_node N(pugi::xml_node_struct* p) { return xml_node(p); }

// ---- Text readers ----

// Numbers may stand between spaces, tabs and line breaks.
constexpr TNumberText kNumbers(TNumberBlanks::AlsoLineBreaks);

std::string_view TrimBlanks(std::string_view s) { return kNumbers.Trim(s); }
template <class T>
bool ParseInteger(std::string_view text, T& value) { return kNumbers.ParseInteger(text, value); }
int64_t TextToInt64(std::string_view text) { return kNumbers.ToInt64(text); }
uint64_t TextToUInt64(std::string_view text) { return kNumbers.ToUInt64(text); }
int64_t CheckedInteger(std::string_view text, int64_t lo, int64_t hi) { return kNumbers.ToCheckedInteger(text, lo, hi); }
double TextToDouble(std::string_view text) { return kNumbers.ToDouble(text); }

// "True" and "False" in any letter case, or an integer (non-zero meaning true).
bool TextToBool(std::string_view text) {
  // The words are tried before the number, so "TRUE", "1" and "-5" give true, "0" gives false, and
  // "yes" raises. The error quotes the untrimmed text.
  const std::string_view t = TrimBlanks(text);
  if (AsciiSameText(t, "true")) return true;
  if (AsciiSameText(t, "false")) return false;
  int64_t v = 0;
  if (ParseInteger(t, v)) return v != 0;
  throw EConvertError(QuoteForError(text) + " is not a valid boolean value");
}

// Text that does not parse as a date gives 0 instead of an error, unlike the number and boolean
// readers. The flag passed as true matches the one WriteDateTime and PutVariant give to
// DateToISO8601, so the two sides must change together.
TDateTime TextToDate(std::string_view text) {
  TDateTime d = 0;
  return TryISO8601ToDate(text, d, true) ? d : 0;
}

// Blanks around the digits are dropped first, so a value that was placed on a line of its own
// still reads.
std::string HexToBytesOrRaise(std::string_view text) {
  std::string bytes;
  if (!HexToBytes(TrimBlanks(text), bytes))
    throw EConvertError(QuoteForError(text) + " is not a valid hexadecimal text");
  return bytes;
}

// A byte of the 8-bit code page as text (bytes 0x80..0xFF as U+0080..U+00FF).
std::string AnsiCharText(char c) {
  // The step through unsigned char matters where char is signed: byte 0xE9 must become U+00E9,
  // while a direct conversion would extend the sign and give U+FFE9.
  const char16_t unit = static_cast<unsigned char>(c);
  return Utf16ToUtf8(std::u16string_view(&unit, 1));
}

// ---- Names and escaping ----

bool IsNameStart(unsigned char c) {
  // Bytes from 0x80 up are let through, so that names with UTF-8 letters pass. Their code points
  // are not checked one by one.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Runs before an element is created, so a refused name leaves the tree as it was. "item0" passes;
// an empty name, "0item" and "my item" raise.
void CheckName(std::string_view name) {
  bool ok = !name.empty() && IsNameStart(static_cast<unsigned char>(name[0]));
  for (size_t i = 1; ok && i < name.size(); ++i) ok = IsNameChar(static_cast<unsigned char>(name[i]));
  if (!ok) throw ESerializationError("Serialization: " + QuoteForError(name) + " is not a valid XML element name");
}

// Escapes for the way an XML parser reads back: it turns a bare CR or CR LF into LF, and in
// attributes also turns tabs and line breaks into blanks. CR is therefore escaped everywhere, tab
// and LF in attributes, while in element text these two stay as they are.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute)
          out += "&quot;";
        else
          out += ch;
        break;
      case '\r': out += "&#13;"; break;
      case '\n':
        if (attribute)
          out += "&#10;";
        else
          out += ch;
        break;
      case '\t':
        if (attribute)
          out += "&#9;";
        else
          out += ch;
        break;
      default:
        // The unsigned value is tested here, so UTF-8 bytes from 0x80 up are copied and not
        // mistaken for control characters. Byte 1 becomes "&#1;".
        if (c < 0x20) {
          out += "&#";
          out += std::to_string(c);
          out += ';';
        } else {
          out += ch;
        }
    }
  }
}

// Recurses once for each level of elements, so the stack it needs grows with the depth of the
// tree; ReadText bounds that depth for parsed documents.
void AppendElement(std::string& out, xml_node node, int level) {
  out.append(static_cast<size_t>(level) * 2, ' ');
  out += '<';
  out += node.name();
  for (pugi::xml_attribute a : node.attributes()) {
    out += ' ';
    out += a.name();
    out += "=\"";
    AppendEscaped(out, a.value(), true);
    out += '"';
  }
  xml_node first = node.first_child();
  if (!first) {
    out += "/>\r\n";
    return;
  }
  // The layout depends on whether there is a child element. Without one the text must stay on the
  // line of its tags, because an added line break or indent would become part of the value.
  bool hasElements = false;
  for (xml_node c : node.children())
    if (c.type() == pugi::node_element) hasElements = true;
  if (!hasElements) {
    out += '>';
    for (xml_node c : node.children())
      if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) AppendEscaped(out, c.value(), false);
    out += "</";
    out += node.name();
    out += ">\r\n";
    return;
  }
  out += ">\r\n";
  for (xml_node c : node.children()) {
    if (c.type() == pugi::node_element) {
      AppendElement(out, c, level + 1);
    } else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      out.append(static_cast<size_t>(level + 1) * 2, ' ');
      AppendEscaped(out, c.value(), false);
      out += "\r\n";
    }
  }
  out.append(static_cast<size_t>(level) * 2, ' ');
  out += "</";
  out += node.name();
  out += ">\r\n";
}

// Uses the same filter as FirstElement and NextElement, so a count taken here matches a walk with
// those two. TakeVariant relies on this when it sizes an array.
int32_t ElementCount(xml_node node) {
  int32_t n = 0;
  for (xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) ++n;
  return n;
}

xml_node NextElement(xml_node node) {
  for (node = node.next_sibling(); node; node = node.next_sibling())
    if (node.type() == pugi::node_element) return node;
  return {};
}

xml_node FirstElement(xml_node node) {
  for (xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) return c;
  return {};
}

// Whether an element of the document lies more than `limit` levels deep (the root element
// is level 1). The tree is walked without recursion: a hostile text may nest as deep as its
// length allows.
bool NestsDeeperThan(const pugi::xml_document& document, int limit) {
  const xml_node top = document;
  // Depth of n after the increment at the top of the loop. For an "object" holding "a" holding "b"
  // and a limit of 2, the walk reaches depths 1, 2 and 3 and returns true at "b".
  int depth = 0;
  for (xml_node n = top.first_child(); n;) {
    ++depth;
    // Text nodes are counted in the depth but not refused, so the text of an element exactly at
    // the limit is accepted.
    if (n.type() == pugi::node_element && depth > limit) return true;
    if (xml_node child = n.first_child()) {
      n = child;
      continue;
    }
    // Up to the first ancestor with a next sibling.
    for (; n != top && !n.next_sibling(); n = n.parent()) --depth;
    // The climb has arrived at the document node, so no unvisited sibling is left.
    if (n == top) break;
    // The sibling lies at the same depth as n, and the top of the loop will add this level again.
    --depth;
    n = n.next_sibling();
  }
  return false;
}

// The first match wins when several children share the name, whereas DeleteBlock searches from the
// end.
xml_node ElementNamed(xml_node parent, std::string_view name) {
  for (xml_node c = parent.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && AsciiSameText(c.name(), name)) return c;
  return {};
}

pugi::xml_attribute AttributeNamed(xml_node node, std::string_view name) {
  for (pugi::xml_attribute a : node.attributes())
    if (AsciiSameText(a.name(), name)) return a;
  return {};
}

// An existing attribute is overwritten, so setting a signature twice does not leave two "version"
// attributes. The temporary string supplies the terminating zero that set_value needs, which a
// string_view does not promise.
void SetAttribute(xml_node node, const char* name, std::string_view value) {
  pugi::xml_attribute a = node.attribute(name);
  if (!a) a = node.append_attribute(name);
  a.set_value(std::string(value).c_str());
}

}  // namespace

// ---- Construction and documents -------------------------------------------------------------

TOmniXMLSerializationContext::TOmniXMLSerializationContext(TSerializationOptions options)
    : TSerializationContext(options), fXML(std::make_unique<pugi::xml_document>()) {
  // The document must have a root before the first write, because a null parent handle resolves to
  // fRoot.
  fRoot = fXML->append_child("object").internal_object();
}

// Defined here because the header only declares pugi::xml_document, and the unique_ptr needs the
// complete type to delete it.
TOmniXMLSerializationContext::~TOmniXMLSerializationContext() = default;

// Entries and clock go back to zero together. An entry that kept a high Used value under a
// restarted clock would look recent and distort the choice of the entry to replace.
void TOmniXMLSerializationContext::ResetCache() noexcept {
  for (TChildCache& c : fCache) c = TChildCache();
  fCacheClock = 0;
}

void TOmniXMLSerializationContext::Clear() {
  // The root element itself stays with its attributes, so fRoot remains valid. Only its children
  // are removed.
  xml_node root = N(fRoot);
  while (xml_node c = root.first_child()) root.remove_child(c);
  ResetCache();
}

// Begins at the document node, not at fRoot, so elements at the top level are written with no
// indent.
std::string TOmniXMLSerializationContext::WriteText() const {
  std::string out;
  for (xml_node c = fXML->first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) AppendElement(out, c, 0);
  return out;
}

void TOmniXMLSerializationContext::Write(TStream& stream, TObject*) { stream.WriteBuffer(WriteText()); }

void TOmniXMLSerializationContext::ReadText(std::string_view text) {
  // The cache and fRoot point into the old tree, which reset() frees, so both are cleared along
  // with it.
  ResetCache();
  fXML->reset();
  fRoot = nullptr;
  // Blank text would be a parse error for pugixml, so it is handled first and gives an empty root.
  if (TrimBlanks(text).empty()) {
    fRoot = fXML->append_child("object").internal_object();
    return;
  }
  // load_buffer parses its own copy, so text need not outlive the call. parse_ws_pcdata_single
  // keeps blanks that are the sole content of an element, so a value of one space survives, while
  // the indentation between elements is dropped.
  const pugi::xml_parse_result r =
      fXML->load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
  std::string fault;
  if (!r)
    fault = std::string("Serialization: the XML text is not well-formed: ") + r.description() + " at offset " +
            std::to_string(r.offset);
  else if (NestsDeeperThan(*fXML, MaxElementDepth))
    // pugixml parses and frees a whole document without recursion, but removes a subtree
    // recursively (Clear), and the writer recurses as well: no deeper tree is kept.
    fault = "Serialization: XML text nested deeper than " + std::to_string(MaxElementDepth) + " levels";
  // A failed parse can leave part of a tree behind. It is replaced by an empty root before the
  // error is raised, so the context can still be used by a caller that catches it.
  if (!fault.empty()) {
    fXML->reset();
    fRoot = fXML->append_child("object").internal_object();
    throw ESerializationError(fault);
  }
  for (xml_node c = fXML->first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && AsciiSameText(c.name(), "object")) {
      fRoot = c.internal_object();
      return;
    }
  }
  // With no matching root element, fRoot gets a new empty one, so the read calls find no children
  // and need no special case.
  fRoot = fXML->append_child("object").internal_object();
}

void TOmniXMLSerializationContext::Read(TStream& stream, TObject*) { ReadText(stream.ReadRest()); }

void TOmniXMLSerializationContext::SetSignature(const TSerializationSignature& signature) {
  SetAttribute(N(fRoot), "version", signature.Version);
  SetAttribute(N(fRoot), "className", signature.ClassName);
}

// An attribute that is absent leaves its field as the caller set it.
void TOmniXMLSerializationContext::GetSignature(TSerializationSignature& signature) {
  if (pugi::xml_attribute a = AttributeNamed(N(fRoot), "version")) signature.Version = a.value();
  if (pugi::xml_attribute a = AttributeNamed(N(fRoot), "className")) signature.ClassName = a.value();
}

// ---- Writing --------------------------------------------------------------------------------

TOmniXMLSerializationContext::Node TOmniXMLSerializationContext::NodeOf(TElement handle) const noexcept {
  // Null stands for the root, so a null result from a failed lookup must not be passed on as a
  // parent: it would address the root's children.
  return handle ? static_cast<Node>(handle) : fRoot;
}

// Appends even when the parent already has a child of that name. The count and the attributes are
// not stored; the reader counts the child elements itself.
TElement TOmniXMLSerializationContext::WriteBlockBegin(TElement parent, std::string_view name, int32_t,
                                                       TSerializationAtributes) {
  CheckName(name);
  ResetCache();
  return N(NodeOf(parent)).append_child(std::string(name).c_str()).internal_object();
}

TElement TOmniXMLSerializationContext::WriteListBegin(TElement parent, std::string_view name, int32_t count,
                                                      TSerializationAtributes attributes) {
  return WriteBlockBegin(parent, name, count, attributes);
}

// Name "item" with index 2 makes the element "item2". ReadListElementBegin goes by position and
// does not look at this number.
TElement TOmniXMLSerializationContext::WriteListElementBegin(TElement list, std::string_view name, int32_t index,
                                                             TSerializationAtributes attributes) {
  return WriteBlockBegin(list, std::string(name) + std::to_string(index), 0, attributes);
}

void TOmniXMLSerializationContext::DeleteBlock(TElement parent, std::string_view name) {
  // The element just written is the last one of that name.
  xml_node p = N(NodeOf(parent));
  // Searching from the end protects earlier siblings of the same name from being removed instead.
  for (xml_node c = p.last_child(); c; c = c.previous_sibling()) {
    if (c.type() == pugi::node_element && AsciiSameText(c.name(), name)) {
      p.remove_child(c);
      break;
    }
  }
  // The removed node, or one below it, may be in the cache as a parent or a child, and its memory
  // can be reused for a new node.
  ResetCache();
}

// The shared end of the scalar writers: the caller turns its value into text, and escaping waits
// until WriteText. The returned node lets PutVariant add its attributes.
TOmniXMLSerializationContext::Node TOmniXMLSerializationContext::AddValue(TElement parent, std::string_view name, std::string_view text) {
  CheckName(name);
  ResetCache();
  xml_node e = N(NodeOf(parent)).append_child(std::string(name).c_str());
  // Empty text adds no text node, so the element is written as <name/> and IsElementEmpty reports
  // it as empty.
  if (!text.empty()) e.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
  return e.internal_object();
}

// TextToBool accepts these words in any letter case, but the written text is fixed to this
// spelling.
TElement TOmniXMLSerializationContext::WriteBoolean(TElement parent, std::string_view name, bool value,
                                                    TSerializationAtributes) {
  return AddValue(parent, name, value ? "True" : "False");
}
TElement TOmniXMLSerializationContext::WriteInteger(TElement parent, std::string_view name, int32_t value,
                                                    TSerializationAtributes) {
  return AddValue(parent, name, std::to_string(value));
}
TElement TOmniXMLSerializationContext::WriteCardinal(TElement parent, std::string_view name, uint32_t value,
                                                     TSerializationAtributes) {
  return AddValue(parent, name, std::to_string(value));
}
TElement TOmniXMLSerializationContext::WriteInt64(TElement parent, std::string_view name, int64_t value,
                                                  TSerializationAtributes) {
  return AddValue(parent, name, std::to_string(value));
}
TElement TOmniXMLSerializationContext::WriteUInt64(TElement parent, std::string_view name, uint64_t value,
                                                   TSerializationAtributes) {
  return AddValue(parent, name, std::to_string(value));
}
// Text in ISO 8601 form, read back by TextToDate.
TElement TOmniXMLSerializationContext::WriteDateTime(TElement parent, std::string_view name, TDateTime value,
                                                     TSerializationAtributes) {
  return AddValue(parent, name, DateToISO8601(value, true));
}
TElement TOmniXMLSerializationContext::WriteDouble(TElement parent, std::string_view name, double value,
                                                   TSerializationAtributes) {
  return AddValue(parent, name, FloatToJsonText(value));
}
// The byte is widened to a code point first, because a lone byte from 0x80 up is not valid UTF-8.
// ReadAnsiChar reverses this.
TElement TOmniXMLSerializationContext::WriteAnsiChar(TElement parent, std::string_view name, char value,
                                                     TSerializationAtributes) {
  return AddValue(parent, name, AnsiCharText(value));
}
TElement TOmniXMLSerializationContext::WriteWideChar(TElement parent, std::string_view name, char16_t value,
                                                     TSerializationAtributes) {
  return AddValue(parent, name, Utf16ToUtf8(std::u16string_view(&value, 1)));
}
TElement TOmniXMLSerializationContext::WriteAnsiString(TElement parent, std::string_view name, std::string_view value,
                                                       TSerializationAtributes) {
  return AddValue(parent, name, value);
}
TElement TOmniXMLSerializationContext::WriteUnicodeString(TElement parent, std::string_view name,
                                                          std::string_view value, TSerializationAtributes) {
  return AddValue(parent, name, value);
}
TElement TOmniXMLSerializationContext::WriteWideString(TElement parent, std::string_view name, std::string_view value,
                                                       TSerializationAtributes) {
  return AddValue(parent, name, value);
}
// Bytes go out as hexadecimal digits, since XML text cannot carry arbitrary bytes such as zero.
TElement TOmniXMLSerializationContext::WriteBytes(TElement parent, std::string_view name, const void* data,
                                                  uint32_t size, TSerializationAtributes) {
  return AddValue(parent, name, BytesToHex(data, size));
}

TElement TOmniXMLSerializationContext::WriteVariant(TElement parent, std::string_view name, const Variant& value,
                                                    TSerializationAtributes) {
  PutVariant(parent, name, value, 0);
  return nullptr;
}

// Arrays are handled first and return early; what follows the array branch deals with a single
// value. The depth grows by one for each array of variants inside another.
void TOmniXMLSerializationContext::PutVariant(TElement parent, std::string_view name, const Variant& v, int depth) {
  const uint16_t type = v.Type();
  if (type & varArray) {
    // Flag bits other than the array bit are refused, because the text has no place to record
    // them.
    if (type & ~(varArray | varTypeMask)) UnsupportedVariant();
    const uint16_t element = v.ElementType();
    // Looked up before anything is appended, so an element type without a name raises with the
    // tree unchanged.
    const char* typeName = VariantTypeName(element);
    const size_t count = v.ArrayCount();
    Node node;
    // Strings and variants vary in length, so each gets a child element of its own. An array
    // "items" of two strings becomes "items" holding "item0" and "item1".
    if (element == varOleStr || element == varVariant || element == varString || element == varUString) {
      node = static_cast<Node>(WriteBlockBegin(parent, name, static_cast<int32_t>(count), {saValue}));
      const std::string elementName = TrimShortRight(name, 's');
      for (size_t i = 0; i < count; ++i) {
        const std::string itemName = elementName + std::to_string(i);
        if (element == varVariant)
          PutVariant(node, itemName, v.Element(i), depth + 1);
        else
          AddValue(node, itemName, v.Element(i).AsString());
      }
    } else {
      // Elements of a fixed size are stored as one run of hexadecimal digits covering the raw
      // memory of the array, with no separators. The type attribute is what lets the reader split
      // it again.
      if (VarTypeElementSize(element) <= 0) UnsupportedVariant();
      const std::string data = element == varByte ? v.Bytes() : v.ArrayData();
      node = AddValue(parent, name, BytesToHex(data.data(), data.size()));
    }
    N(node).append_attribute("kind").set_value("array");
    // Written for string arrays too, although a single string goes without a type.
    N(node).append_attribute("type").set_value(typeName);
    return;
  }
  // Stays empty for the empty and null variants, which the type attribute alone then tells apart.
  std::string text;
  // The type named in the document; it differs from the variant's own type just for a date that
  // holds no date.
  uint16_t written = type;
  // Every integer type that an int64_t holds is written as varInt64 is (under its own type).
  switch (VarTypeFitsInt64(type) ? uint16_t{varInt64} : type) {
    case varEmpty:
    case varNull: break;
    case varInt64: text = std::to_string(v.AsInt64()); break;
    // Kept apart from the signed case, because values above 9223372036854775807 do not fit an
    // int64_t.
    case varUInt64: text = std::to_string(v.AsUInt64()); break;
    case varSingle:
    case varDouble:
    case varCurrency: text = FloatToJsonText(v.AsDouble()); break;
    case varDate: {
      const TDateTime d = v.AsDate();
      // A missing date has no text form, so it is written as null and read back as Null.
      if (IsNoDate(d))
        written = varNull;
      else
        text = DateToISO8601(d, true);
      break;
    }
    case varOleStr:
    case varString:
    case varUString: text = v.AsString(); break;
    case varBoolean: text = v.AsBoolean() ? "True" : "False"; break;
    default: UnsupportedVariant();
  }
  // A string gets no type attribute, and TakeVariant takes a missing attribute as varUString.
  // These two defaults must stay the same.
  const std::string_view typeName = VariantTypeName(written);
  Node node = AddValue(parent, name, text);
  if (typeName != "string") N(node).append_attribute("type").set_value(std::string(typeName).c_str());
}

// ---- Reading: structure ---------------------------------------------------------------------

TOmniXMLSerializationContext::Node TOmniXMLSerializationContext::ChildAt(TElement parent, int32_t index) {
  if (index < 0) return nullptr;
  const Node p = NodeOf(parent);
  TChildCache* entry = nullptr;
  for (TChildCache& c : fCache)
    if (c.Parent == p) entry = &c;
  // Marked as used even if the lookup then fails, so a parent still being walked is not the first
  // to lose its entry.
  if (entry) entry->Used = ++fCacheClock;
  if (entry && entry->Child) {
    if (entry->Index == index) return entry->Child;
    if (entry->Index + 1 == index) {
      xml_node next = NextElement(N(entry->Child));
      // Past the last child the entry is left alone, so it still answers for the last valid index.
      if (!next) return nullptr;
      entry->Index = index;
      entry->Child = next.internal_object();
      return entry->Child;
    }
  }
  xml_node c = FirstElement(N(p));
  for (int32_t i = 0; c && i < index; ++i) c = NextElement(c);
  if (!c) return nullptr;
  if (!entry) {
    // Entries not used so far have Used 0 and are taken before any filled one. With four entries,
    // the parents of a few nested loops can keep their places side by side.
    entry = &fCache[0];
    for (TChildCache& e : fCache)
      if (e.Used < entry->Used) entry = &e;
  }
  *entry = TChildCache{p, index, c.internal_object(), ++fCacheClock};
  return entry->Child;
}

TElement TOmniXMLSerializationContext::GetChildElementInfo(TElement parent, int32_t index, TSerializationChildElementInfo* info) {
  Node c = ChildAt(parent, index);
  if (!c) return nullptr;
  // Passing no info lets a caller test whether a child exists, or get its handle, without the cost
  // of counting that child's elements.
  if (info) GetElementInfo(c, *info);
  return c;
}

void TOmniXMLSerializationContext::GetElementInfo(TElement element, TSerializationChildElementInfo& info) {
  xml_node n = N(NodeOf(element));
  info.Name = n.name();
  // The limit is in bytes, not characters. The element in the tree keeps its full name.
  if (info.Name.size() > 255) info.Name.resize(255);
  info.Attr = {};
  info.Count = ElementCount(n);
}

// Text counts as content here, so a scalar with a value is not empty although its element count is
// 0. Attributes do not count.
bool TOmniXMLSerializationContext::IsElementEmpty(TElement element) { return !N(NodeOf(element)).first_child(); }

// Blocks and lists need no reading state in this form, so these four return the handle given, with
// null resolved to the root.
TElement TOmniXMLSerializationContext::ReadBlockBegin(TElement element) { return NodeOf(element); }
TElement TOmniXMLSerializationContext::ReadBlockEnd(TElement element) { return NodeOf(element); }
TElement TOmniXMLSerializationContext::ReadListElementEnd(TElement list) { return NodeOf(list); }
TElement TOmniXMLSerializationContext::ReadListEnd(TElement parent) { return NodeOf(parent); }

// Looks the list up by name, not by position. A missing list gives null and count 0, so a loop
// over count simply does not run.
TElement TOmniXMLSerializationContext::ReadListBegin(TElement parent, std::string_view name, int32_t& count) {
  xml_node list = ElementNamed(N(NodeOf(parent)), name);
  count = list ? ElementCount(list) : 0;
  return list ? list.internal_object() : nullptr;
}

TElement TOmniXMLSerializationContext::ReadListElementBegin(TElement list, int32_t index) { return ChildAt(list, index); }

// ---- Reading: values ------------------------------------------------------------------------

#define VELMORAN_XML_READ(expr)                         \
  Node node = ChildAt(parent, index);                   \
  if (!node) return nullptr;                            \
  const std::string_view text = N(node).text().get();  \
  value = (expr);                                       \
  return node;

// The macro readers share one path: without a child at the index they return null and leave value
// alone. A conversion that raises also leaves value alone, because the assignment comes after it.
TElement TOmniXMLSerializationContext::ReadBoolean(TElement parent, int32_t index, bool& value) {
  VELMORAN_XML_READ(TextToBool(text))
}
// The range check comes before the narrowing cast, so 2147483648 raises instead of turning into
// -2147483648.
TElement TOmniXMLSerializationContext::ReadInteger(TElement parent, int32_t index, int32_t& value) {
  VELMORAN_XML_READ(static_cast<int32_t>(CheckedInteger(text, INT32_MIN, INT32_MAX)))
}
TElement TOmniXMLSerializationContext::ReadCardinal(TElement parent, int32_t index, uint32_t& value) {
  // A number outside 0..4294967295 is refused as a conversion error, not read as 64 bits and
  // cut to the low 32: the cut would silently turn it into another number (4294967296 into
  // 0, -1 into 4294967295), and no writer of these files writes such a number.
  VELMORAN_XML_READ(static_cast<uint32_t>(CheckedInteger(text, 0, UINT32_MAX)))
}
TElement TOmniXMLSerializationContext::ReadInt64(TElement parent, int32_t index, int64_t& value) {
  VELMORAN_XML_READ(TextToInt64(text))
}
TElement TOmniXMLSerializationContext::ReadUInt64(TElement parent, int32_t index, uint64_t& value) {
  VELMORAN_XML_READ(TextToUInt64(text))
}
TElement TOmniXMLSerializationContext::ReadDateTime(TElement parent, int32_t index, TDateTime& value) {
  VELMORAN_XML_READ(TextToDate(text))
}
TElement TOmniXMLSerializationContext::ReadDouble(TElement parent, int32_t index, double& value) {
  VELMORAN_XML_READ(TextToDouble(text))
}
// The string readers copy the text, since the view points into the tree and would not survive the
// next ReadText.
TElement TOmniXMLSerializationContext::ReadAnsiString(TElement parent, int32_t index, std::string& value) {
  VELMORAN_XML_READ(std::string(text))
}
TElement TOmniXMLSerializationContext::ReadUnicodeString(TElement parent, int32_t index, std::string& value) {
  VELMORAN_XML_READ(std::string(text))
}
TElement TOmniXMLSerializationContext::ReadWideString(TElement parent, int32_t index, std::string& value) {
  VELMORAN_XML_READ(std::string(text))
}
TElement TOmniXMLSerializationContext::ReadBytes(TElement parent, int32_t index, std::string& value) {
  VELMORAN_XML_READ(HexToBytesOrRaise(text))
}

#undef VELMORAN_XML_READ

// Decodes to UTF-16 and keeps the low 8 bits of the first unit, so U+00E9 gives byte 0xE9 again.
// Empty text leaves value unchanged but still returns the node.
TElement TOmniXMLSerializationContext::ReadAnsiChar(TElement parent, int32_t index, char& value) {
  Node node = ChildAt(parent, index);
  if (!node) return nullptr;
  const std::u16string text = Utf8ToUtf16(N(node).text().get());
  if (!text.empty()) value = static_cast<char>(text[0] & 0xFF);
  return node;
}

// Takes one UTF-16 unit and ignores any further text. As in ReadAnsiChar, an empty element is
// found but does not change value.
TElement TOmniXMLSerializationContext::ReadWideChar(TElement parent, int32_t index, char16_t& value) {
  Node node = ChildAt(parent, index);
  if (!node) return nullptr;
  const std::u16string text = Utf8ToUtf16(N(node).text().get());
  if (!text.empty()) value = text[0];
  return node;
}

TElement TOmniXMLSerializationContext::ReadVariant(TElement parent, int32_t index, Variant& value) {
  Node node = ChildAt(parent, index);
  if (!node) return nullptr;
  value = TakeVariant(node, 0);
  return node;
}

Variant TOmniXMLSerializationContext::TakeVariant(Node node, int depth) {
  // Depth 0 is the value itself, so values up to 64 levels below it are read and the next level
  // raises. This bounds the recursion through arrays of variants.
  if (depth > MaxVariantDepth) throw ESerializationError("Serialization: variant arrays nest too deep");
  xml_node n = N(node);
  const pugi::xml_attribute kindAttr = AttributeNamed(n, "kind");
  const pugi::xml_attribute typeAttr = AttributeNamed(n, "type");
  const uint16_t type = typeAttr ? VariantTypeFromName(typeAttr.value()) : static_cast<uint16_t>(varUString);
  const std::string_view text = n.text().get();
  // The attribute's name is matched in any letter case, but its value must be exactly "array";
  // otherwise the element is read as a single value.
  if (kindAttr && std::string_view(kindAttr.value()) == "array") {
    if (type == varOleStr || type == varVariant || type == varString || type == varUString) {
      // The string types all become varOleStr elements here. The size comes from the same element
      // filter as the loop below, so i stays within the array.
      Variant a = Variant::CreateArray(type == varVariant ? varVariant : varOleStr, static_cast<size_t>(ElementCount(n)));
      size_t i = 0;
      // Items are taken in document order and their names are not checked, so the numbers in
      // "item0" and "item1" have no effect on the result.
      for (xml_node c = FirstElement(n); c; c = NextElement(c), ++i) {
        if (type == varVariant)
          a.SetElement(i, TakeVariant(c.internal_object(), depth + 1));
        else
          a.SetElement(i, Variant::FromString(c.text().get(), varOleStr));
      }
      return a;
    }
    if (VarTypeElementSize(type) <= 0) UnsupportedVariant();
    const std::string bytes = HexToBytesOrRaise(text);
    // Byte arrays are built through FromBytes, the counterpart of the Bytes() call in PutVariant;
    // the others rebuild the array from its raw memory.
    return type == varByte ? Variant::FromBytes(bytes) : Variant::FromArrayData(type, bytes);
  }
  switch (type) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    // The small integer types are range-checked before the cast: a "byte" of 300 raises, where a
    // bare cast would give 44.
    case varSmallint: return Variant(static_cast<int16_t>(CheckedInteger(text, INT16_MIN, INT16_MAX)));
    case varInteger: return Variant(static_cast<int32_t>(CheckedInteger(text, INT32_MIN, INT32_MAX)));
    case varShortInt: return Variant(static_cast<int8_t>(CheckedInteger(text, INT8_MIN, INT8_MAX)));
    case varByte: return Variant(static_cast<uint8_t>(CheckedInteger(text, 0, UINT8_MAX)));
    case varWord: return Variant(static_cast<uint16_t>(CheckedInteger(text, 0, UINT16_MAX)));
    // The three types are read as a double, just as PutVariant writes them through AsDouble.
    case varSingle:
    case varDouble:
    case varCurrency: return Variant(TextToDouble(text));
    case varDate: return Variant::FromDate(TextToDate(text));
    case varOleStr: return Variant::FromString(std::string(text), varOleStr);
    case varBoolean: return Variant(TextToBool(text));
    // A uint32 may exceed the int32_t range, so it goes through int64_t; 4294967295 keeps its
    // value.
    case varLongWord:
    case varInt64: return Variant(TextToInt64(text));
    case varUInt64: return Variant(TextToUInt64(text));
    // PutVariant writes "string" for the string types, so this case and varOleStr above serve
    // documents that name "ansiString" or "oleString" themselves.
    case varString: return Variant::FromString(std::string(text), varString);
    case varUString: return Variant(std::string(text));
    default: UnsupportedVariant();  // "variant" as a scalar included
  }
}

}  // namespace velmoran
