// The tagged binary form of the serialization context: the compact form in which tabular
// results and record streams travel. It keeps no document: every write appends bytes to the
// bound stream at once and every read consumes bytes from the stream's current position, so
// a document is a flat sequence of tagged records whose nesting is given by start and end
// tags. It supports no options: enumerations travel as ordinals, defaults and empty values
// are always written and the signature is always present.
//
// Records (integers little-endian, "short text" = int32 byte count + bytes):
//   signature        short text version, short text class name
//   block / list     tag 0, short text name, int32 child count
//   list element     tag 0, short text name followed by the decimal index (no count)
//   end              tag 1
//   value element    tag 2, short text name, payload of the value's type
//
// Handles carry no position: a read operation returns a non-null marker when the record it
// looks for is next in the stream and null otherwise; parent handles and indices given to
// the read operations are not used.
//
// Malformed input never reads outside the data: a record cut short, a count that exceeds
// the bytes left, an unknown tag or a stream that ends inside an open block raise
// ESerializationError naming the offset. Since values carry no length or type, an element
// that the reader does not consume cannot be skipped (only an empty block can); the walker
// meeting one gets an ESerializationError naming it instead of looping.
//
// Threads: a context serves one write or one read at a time, on one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/serialization/serialization_context.h"

namespace velmoran {

class TBINSerializationContext : public TSerializationContext {
public:
  static constexpr uint8_t etBlockBegin = 0;
  static constexpr uint8_t etEnd = 1;
  static constexpr uint8_t etValue = 2;
  // Nesting of variant arrays of variants that a read accepts.
  static constexpr int MaxVariantDepth = 64;

  explicit TBINSerializationContext(TSerializationOptions options) noexcept : TSerializationContext(options) {}

  void SetSignature(const TSerializationSignature& signature) override;
  TSerializationOptions SupportedOptions() const noexcept override { return 0; }

  TElement WriteBoolean(TElement parent, std::string_view name, bool value,
                        TSerializationAtributes attributes) override;
  TElement WriteInteger(TElement parent, std::string_view name, int32_t value,
                        TSerializationAtributes attributes) override;
  TElement WriteCardinal(TElement parent, std::string_view name, uint32_t value,
                         TSerializationAtributes attributes) override;
  TElement WriteInt64(TElement parent, std::string_view name, int64_t value,
                      TSerializationAtributes attributes) override;
  TElement WriteUInt64(TElement parent, std::string_view name, uint64_t value,
                       TSerializationAtributes attributes) override;
  TElement WriteDateTime(TElement parent, std::string_view name, TDateTime value,
                         TSerializationAtributes attributes) override;
  TElement WriteDouble(TElement parent, std::string_view name, double value,
                       TSerializationAtributes attributes) override;
  TElement WriteAnsiChar(TElement parent, std::string_view name, char value,
                         TSerializationAtributes attributes) override;
  TElement WriteWideChar(TElement parent, std::string_view name, char16_t value,
                         TSerializationAtributes attributes) override;
  TElement WriteAnsiString(TElement parent, std::string_view name, std::string_view value,
                           TSerializationAtributes attributes) override;
  TElement WriteUnicodeString(TElement parent, std::string_view name, std::string_view value,
                              TSerializationAtributes attributes) override;
  TElement WriteWideString(TElement parent, std::string_view name, std::string_view value,
                           TSerializationAtributes attributes) override;
  TElement WriteVariant(TElement parent, std::string_view name, const Variant& value,
                        TSerializationAtributes attributes) override;
  TElement WriteBytes(TElement parent, std::string_view name, const void* data, uint32_t size,
                      TSerializationAtributes attributes) override;

  TElement WriteBlockBegin(TElement parent, std::string_view name, int32_t count,
                           TSerializationAtributes attributes) override;
  void WriteBlockEnd(TElement block, std::string_view name) override;
  void DeleteBlock(TElement parent, std::string_view name) override {}
  TElement WriteListBegin(TElement parent, std::string_view name, int32_t count,
                          TSerializationAtributes attributes) override;
  TElement WriteListElementBegin(TElement list, std::string_view name, int32_t index,
                                 TSerializationAtributes attributes) override;
  void WriteListElementEnd(TElement element) override;
  void WriteListEnd(TElement list) override;

