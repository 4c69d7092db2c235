/*
 * Carries the field names and values of records into a serialization context and back out of it. A
 * writer gets its context from CreateRecordStreamContext, puts the names at the root with
 * WriteRecordStreamMeta and then hands each record to one TRecordValueWriter. Reading runs the
 * same way: ReadRecordStreamMeta comes first, and the names it returns build the
 * TRecordValueReader that fills the records. In the binary form a value is known only by its
 * position, so the names in the meta block and the values of each record have to agree in number
 * and order. The other forms find a value by its element name and can do without the block.
 */
#include "common/model/record_stream.h"

#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
#include "common/model/data.h"
#include "common/model/record.h"
#include "common/serialization/bin_serialization_context.h"
#include "common/serialization/json_serialization_context.h"
#include "common/serialization/xml_serialization_context.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

constexpr TSerializationOptions kWriteOptions = soPreferText | soIgnoreEmptyValues;                      // 5
constexpr TSerializationOptions kJsonWriteOptions = kWriteOptions | soPrettyJSON | soSimpleVariant;      // 325
constexpr TSerializationOptions kReadOptions = soPreferText | soIgnoreDefaults | soIgnoreEmptyValues;    // 7

bool IsJsonForm(TDataSerializationFormat format) { return format == dsfJson || format == dsfJS; }

// The names are joined without escaping, so NamesOf gets the same names back only when none of
// them holds a comma. An empty list gives an empty text.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (size_t k = 0; k < names.size(); ++k) text += (k ? "," : "") + names[k];
  return text;
}

Variant NamesArray(const std::vector<std::string>& names) {
  Variant a = Variant::CreateArray(varVariant, names.size());
  for (size_t k = 0; k < names.size(); ++k) a.SetElement(k, Variant(names[k]));
  return a;
}

// Keeps the order of the field list, so that entry k names the field whose binary value is "V"
// plus k. A null field list gives no names.
std::vector<std::string> FieldNames(TClassFields* fields, bool script) {
  std::vector<std::string> names;
  const int32_t count = fields ? fields->Count() : 0;
  for (int32_t k = 0; k < count; ++k) names.push_back(script ? (*fields)[k]->GetJavaScriptName() : (*fields)[k]->GetName());
  return names;
}

// The binary form keeps the field names of a record as one text and those of a list as a
// variant array; the other forms tell by themselves.
Variant ReadNames(TSerializationContext& context, TElement meta, int32_t index, TDataSerializationFormat format,
                  bool listForm) {
  // Stays Unassigned when the read fails. In the binary form listForm must be the value the stream
  // was written with, since it selects the kind of value that is read.
  Variant names;
  if (format == dsfBinary && !listForm) {
    std::string text;
    if (context.ReadUnicodeString(meta, index, text)) names = Variant(std::move(text));
  } else {
    context.ReadVariant(meta, index, names);
  }
  return names;
}

// Takes either shape in any form: an array is converted entry by entry, and a text such as
// "ID,Name" gives two names.
std::vector<std::string> NamesOf(const Variant& names) {
  if (names.IsArray()) return TVarUtils::VariantToStringArray(names);
  return SplitString(V2Str(names), ',');
}

}  // namespace

// The caller owns the context. A format outside the four cases falls out of the switch and is
// reported by its number.
std::unique_ptr<TSerializationContext> CreateRecordStreamContext(TDataSerializationFormat format, bool writing) {
  const TSerializationOptions options = writing ? (IsJsonForm(format) ? kJsonWriteOptions : kWriteOptions) : kReadOptions;
  switch (format) {
    case dsfBinary: return std::make_unique<TBINSerializationContext>(options);
    case dsfXML: return std::make_unique<TOmniXMLSerializationContext>(options);
    case dsfJson:
    case dsfJS: return std::make_unique<TJSONSerializationContext>(options);
  }
  throw EArgumentOutOfRangeException("Records: unknown serialization format " + std::to_string(static_cast<int>(format)));
}

TRecordStreamContextGuard::~TRecordStreamContextGuard() {
  // Destructors are noexcept, and this one may run while an error is already on its way, so an
  // exception from Clear must not leave it: the program would end.
  try {
    fContext.Clear();
  } catch (...) {
  }
}

// ---- Writing ------------------------------------------------------------------------------

