// The stream forms of a record and a record list: the pieces that TRecord and TRecords
// put together in their SaveToStream / LoadFromStream. The record code drives the
// serialization context's blocks, lists and elements itself (no property walker).
//
// Forms (TDataSerializationFormat) and the names of the value elements:
//   dsfBinary  tagged binary, positional: "V" followed by the field index, every value
//              (Null and Unassigned included)
//   dsfXML     XML, field names
//   dsfJson    JSON, field names
//   dsfJS      JSON, the fields' script names
// The by-name forms write a value when it is not empty (not Null, Unassigned, an empty
// text or a zero date) and the field's attributes meet the filter (or the field has no
// attributes and the filter holds faSystem, or the field is "ID"); dsfJS also needs a
// script name. Writing uses the options 5 (binary, XML) or 325 (JSON), reading 7.
//
// Documents, after the signature ("4.0" and the class name):
//   record  [block "meta": "fields" (the field names joined by ","), and in dsfJS
//           "jsfields" (the script names)]
//           the values in a block "record" - or, in dsfJson and dsfJS without meta, at
//           the document's root
//   list    [block "meta": "fields" (a variant array of the field names), and in dsfJS
//           "jsfields" (the same for the script names)]
//           list "records" announcing the number of active records, one element "r" per
//           record written
// The binary form always carries the meta block: its reader takes one value per stream
// field name in every record. The readers look the meta elements up by name ("fields",
// "source", "jsfields"), so they also read the tabular data layout ("source" before
// "fields"); a child "Source" after the meta block is read over.
//
// Threads: a reader or writer serves one stream on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/base/types.h"
#include "common/model/class_fields.h"
#include "common/serialization/serialization_context.h"

namespace velmoran {

class TRecord;

inline constexpr const char* RecordsMetadataMissingText =
    "Records.Load() metadata can not be empty. Initialize Fields or send Metadata.";

// A placeholder list handed to the context while reading a record list, so that a JSON
// text starting with "[" is taken as an (ignored) list.
class TDummySerialization : public TInterfacedObject, public virtual IListSerialization {
public:
  TObject* _Add() override { return nullptr; }
  TObject* _Items(int32_t) override { return nullptr; }
  int32_t Count() override { return 0; }
  void Clear() override {}
  bool _IsSimpleList() override { return true; }
};

// The context of a form with the writing or the reading options.
std::unique_ptr<TSerializationContext> CreateRecordStreamContext(TDataSerializationFormat format, bool writing);

// Empties the context however the run ends.
class TRecordStreamContextGuard {
public:
  explicit TRecordStreamContextGuard(TSerializationContext& context) : fContext(context) {}
  ~TRecordStreamContextGuard();
  TRecordStreamContextGuard(const TRecordStreamContextGuard&) = delete;
  TRecordStreamContextGuard& operator=(const TRecordStreamContextGuard&) = delete;

private:
  TSerializationContext& fContext;
};

// Writes the block "meta" at the root: the field names (and in dsfJS the script names),
// joined by "," for a record (listForm false) or as variant arrays for a list.
void WriteRecordStreamMeta(TSerializationContext& context, TClassFields* fields, TDataSerializationFormat format,
                           bool listForm);

// Writes a record's values into the parent element.
class TRecordValueWriter {
public:
  TRecordValueWriter(TClassFields* fields, TDataSerializationFormat format, TClassFieldAttributes filter);
  void Write(TSerializationContext& context, TElement parent, const TRecord& record) const;

private:
  TDataSerializationFormat fFormat;
  std::vector<std::string> fNames;  // element name of each field; empty: never written
};

// What the meta block of a stream said; Next is the root position after it (and after
// a "Source" block).
struct TRecordStreamMeta {
  bool Present = false;
  std::string Source;
  std::vector<std::string> Fields;
  int32_t Next = 0;
};

// Reads the meta block (when the root starts with one) and reads over a following
// "Source" block. The binary form needs the field names: without them it raises
// RecordsMetadataMissingText. listForm tells how the binary form holds "fields".
TRecordStreamMeta ReadRecordStreamMeta(TSerializationContext& context, TDataSerializationFormat format,
                                       bool listForm);

// Reads a record's values from a container element into records of one field list.
class TRecordValueReader {
public:
  TRecordValueReader(TClassFields* fields, TDataSerializationFormat format, const std::vector<std::string>& streamFields);
  // Stores each value of the container in the record's field of that name (binary: of
  // that stream position), converted to the field's data type. In the binary form the
  // container must hold exactly one value per stream field name.
  void Read(TSerializationContext& context, TElement container, TRecord& record);
  // Reads over a container's values without storing them (binary: keeps the stream in
  // step; the by-name forms need nothing).
  void Skip(TSerializationContext& context, TElement container);
  // Raises ESerializationError unless the container's end follows in the binary form.
  void CheckEnd(TElement end, const char* what) const;

private:
  int32_t FieldOfName(int32_t position, std::string_view name);

  TClassFields* fFields;
  TDataSerializationFormat fFormat;
  std::vector<int32_t> fStreamToField;  // binary: the field of each stream position
  size_t fStreamCount = 0;
  int32_t fAclPosition = -1;
  // By-name forms: the name met at each element position and its field, from the
  // previous record (records of one list mostly repeat their element order).
  std::vector<std::pair<std::string, int32_t>> fSeen;
};

}  // namespace velmoran
