// The serialization context: the abstract back end of the object serializer. It offers
// one small document model - named value elements, named blocks that nest, named lists of
// blocks and a signature - which the JSON, XML and tagged binary forms implement. The
// walker over published properties (defined in common/object_serializer.cpp) talks to a
// form only through the element operations declared here.
//
// Element handles are opaque pointers of the form. A null handle given as the parent
// means the document's root; a null handle returned by a read operation means that the
// element is absent (and the value is left untouched).
//
// Threads: a context serves one write or one read at a time and is used by one thread. The
// table of custom enumeration converters is process-wide and guarded by a lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/base/base_error.h"
#include "common/base/base_interface.h"
#include "common/base/date_time.h"
#include "common/base/enum_type_info.h"
#include "common/serialization/published_properties.h"
#include "common/base/variant.h"
#include "platform/stream.h"

namespace velmoran {

// The option set of every write and read (bit n = member n).
using TSerializationOptions = uint16_t;
inline constexpr TSerializationOptions soPreferText = 1;
inline constexpr TSerializationOptions soIgnoreDefaults = 2;
inline constexpr TSerializationOptions soIgnoreEmptyValues = 4;
inline constexpr TSerializationOptions soBinary = 8;
inline constexpr TSerializationOptions soXML = 16;
inline constexpr TSerializationOptions soJSON = 32;
inline constexpr TSerializationOptions soPrettyJSON = 64;
inline constexpr TSerializationOptions soSignature = 128;
inline constexpr TSerializationOptions soSimpleVariant = 256;

// The attributes handed with every written element (bit n = member n): the walker hands
// [saValue] with values, [saClass] with blocks, [saList] with a list held in an interface
// property, [saCollection] with other lists and [saCollectionItem] with list elements. No
// form writes or reads them, so a read reports them empty.
enum TSerializationAtribute : uint8_t { saNull, saNil, saClass, saList, saArray, saCollection, saCollectionItem, saValue };
using TSerializationAtributes = TSet<TSerializationAtribute>;

struct TSerializationSignature {
  std::string Version;
  std::string ClassName;
};

// An element found while reading.
struct TSerializationChildElementInfo {
  std::string Name;  // at most 255 bytes (longer names are cut)
  TSerializationAtributes Attr;  // empty: no form stores attributes
  int32_t Count = 0;  // children of a block or list, 0 for a value
};

using TElement = void*;

// Errors of the serializer itself (a document that is not well-formed, nesting too deep,
// variant types a form cannot carry). Conversion failures of values raise EConvertError.
VELMORAN_ERROR_CLASS(ESerializationError, EBaseError);

// {D3BDEFC6-D859-4611-A765-7DFCC8FD27C1}
inline constexpr const char* IID_ISerialization = "{D3BDEFC6-D859-4611-A765-7DFCC8FD27C1}";
// Maps property names to element names (toElement true) and back (false). The walker
// also asks it, with toElement true, for the name of the list of a list object ("items").
class ISerialization : public virtual IBaseInterface {
public:
  virtual std::string _MapProperty(const std::string& name, bool toElement) = 0;
};

// {D3BDEFC6-D859-4611-A765-7DFCC8FD27C2}
inline constexpr const char* IID_IListSerialization = "{D3BDEFC6-D859-4611-A765-7DFCC8FD27C2}";
// Makes an object a serializable list.
class IListSerialization : public virtual IBaseInterface {
public:
  // A new item, appended to the list, which owns it.
  virtual TObject* _Add() = 0;
  virtual TObject* _Items(int32_t index) = 0;
  virtual int32_t Count() = 0;
  virtual void Clear() = 0;
  // True: written as a bare list under the name of the property holding it. False: a
  // block holding an "items" list next to the list object's own properties.
  virtual bool _IsSimpleList() = 0;
};

using TEnumerationToStringFunc = std::string (*)(int32_t ordinal);
using TEnumerationFromStringFunc = int32_t (*)(const std::string& text);

class TCollection;
class TStrings;

class TSerializationContext : public TObject {
public:
  explicit TSerializationContext(TSerializationOptions options) noexcept : fOptions(options) {}
  ~TSerializationContext() override = default;

  // The context of the form chosen by the options: soXML gives XML, else soBinary gives
  // the binary form, else JSON.
  // Create, not GetClass: a factory in place of a class reference, answering the context made.
  static std::unique_ptr<TSerializationContext> Create(TSerializationOptions options);

