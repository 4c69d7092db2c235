// The XML form of the serialization context: the form of the definition files (class
// definitions and field lists). It is chosen whenever soXML is given and supports
// soPreferText, soIgnoreDefaults and soIgnoreEmptyValues.
//
// The document is a pugixml DOM whose root element is "object"; handles are its element
// nodes and a null parent means the root. A value element is an element whose text is the
// value; blocks and lists are elements whose child elements are their members; list
// elements are named by the list's element name ("items" -> "item") and the decimal index.
// Children are addressed by position among the element children (text and comments are
// not counted); names are compared without regard to ASCII letter case.
//
// Writing is our own, byte-exact: UTF-8 without byte-order mark and without declaration,
// one element per line, two blanks per level, CR LF line ends (also after the last line),
// empty elements as <name/>. Text and attribute values are escaped so that they read back
// exactly (including carriage returns and control characters). Element names that XML
// cannot carry raise ESerializationError rather than give a broken document.
//
// Reading parses with pugixml. Text that is not well-formed XML raises ESerializationError
// naming the fault and its offset, and so does text whose elements nest deeper than
// MaxElementDepth; blank text and a document without an "object" root read as empty
// (every property takes its default).
//
// Threads: a context serves one write or one read at a time, on one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/serialization/serialization_context.h"

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace velmoran {

class TOmniXMLSerializationContext : public TSerializationContext {
public:
  // Nesting of variant arrays of variants that a read accepts.
  static constexpr int MaxVariantDepth = 64;
  // Nesting of elements that a read accepts (the root element is level 1).
  static constexpr int MaxElementDepth = 512;

  explicit TOmniXMLSerializationContext(TSerializationOptions options);
  ~TOmniXMLSerializationContext() override;

  void SetSignature(const TSerializationSignature& signature) override;
  TSerializationOptions SupportedOptions() const noexcept override {
    return soPreferText | soIgnoreDefaults | soIgnoreEmptyValues;
  }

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
  void WriteBlockEnd(TElement block, std::string_view name) override {}
  void DeleteBlock(TElement parent, std::string_view name) override;
  TElement WriteListBegin(TElement parent, std::string_view name, int32_t count,
                          TSerializationAtributes attributes) override;
  TElement WriteListElementBegin(TElement list, std::string_view name, int32_t index,
                                 TSerializationAtributes attributes) override;
  void WriteListElementEnd(TElement element) override {}
  void WriteListEnd(TElement list) override {}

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

  void Prepare(TStream& stream, TObject* object) override {}
  void Read(TStream& stream, TObject* object) override;
  void Write(TStream& stream, TObject* object) override;
  void Clear() override;

  // Parses text as the document (as Read does for a stream holding it).
  void ReadText(std::string_view text);
  // The document as text (as Write stores it).
  std::string WriteText() const;

private:
  using Node = pugi::xml_node_struct*;

  Node NodeOf(TElement handle) const noexcept;
  Node ChildAt(TElement parent, int32_t index);
  Node AddValue(TElement parent, std::string_view name, std::string_view text);
  void PutVariant(TElement parent, std::string_view name, const Variant& value, int depth);
  Variant TakeVariant(Node node, int depth);
  void ResetCache() noexcept;

  std::unique_ptr<pugi::xml_document> fXML;
  Node fRoot = nullptr;
  // The last child looked up by position under each of a few parents, so that walking
  // children in order stays linear (a list's elements while each element's children are
  // read in between).
  struct TChildCache {
    Node Parent = nullptr;
    int32_t Index = -1;
    Node Child = nullptr;
    uint64_t Used = 0;  // the least recently used entry is taken for a new parent
  };
  static constexpr int kCacheSize = 4;
  TChildCache fCache[kCacheSize];
  uint64_t fCacheClock = 0;
};

}  // namespace velmoran
