/*
 * Implements a table of Variant cells held as one row-major vector, addressed by row number and by
 * field index or name, plus its saving and loading as binary, XML or JSON. The field list can
 * change without the cells being touched, so fLayoutFields remembers the row width the vector was
 * packed with. Layout repacks the cells when the two differ, and it has to run before code indexes
 * fValues with the current field count. Saving packs first, then writes a "meta" block with source
 * and field names, followed by the "records" list. Loading takes them in that order, because the
 * fields must be known before a row can be placed.
 */
#include "common/model/data.h"

#include <algorithm>
#include <memory>

#include "common/serialization/bin_serialization_context.h"
#include "common/serialization/json_serialization_context.h"
#include "common/serialization/json_text.h"
#include "common/base/var_utils.h"
#include "common/serialization/xml_serialization_context.h"

namespace velmoran {

namespace {

constexpr TSerializationOptions kStreamOptions = soPreferText | soIgnoreDefaults | soIgnoreEmptyValues;  // 7
constexpr TSerializationOptions kJsonWriteOptions = kStreamOptions | soSimpleVariant;                   // 263

// Each save or load gets a fresh context of its own. The throw after the switch catches values
// cast into the enum from outside its range.
std::unique_ptr<TSerializationContext> ContextFor(TDataSerializationFormat format, TSerializationOptions options,
                                                  const char* jsMessage) {
  switch (format) {
    case dsfBinary: return std::make_unique<TBINSerializationContext>(options);
    case dsfXML: return std::make_unique<TOmniXMLSerializationContext>(options);
    case dsfJson: return std::make_unique<TJSONSerializationContext>(options);
    case dsfJS: throw EBaseError(jsMessage);
  }
  throw EArgumentOutOfRangeException("TData: unknown serialization format " + std::to_string(static_cast<int>(format)));
}

// Empties the context however the run ends.
struct TContextGuard {
  // Clear may throw, and an exception leaving a destructor, above all while another one unwinds,
  // would end the program, so it is swallowed here.
  TSerializationContext& Context;
  ~TContextGuard() {
    try {
      Context.Clear();
    } catch (...) {
    }
  }
};

}  // namespace

// ---- Values ---------------------------------------------------------------------------------

void TData::CheckRow(int32_t row) const {
  // Only negative rows are refused. A row past the end is legal: GetValue reads it as an empty
  // Variant and SetValue grows the table to reach it.
  if (row < 0) throw EArgumentOutOfRangeException("Data: row index " + std::to_string(row) + " is out of range");
}

void TData::CheckField(int32_t field) const {
  if (field < 0 || field >= fFields.Count())
    throw EArgumentOutOfRangeException("Data: field index " + std::to_string(field) + " is out of range (" +
                                       std::to_string(fFields.Count()) + " fields)");
}

// Repacks the cells after the field count has changed. Cells keep their row and their field
// position, not their field name. Going from 2 to 3 fields, row 1 field 0 moves from index 2 to
// index 3 and field 2 of each row starts empty; going from 3 to 2, the last cell of each row is
// dropped.
void TData::Layout() {
  const int32_t fields = fFields.Count();
  const size_t wanted = static_cast<size_t>(fRecordCount) * static_cast<size_t>(fields);
  // Both tests are needed: the size alone also matches when there are no rows, yet fLayoutFields
  // must still follow the new width.
  if (fields == fLayoutFields && fValues.size() == wanted) return;
  std::vector<Variant> values(wanted);
  const int32_t keep = std::min(fields, fLayoutFields);
  for (int32_t r = 0; r < fRecordCount; ++r) {
    for (int32_t f = 0; f < keep; ++f) {
      const size_t from = static_cast<size_t>(r) * static_cast<size_t>(fLayoutFields) + static_cast<size_t>(f);
      // The old vector can hold fewer rows than fRecordCount, since Append raises the count alone
      // while there are no fields. Cells without a source stay empty.
      if (from < fValues.size()) values[static_cast<size_t>(r) * static_cast<size_t>(fields) + static_cast<size_t>(f)] = std::move(fValues[from]);
    }
  }
  fValues = std::move(values);
  fLayoutFields = fields;
}

// Returns the live store, not a copy, so a later call that repacks or resizes the cells
// invalidates what the caller took from it. Without rows or fields it returns a shared empty
// vector and leaves the stored cells alone.
const std::vector<Variant>& TData::GetValues() {
  static const std::vector<Variant> none;
  if (fRecordCount == 0 || fFields.Count() == 0) return none;
  Layout();
  return fValues;
}

Variant TData::GetValue(int32_t ARecordIndex, int32_t AFieldIndex) {
  CheckRow(ARecordIndex);
  CheckField(AFieldIndex);
  if (ARecordIndex >= fRecordCount) return Variant();
  Layout();
  return fValues[static_cast<size_t>(ARecordIndex) * static_cast<size_t>(fFields.Count()) + static_cast<size_t>(AFieldIndex)];
}

void TData::SetValue(int32_t ARecordIndex, int32_t AFieldIndex, const Variant& Value) {
  CheckRow(ARecordIndex);
  CheckField(AFieldIndex);
  if (ARecordIndex >= fRecordCount) {
    // The count needed is the row index plus one, which would overflow for INT32_MAX.
    if (ARecordIndex == INT32_MAX) throw EArgumentOutOfRangeException("Data: row index is out of range");
    // Writing row 4 of an empty table makes 5 rows; the skipped rows 0 to 3 hold empty Variants.
    SetRecordsCount(ARecordIndex + 1);
  }
  Layout();
  fValues[static_cast<size_t>(ARecordIndex) * static_cast<size_t>(fFields.Count()) + static_cast<size_t>(AFieldIndex)] = Value;
}

int32_t TData::IndexOfField(const std::string& name) const noexcept {
  const auto& lines = fFields.Lines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (AsciiSameText(lines[i], name)) return static_cast<int32_t>(i);
  return -1;
}

// An unknown name reads as an empty Variant, and in that case the row index is not checked either.
Variant TData::GetValueByName(int32_t ARecordIndex, const std::string& AFiledName) {
  const int32_t field = IndexOfField(AFiledName);
  if (field < 0) return Variant();
  return GetValue(ARecordIndex, field);
}

// Writes to each field whose name matches, while GetValueByName reads the first match only. An
// unknown name changes nothing and adds no rows.
void TData::SetValueByName(int32_t ARecordIndex, const std::string& AFiledName, const Variant& Value) {
  const auto& lines = fFields.Lines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (AsciiSameText(lines[i], AFiledName)) SetValue(ARecordIndex, static_cast<int32_t>(i), Value);
}

void TData::SetRecordsCount(int32_t Value) {
  // Tested before the field check, so setting the present count, such as 0 on a new object, works
  // without fields.
  if (Value == fRecordCount) return;
  if (Value < 0) throw EArgumentOutOfRangeException("Data: row count " + std::to_string(Value) + " is out of range");
  if (fFields.Count() == 0) throw EBaseError("Cannot set Data.RecordsCount while Data.Fields are not initialized.");
  // Must run while fRecordCount still has the old value. The resize below only adds or cuts cells
  // at the end, which equals whole rows only if the vector already has the current width.
  Layout();
  fRecordCount = Value;
  fValues.resize(static_cast<size_t>(Value) * static_cast<size_t>(fFields.Count()));
}

// Scans from row 0 and returns the first match, or -1. A bad field index throws, whereas the
// overload by name answers -1 for an unknown field.
int32_t TData::Find(int32_t AFieldIndex, const Variant& AValue) {
  CheckField(AFieldIndex);
  Layout();
  const size_t fields = static_cast<size_t>(fFields.Count());
  for (int32_t r = 0; r < fRecordCount; ++r)
    if (TVarUtils::IsSame(fValues[static_cast<size_t>(r) * fields + static_cast<size_t>(AFieldIndex)], AValue)) return r;
  return -1;
}

int32_t TData::Find(const std::string& AFiledName, const Variant& AValue) {
  const int32_t field = IndexOfField(AFiledName);
  return field < 0 ? -1 : Find(field, AValue);
}

// Copies rows by field position, not by name. Extra fields of the source are ignored, too few are
// an error, and null or empty data is a no-op. The result is this object, so calls can be chained.
RefPtr<IData> TData::Append(IData* AData) {
  RefPtr<IData> self(this);
  if (!AData) return self;
  const int32_t added = AData->GetRecordsCount();
  if (added <= 0) return self;
  const int32_t fields = fFields.Count();
  if (AData->GetFieldsCount() < fields)
    throw EArgumentException("Data: the appended data has " + std::to_string(AData->GetFieldsCount()) +
                             " fields, this one " + std::to_string(fields));
  // Written as a subtraction because fRecordCount + added could itself overflow.
  if (added > INT32_MAX - fRecordCount) throw EArgumentOutOfRangeException("Data: too many rows to append");
  // Taken first, so that appending an object to itself doubles its rows.
  std::vector<Variant> incoming;
  incoming.reserve(static_cast<size_t>(added) * static_cast<size_t>(fields));
  for (int32_t r = 0; r < added; ++r)
    for (int32_t f = 0; f < fields; ++f) incoming.push_back(AData->GetValue(r, f));
  // No row has been added up to here, so an exception while reading the source leaves this table's
  // contents as they were.
  const int32_t start = fRecordCount;
  // SetRecordsCount refuses to work without fields, so only the count grows; Layout creates the
  // cells once fields exist.
  if (fields == 0) {
    fRecordCount += added;
    return self;
  }
  SetRecordsCount(start + added);
  // With 4 fields, 2 present rows and 3 added ones, the 12 new cells land at indexes 8 to 19.
  std::move(incoming.begin(), incoming.end(),
            fValues.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(start) * static_cast<size_t>(fields)));
  return self;
}