  // Registers the converters of one enumeration type; the first registration stands.
  static void RegisterCustomEnumerationConverter(const TEnumTypeInfo* type,
                                                 TEnumerationToStringFunc toText,
                                                 TEnumerationFromStringFunc fromText);
  static bool FindCustomEnumerationConverter(const TEnumTypeInfo* type,
                                             TEnumerationToStringFunc* toText,
                                             TEnumerationFromStringFunc* fromText);

  virtual void SetSignature(const TSerializationSignature& signature) = 0;
  virtual TSerializationOptions SupportedOptions() const noexcept = 0;
  TSerializationOptions Options() const noexcept { return fOptions; }
  // Requested and supported.
  bool IsEffective(TSerializationOptions option) const noexcept {
    return (fOptions & option) && (SupportedOptions() & option);
  }

  // ---- Value elements (write). Each returns the handle of the new element.
  // One function per value type in place of one overloaded WriteElement, so that types that
  // are one type in C++ (TDateTime and double, the string kinds) keep their own encodings.
  virtual TElement WriteBoolean(TElement parent, std::string_view name, bool value,
                                TSerializationAtributes attributes) = 0;
  virtual TElement WriteInteger(TElement parent, std::string_view name, int32_t value,
                                TSerializationAtributes attributes) = 0;
  virtual TElement WriteCardinal(TElement parent, std::string_view name, uint32_t value,
                                 TSerializationAtributes attributes) = 0;
  virtual TElement WriteInt64(TElement parent, std::string_view name, int64_t value,
                              TSerializationAtributes attributes) = 0;
  virtual TElement WriteUInt64(TElement parent, std::string_view name, uint64_t value,
                               TSerializationAtributes attributes) = 0;
  virtual TElement WriteDateTime(TElement parent, std::string_view name, TDateTime value,
                                 TSerializationAtributes attributes) = 0;
  virtual TElement WriteDouble(TElement parent, std::string_view name, double value,
                               TSerializationAtributes attributes) = 0;
  virtual TElement WriteAnsiChar(TElement parent, std::string_view name, char value,
                                 TSerializationAtributes attributes) = 0;
  virtual TElement WriteWideChar(TElement parent, std::string_view name, char16_t value,
                                 TSerializationAtributes attributes) = 0;
  virtual TElement WriteAnsiString(TElement parent, std::string_view name, std::string_view value,
                                   TSerializationAtributes attributes) = 0;
  virtual TElement WriteUnicodeString(TElement parent, std::string_view name, std::string_view value,
                                      TSerializationAtributes attributes) = 0;
  virtual TElement WriteWideString(TElement parent, std::string_view name, std::string_view value,
                                   TSerializationAtributes attributes) = 0;
  virtual TElement WriteVariant(TElement parent, std::string_view name, const Variant& value,
                                TSerializationAtributes attributes) = 0;
  virtual TElement WriteBytes(TElement parent, std::string_view name, const void* data, uint32_t size,
                              TSerializationAtributes attributes) = 0;

  // ---- Structure (write).
  virtual TElement WriteBlockBegin(TElement parent, std::string_view name, int32_t count,
                                   TSerializationAtributes attributes) = 0;
  virtual void WriteBlockEnd(TElement block, std::string_view name) = 0;
  // Removes the named child (just written) again.
  virtual void DeleteBlock(TElement parent, std::string_view name) = 0;
  virtual TElement WriteListBegin(TElement parent, std::string_view name, int32_t count,
                                  TSerializationAtributes attributes) = 0;
  virtual TElement WriteListElementBegin(TElement list, std::string_view name, int32_t index,
                                         TSerializationAtributes attributes) = 0;
  virtual void WriteListElementEnd(TElement element) = 0;
  virtual void WriteListEnd(TElement list) = 0;