void WriteRecordStreamMeta(TSerializationContext& context, TClassFields* fields, TDataSerializationFormat format,
                           bool listForm) {
  TElement meta = context.WriteBlockBegin(nullptr, "meta", 0, {saClass});
  // The names are not filtered, even when TRecordValueWriter leaves fields out: the binary reader
  // counts positions by this list.
  const std::vector<std::string> names = FieldNames(fields, false);
  if (listForm)
    context.WriteVariant(meta, "fields", NamesArray(names), {saValue});
  else
    context.WriteUnicodeString(meta, "fields", JoinNames(names), {saValue});
  if (format == dsfJS) {
    const std::vector<std::string> scriptNames = FieldNames(fields, true);
    if (listForm) {
      context.WriteVariant(meta, "jsfields", NamesArray(scriptNames), {saValue});
    } else {
      // Empty script names leave empty entries, except at the start.
      std::string text;
      // For the names "", "a", "", "b" the text is "a,,b", where JoinNames would give ",a,,b". A
      // position in this text therefore need not be a field index.
      for (const std::string& name : scriptNames) text += (text.empty() ? "" : ",") + name;
      context.WriteUnicodeString(meta, "jsfields", text, {saValue});
    }
  }
  context.WriteBlockEnd(meta, "meta");
}

// Settles the element names once for the field list, so that Write tests no attributes per record.
// An empty name marks a field that Write passes over.
TRecordValueWriter::TRecordValueWriter(TClassFields* fields, TDataSerializationFormat format,
                                       TClassFieldAttributes filter)
    : fFormat(format) {
  const int32_t count = fields ? fields->Count() : 0;
  fNames.resize(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    const TClassField* field = (*fields)[k];
    std::string& name = fNames[static_cast<size_t>(k)];
    // The filter is not asked here: leaving a field out would move the later values to wrong
    // positions.
    if (format == dsfBinary) {
      name = "V" + std::to_string(k);
      continue;
    }
    const TClassFieldAttributes attributes = field->AttributesFlags();
    const bool passes = (attributes.Bits() & filter.Bits()) != 0 || (attributes.Empty() && filter.Contains(faSystem)) ||
                        AsciiSameText(field->GetName(), "ID");
    // A field that passes but has no script name stays empty here in dsfJS, and so is not written.
    if (passes) name = format == dsfJS ? field->GetJavaScriptName() : field->GetName();
  }
}

void TRecordValueWriter::Write(TSerializationContext& context, TElement parent, const TRecord& record) const {
  // The smaller count keeps the index inside both the names and the record's values.
  const size_t count = std::min(fNames.size(), static_cast<size_t>(record.FieldCount()));
  for (size_t k = 0; k < count; ++k) {
    const std::string& name = fNames[k];
    if (name.empty()) continue;
    const Variant& value = record.GetValueByIndex(static_cast<int32_t>(k));
    // An absent element says the same in the by-name forms. In the binary form it would shift the
    // values after it, so Null is written there too.
    if (fFormat != dsfBinary && VarIsNullOrClear(value)) continue;
    context.WriteVariant(parent, name, value, {saValue});
  }
}

// ---- Reading ------------------------------------------------------------------------------

TRecordStreamMeta ReadRecordStreamMeta(TSerializationContext& context, TDataSerializationFormat format,
                                       bool listForm) {
  TRecordStreamMeta meta;
  TSerializationChildElementInfo info;
  // Looks at the first root element before any block is opened. Without a meta block Next stays 0,
  // and that element is left for the caller to read.
  TElement first = context.GetChildElementInfo(nullptr, 0, &info);
  if (first && AsciiSameText(info.Name, "meta")) {
    meta.Present = true;
    meta.Next = 1;
    TElement block = context.ReadBlockBegin(first);
    for (int32_t i = 0; context.GetChildElementInfo(block, i, &info); ++i) {
      if (AsciiSameText(info.Name, "fields"))
        meta.Fields = NamesOf(ReadNames(context, block, i, format, listForm));
      else if (AsciiSameText(info.Name, "jsfields"))
        ReadNames(context, block, i, format, listForm);  // the readers find values by name
      else if (AsciiSameText(info.Name, "source"))
        context.ReadUnicodeString(block, i, meta.Source);
    }
    context.ReadBlockEnd(block);
  }
  // Covers both a missing meta block and one without names. It is raised before a record is
  // touched, because the values could not be given to fields.
  if (format == dsfBinary && meta.Fields.empty()) throw EBaseError(RecordsMetadataMissingText);
  // Looked for whether or not there was a meta block. With both present Next ends at 2, with
  // neither at 0.
  if (TElement source = context.GetChildElementInfo(nullptr, meta.Next, &info); source && AsciiSameText(info.Name, "Source")) {
    context.ReadBlockEnd(context.ReadBlockBegin(source));
    ++meta.Next;
  }
  return meta;
}