// ---- Value types ----------------------------------------------------------------------------

void TData::EnsureValueType(Variant& AValue, TFieldDataType AFieldType, bool APrefferString) {
  // Null and empty values, and field types without a variant type, pass through unchanged.
  const uint16_t target = TDataClassField::DataTypeToVarType(AFieldType, APrefferString);
  if (AValue.IsNull() || AValue.IsEmpty() || target == varEmpty) return;
  if (target == varDate) {
    if (AValue.Type() == varDate) return;
    if (AValue.IsNumeric()) {
      // Script time: milliseconds since 1970-01-01; 0 is the zero date-time ("no date").
      AValue = Variant::FromDate(FromJSDate(AValue.AsDouble()));
    } else if (AValue.IsString()) {
      TDateTime d = 0;
      // Text that is no valid ISO 8601 date becomes an empty Variant instead of raising an error.
      AValue = TryISO8601ToDate(AValue.AsString(), d, true) ? Variant::FromDate(d) : Variant();
    }
    return;
  }
  // Text for a byte field is read as hex, two digits to a byte: "1F0a" gives the bytes 31 and 10.
  // With an odd length the last character is ignored.
  if (target == (varArray | varByte) && AValue.IsString()) {
    const std::string text = AValue.AsString();
    std::string bytes(text.size() / 2, '\0');
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
      const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
      if (hi < 0 || lo < 0) break;  // the rest stays zero
      bytes[i] = static_cast<char>(hi * 16 + lo);
    }
    AValue = Variant::FromBytes(bytes);
    return;
  }
  if (AValue.Type() == target) return;
  if (target == varBoolean && AValue.IsString()) {
    AValue = Variant(V2Bool(AValue, false));
    return;
  }
  AValue = AValue.AsType(target);
}