  // ---- Reading.
  // Fields found are filled, others stay as they are.
  virtual void GetSignature(TSerializationSignature& signature) = 0;
  virtual void GetElementInfo(TElement element, TSerializationChildElementInfo& info) = 0;
  // The child at that position, or null; fills info when given.
  virtual TElement GetChildElementInfo(TElement parent, int32_t index, TSerializationChildElementInfo* info) = 0;
  // The child at that position and its name (cut as in the info), or null. The name
  // stays valid until the next call; forms that hold their names answer without a copy.
  virtual TElement GetChildElementName(TElement parent, int32_t index, std::string_view& name);
  virtual bool IsElementEmpty(TElement element) = 0;
  virtual TElement ReadBlockBegin(TElement element) = 0;
  virtual TElement ReadBlockEnd(TElement element) = 0;
  virtual TElement ReadListBegin(TElement parent, std::string_view name, int32_t& count) = 0;
  virtual TElement ReadListElementBegin(TElement list, int32_t index) = 0;
  virtual TElement ReadListElementEnd(TElement list) = 0;
  virtual TElement ReadListEnd(TElement parent) = 0;

  // ---- Value elements (read) from the parent's child at index; null when absent.
  // One function per value type in place of one overloaded ReadElement, for the same reason
  // as the writes.
  virtual TElement ReadBoolean(TElement parent, int32_t index, bool& value) = 0;
  virtual TElement ReadInteger(TElement parent, int32_t index, int32_t& value) = 0;
  virtual TElement ReadCardinal(TElement parent, int32_t index, uint32_t& value) = 0;
  virtual TElement ReadInt64(TElement parent, int32_t index, int64_t& value) = 0;
  virtual TElement ReadUInt64(TElement parent, int32_t index, uint64_t& value) = 0;
  virtual TElement ReadDateTime(TElement parent, int32_t index, TDateTime& value) = 0;
  virtual TElement ReadDouble(TElement parent, int32_t index, double& value) = 0;
  virtual TElement ReadAnsiChar(TElement parent, int32_t index, char& value) = 0;
  virtual TElement ReadWideChar(TElement parent, int32_t index, char16_t& value) = 0;
  virtual TElement ReadAnsiString(TElement parent, int32_t index, std::string& value) = 0;
  virtual TElement ReadUnicodeString(TElement parent, int32_t index, std::string& value) = 0;
  virtual TElement ReadWideString(TElement parent, int32_t index, std::string& value) = 0;
  virtual TElement ReadVariant(TElement parent, int32_t index, Variant& value) = 0;
  // A new block of the stored bytes (empty for none).
  virtual TElement ReadBytes(TElement parent, int32_t index, std::string& value) = 0;

  // ---- Documents.
  virtual void Prepare(TStream& stream, TObject* object) = 0;
  virtual void Read(TStream& stream, TObject* object) = 0;
  virtual void Write(TStream& stream, TObject* object) = 0;
  virtual void Clear() = 0;

  // ---- The walker over published properties (common/object_serializer.cpp).
  void WriteObject(TElement element, TObject* object);
  void WriteProperties(TElement element, TObject* object);
  void WriteProperty(TElement element, TObject* object, ISerialization* mapper, const TPropInfo& prop);
  void WritePropertyObject(TElement parent, std::string_view name, TObject* object);
  void WriteList(TElement parent, IListSerialization* list, std::string_view name);
  void WriteCollection(TElement parent, TCollection* collection, std::string_view name);
  void ReadObject(TElement element, TObject* object);
  void ReadProperties(TElement element, TObject* object);
  void ReadList(TElement parent, IListSerialization* list, std::string_view name);
  void ReadCollection(TElement parent, TCollection* collection, std::string_view name);
  // Resets the stored, settable properties whose flag in `matched` is false (all when
  // matched is null) to their defaults.
  void _InitializeProperties(TObject* object, const std::vector<bool>* matched);

  // The name of the list of a list object: "items", or what its mapper makes of it.
  static std::string ListName(TObject* object);
  // True when the object is a simple list, or is not null and publishes no properties.
  static bool ObjectCountsAsList(TObject* object);

protected:
  TSerializationOptions fOptions;

private:
  // Read/WriteProperties with the class's table and whether it maps names, found by the
  // caller.
  void ReadProperties(TElement element, TObject* object, const TPropertyTable* table, bool hasMapper);
  void WriteProperties(TElement element, TObject* object, const TPropertyTable* table, bool hasMapper);

  TSerializationChildElementInfo fNameInfo;  // holds the name GetChildElementName answers

  template <class IsMatched>
  void ResetUnmatched(TObject* object, const IsMatched& isMatched);
};

// The name without all trailing occurrences of the character ("items" -> "item").
std::string TrimShortRight(std::string_view name, char c);

}  // namespace velmoran