  void GetSignature(TSerializationSignature& signature) override;
  void GetElementInfo(TElement element, TSerializationChildElementInfo& info) override;
  TElement GetChildElementInfo(TElement parent, int32_t index, TSerializationChildElementInfo* info) override;
  bool IsElementEmpty(TElement element) override;
  TElement ReadBlockBegin(TElement element) override;
  TElement ReadBlockEnd(TElement element) override;
  TElement ReadListBegin(TElement parent, std::string_view name, int32_t& count) override;
  TElement ReadListElementBegin(TElement list, int32_t index) override;
  TElement ReadListElementEnd(TElement list) override;
  TElement ReadListEnd(TElement parent) override;

  TElement ReadBoolean(TElement parent, int32_t index, bool& value) override;
  TElement ReadInteger(TElement parent, int32_t index, int32_t& value) override;
  TElement ReadCardinal(TElement parent, int32_t index, uint32_t& value) override;
  TElement ReadInt64(TElement parent, int32_t index, int64_t& value) override;
  TElement ReadUInt64(TElement parent, int32_t index, uint64_t& value) override;
  TElement ReadDateTime(TElement parent, int32_t index, TDateTime& value) override;
  TElement ReadDouble(TElement parent, int32_t index, double& value) override;
  TElement ReadAnsiChar(TElement parent, int32_t index, char& value) override;
  TElement ReadWideChar(TElement parent, int32_t index, char16_t& value) override;
  TElement ReadAnsiString(TElement parent, int32_t index, std::string& value) override;
  TElement ReadUnicodeString(TElement parent, int32_t index, std::string& value) override;
  TElement ReadWideString(TElement parent, int32_t index, std::string& value) override;
  TElement ReadVariant(TElement parent, int32_t index, Variant& value) override;
  TElement ReadBytes(TElement parent, int32_t index, std::string& value) override;

  void Prepare(TStream& stream, TObject* object) override;
  void Read(TStream& stream, TObject* object) override {}
  void Write(TStream& stream, TObject* object) override {}
  void Clear() override;

  // Bytes left between the stream's position and its end (0 when no stream is bound).
  int64_t Remaining();

  // A whole list of rows in one piece: the list start (listName, announcing rows), per row a
  // list element named rowName followed by the row index holding one value element per
  // column, named by columnNames, and the list end. values holds rows * column count values,
  // row after row. The list is measured first and its bytes go straight into the stream
  // (into the memory of an in-memory stream); a value without binary form raises before
  // anything of the list is written.
  void WriteVariantRows(std::string_view listName, std::string_view rowName,
                        const std::vector<std::string>& columnNames, const Variant* values, int32_t rows);
  // Reads rows list elements holding columns value elements each (their names are not
  // looked at) and appends the values to values. ESerializationError when a row is missing,
  // ends before its last value or holds more values.
  void ReadVariantRows(int32_t rows, int32_t columns, std::vector<Variant>& values);

private:
  class TCursor;
  friend class TCursor;

  TStream& Stream();
  void Flush();
  void BeginValue(std::string_view name);
  // The body of every value write: the element with the payload put appends to the record
  // (put receives the record).
  template <class PutValue>
  TElement WriteValue(std::string_view name, PutValue&& put);
  void PutVariant(std::string_view name, const Variant& value);
  // Lets fill write size bytes at the stream's position (straight into the memory of an
  // in-memory stream; fill returns the end of what it wrote) and moves the position past.
  template <class Fill>
  void WriteDirect(size_t size, Fill&& fill);
  Variant TakeVariant(TCursor& in, int depth);

  TStream* fData = nullptr;            // not owned; bound by Prepare
  TMemoryStream* fMemory = nullptr;    // fData when it is an in-memory stream (read directly)
  std::string fRecord;                 // the record being assembled before it is appended
  std::string fText;                   // a text being decoded (reading)
  int32_t fDepth = 0;                  // blocks and lists opened and not yet closed (reading)
  int64_t fLastPeekAt = -1;            // position and index of the last child peeked
  int32_t fLastPeekIndex = -1;
  char fMarker = 0;                    // its address is the marker handle
};

}  // namespace velmoran