// Splits at commas and also at blanks outside quotes; a doubled quote inside quotes stands for
// one. The text a, "b ""c""",d gives the three items a, b "c" and d, and a,,b gives a, an empty
// item and b.
void TData::SetCommaText(TStrings& list, std::string_view text) {
  list.Clear();
  // The text ends at its first NUL character.
  text = text.substr(0, text.find('\0'));
  // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and therefore
  // as blank.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t p = 0;
  const size_t n = text.size();
  while (p < n && blank(text[p])) ++p;
  while (p < n) {
    std::string item;
    if (text[p] == '"') {
      ++p;
      // A quoted item without its closing quote runs to the end of the text.
      while (p < n) {
        if (text[p] == '"') {
          if (p + 1 < n && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      const size_t start = p;
      while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') ++p;
      item.assign(text.substr(start, p - start));
    }
    list.Add(std::move(item));
    while (p < n && blank(text[p])) ++p;
    if (p < n && text[p] == ',') {
      // A comma as the very last character announces one more, empty item; the loop would end
      // without adding it.
      if (p + 1 == n) list.Add(std::string());
      do {
        ++p;
      } while (p < n && blank(text[p]));
    }
  }
}

// ---- Streams --------------------------------------------------------------------------------

void TData::SaveToStream(TStream& AStream, TDataSerializationFormat AFormat) {
  std::unique_ptr<TSerializationContext> ctx =
      ContextFor(AFormat, AFormat == dsfJson ? kJsonWriteOptions : kStreamOptions, "TData.Save(dsfJS) is not supported.");
  TContextGuard guard{*ctx};
  const bool binary = AFormat == dsfBinary;
  const int32_t fields = fFields.Count();
  // The writers below walk fValues by raw pointer, so the cells must have the current width first.
  Layout();

  ctx->Clear();
  ctx->Prepare(AStream, this);
  ctx->SetSignature({"4.0", ClassName()});

  TElement meta = ctx->WriteBlockBegin(nullptr, "meta", 0, {saClass});
  // Text formats leave out an empty source; loading then sets fSource to an empty string, so the
  // result is the same.
  if (binary || !fSource.empty()) ctx->WriteUnicodeString(meta, "source", fSource, {saValue});
  Variant names = Variant::CreateArray(varVariant, static_cast<size_t>(fields));
  for (int32_t f = 0; f < fields; ++f) names.SetElement(static_cast<size_t>(f), Variant(fFields.Get(f)));
  ctx->WriteVariant(meta, "fields", names, {saValue});
  ctx->WriteBlockEnd(meta, "meta");

  std::vector<std::string> elementNames(static_cast<size_t>(fields));
  // Text formats name each cell after its field, which is how loading finds its column. Binary
  // cells are named by position: V0, V1 and so on.
  for (int32_t f = 0; f < fields; ++f) elementNames[static_cast<size_t>(f)] = binary ? "V" + std::to_string(f) : fFields.Get(f);

  if (auto* bin = dynamic_cast<TBINSerializationContext*>(ctx.get())) {
    bin->WriteVariantRows("records", "r", elementNames, fValues.data(), fRecordCount);
    ctx->Write(AStream, this);
    return;
  }
  TElement list = ctx->WriteListBegin(nullptr, "records", fRecordCount, {saCollection});
  for (int32_t r = 0; r < fRecordCount; ++r) {
    TElement row = ctx->WriteListElementBegin(list, "r", r, {saCollectionItem});
    const Variant* values = fValues.data() + static_cast<size_t>(r) * static_cast<size_t>(fields);
    for (int32_t f = 0; f < fields; ++f) {
      const Variant& v = values[f];
      // A cell left out of the text comes back as an empty Variant, so a null does not survive as
      // null.
      if (!binary && (v.IsNull() || v.IsEmpty())) continue;
      ctx->WriteVariant(row, elementNames[static_cast<size_t>(f)], v, {saValue});
    }
    ctx->WriteListElementEnd(row);
  }
  ctx->WriteListEnd(list);
  ctx->Write(AStream, this);
}

void TData::LoadFromStream(TStream& AStream, TDataSerializationFormat AFormat) {
  std::unique_ptr<TSerializationContext> ctx = ContextFor(AFormat, kStreamOptions, "TData.Load(dsfJS) is not supported.");
  TContextGuard guard{*ctx};
  auto* bin = dynamic_cast<TBINSerializationContext*>(ctx.get());

  ctx->Clear();
  ctx->Prepare(AStream, this);
  ctx->Read(AStream, this);
  TSerializationSignature signature;
  ctx->GetSignature(signature);  // not compared with anything

  TSerializationChildElementInfo info;
  int32_t next = 0;
  // The meta block is optional. Without it the fields already set on this object describe the
  // rows.
  TElement first = ctx->GetChildElementInfo(nullptr, 0, &info);
  if (first && AsciiSameText(info.Name, "meta")) {
    TElement meta = ctx->ReadBlockBegin(first);
    std::string source;
    Variant names;
    for (int32_t i = 0;; ++i) {
      if (!ctx->GetChildElementInfo(meta, i, &info)) break;
      if (AsciiSameText(info.Name, "fields"))
        ctx->ReadVariant(meta, i, names);
      else if (AsciiSameText(info.Name, "source"))
        ctx->ReadUnicodeString(meta, i, source);
    }
    ctx->ReadBlockEnd(meta);
    // Source and fields are replaced only after the whole block has been read, so a failure inside
    // it keeps the old ones.
    fSource = std::move(source);
    // Field names arrive as an array, the way SaveToStream writes them, or as a single comma text.
    if (names.IsArray()) {
      fFields.Clear();
      for (size_t i = 0; i < names.ArrayCount(); ++i) fFields.Add(V2Str(names.Element(i)));
    } else {
      SetCommaText(fFields, V2Str(names));
    }
    next = 1;
  }
  const int32_t fields = fFields.Count();
  if (fields == 0) throw EBaseError("Data.Fields can not be empty. Initialize Fields or send Metadata.");

  // A separate source block before the records is stepped over without using its content.
  if (TElement source = ctx->GetChildElementInfo(nullptr, next, &info); source && AsciiSameText(info.Name, "Source"))
    ctx->ReadBlockEnd(ctx->ReadBlockBegin(source));

  // The stream's rows replace the present ones.
  fValues.clear();
  fRecordCount = 0;
  // Marks the store as packed for the new fields, so that Layout does not rearrange the rows read
  // below.
  fLayoutFields = fields;

  int32_t count = 0;
  TElement list = ctx->ReadListBegin(nullptr, "records", count);
  if (!list) return;  // metadata without rows
  if (bin) {
    // A row takes at least its start and end records and one short value per field.
    const int64_t rowBytes = 8 + static_cast<int64_t>(fields) * 9;
    // The count comes from the stream and is checked before memory is reserved for it. With 3
    // fields a row takes at least 35 bytes, so 350 remaining bytes allow at most 10 rows. Dividing
    // avoids an overflowing product.
    if (count > bin->Remaining() / rowBytes)
      throw ESerializationError("Data: the binary data announces " + std::to_string(count) + " rows but is too short for them");
    // The cells are made as they are read, none beforehand.
    fValues.reserve(static_cast<size_t>(count) * static_cast<size_t>(fields));
    // A stream that fails half-way leaves no rows.
    try {
      bin->ReadVariantRows(count, fields, fValues);
      if (!ctx->ReadListEnd(nullptr))
        throw ESerializationError("Data: the records hold more rows than the " + std::to_string(count) + " announced");
    } catch (...) {
      // fRecordCount is still 0 here, so dropping the cells leaves a consistent table without
      // rows.
      fValues.clear();
      throw;
    }
    fRecordCount = count;
    return;
  }
  // Creates all cells up front, as empty Variants. The vector is not resized in the loop, so the
  // row pointers stay valid.
  SetRecordsCount(count);

  for (int32_t r = 0; r < count; ++r) {
    TElement row = ctx->ReadListElementBegin(list, r);
    if (!row) continue;
    Variant* values = fValues.data() + static_cast<size_t>(r) * static_cast<size_t>(fields);
    for (int32_t j = 0;; ++j) {
      if (!ctx->GetChildElementInfo(row, j, &info)) break;
      const int32_t field = IndexOfField(info.Name);
      // Cells are matched by name, so their order in the row does not matter and elements naming
      // no known field are skipped.
      if (field < 0) continue;
      ctx->ReadVariant(row, j, values[field]);
    }
    ctx->ReadListElementEnd(list);
  }
  ctx->ReadListEnd(nullptr);
}

}  // namespace velmoran