TRecordValueReader::TRecordValueReader(TClassFields* fields, TDataSerializationFormat format,
                                       const std::vector<std::string>& streamFields)
    : fFields(fields), fFormat(format), fStreamCount(streamFields.size()) {
  if (format != dsfBinary) return;
  fStreamToField.reserve(streamFields.size());
  for (size_t k = 0; k < streamFields.size(); ++k) {
    // A stream field unknown here gets a negative entry instead of being left out, so that later
    // positions stay right: the stream names ID, Old, Name against the fields ID, Name give 0, a
    // negative number, 1.
    fStreamToField.push_back(fields ? fields->IndexOfName(streamFields[k]) : -1);
    // The first match counts, and unlike the element names above the comparison is case-sensitive.
    if (fAclPosition < 0 && streamFields[k] == "ACL") fAclPosition = static_cast<int32_t>(k);
  }
}

// The cached field is taken only when the name at this position is equal, so a changed element
// order costs a lookup and cannot give a wrong field. After a record "ID", "Name", a record with
// only "Name" misses at position 0 and replaces that entry. Unknown names are kept too, with their
// negative index. The field list must not change while the reader is in use.
int32_t TRecordValueReader::FieldOfName(int32_t position, std::string_view name) {
  const auto slot = static_cast<size_t>(position);
  if (slot < fSeen.size() && fSeen[slot].first == name) return fSeen[slot].second;
  const std::string text(name);
  const int32_t field = !fFields ? -1 : fFormat == dsfJS ? fFields->IndexOfJsName(text) : fFields->IndexOfName(text);
  if (slot >= fSeen.size()) fSeen.resize(slot + 1);
  fSeen[slot] = {text, field};
  return field;
}

void TRecordValueReader::Read(TSerializationContext& context, TElement container, TRecord& record) {
  auto store = [&](int32_t field, Variant& value) {
    // Drops a value without a field here, and one whose field lies beyond the values this record
    // has.
    if (field < 0 || field >= record.FieldCount()) return;
    TRecord::EnsureValueType(value, (*fFields)[field]->GetDataType(), false);
    record.InternalSetValueByIndex(field, value, false);
  };
  if (fFormat == dsfBinary) {
    // Reads values without a field as well, because the next value can be reached only past them.
    for (size_t k = 0; k < fStreamCount; ++k) {
      Variant value;
      if (!context.ReadVariant(container, static_cast<int32_t>(k), value))
        throw ESerializationError("Records: a record ends before its value " + std::to_string(k) + " of " +
                                  std::to_string(fStreamCount));
      // Must come before store, which converts the value in place. A field of that name, if the
      // list has one, receives the value as well.
      if (static_cast<int32_t>(k) == fAclPosition) record.SetAcl(TVarUtils::VariantToAnsiString(value));
      store(fStreamToField[k], value);
    }
    return;
  }
  std::string_view name;
  for (int32_t k = 0; context.GetChildElementName(container, k, name); ++k) {
    const int32_t field = FieldOfName(k, name);
    // The element is passed over unread. A field with no element in the container keeps what the
    // record held before.
    if (field < 0) continue;
    Variant value;
    context.ReadVariant(container, k, value);
    store(field, value);
  }
}

// Reads as many values as Read would and raises the same error, so a record that is left out must
// still be complete.
void TRecordValueReader::Skip(TSerializationContext& context, TElement container) {
  if (fFormat != dsfBinary) return;
  Variant value;
  for (size_t k = 0; k < fStreamCount; ++k)
    if (!context.ReadVariant(container, static_cast<int32_t>(k), value))
      throw ESerializationError("Records: a record ends before its value " + std::to_string(k) + " of " +
                                std::to_string(fStreamCount));
}

// A null end means that the context found something other than the end of the container, for
// instance a fourth value where the stream named three fields.
void TRecordValueReader::CheckEnd(TElement end, const char* what) const {
  if (fFormat == dsfBinary && !end)
    throw ESerializationError(std::string("Records: ") + what + " holds more values than the " +
                              std::to_string(fStreamCount) + " fields");
}

}  // namespace velmoran
