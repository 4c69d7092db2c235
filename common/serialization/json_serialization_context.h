// The JSON form of the serialization context: the form of everything that travels to and
// from the server. It is chosen when neither soXML nor soBinary is given, supports
// soPreferText, soIgnoreDefaults and soIgnoreEmptyValues, and alone honours soPrettyJSON,
// soSignature and soSimpleVariant.
//
// Writing streams the text as the walker goes (elements must therefore be written in
// document order, each block or list ended before its parent continues - the walker does
// so). Text is compact and pure ASCII (\uXXXX escapes), or indented with four blanks and
// CR LF under soPrettyJSON. A simple list, and an object publishing no properties that is
// written as its list, becomes a bare array.
//
// Reading parses the whole document first (common/json_text.h); handles are nodes of the
// parsed tree. Text that is not well-formed JSON raises ESerializationError; blank text
// reads as an empty document.
//
// Threads: a context serves one write or one read at a time, on one thread.
#pragma once

#include <optional>

#include "common/serialization/json_text.h"
#include "common/serialization/serialization_context.h"

namespace velmoran {

class TJSONSerializationContext : public TSerializationContext {
public:
  explicit TJSONSerializationContext(TSerializationOptions options);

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
  void WriteBlockEnd(TElement block, std::string_view name) override;
  void DeleteBlock(TElement parent, std::string_view name) override;
  TElement WriteListBegin(TElement parent, std::string_view name, int32_t count,
                          TSerializationAtributes attributes) override;
  TElement WriteListElementBegin(TElement list, std::string_view name, int32_t index,
                                 TSerializationAtributes attributes) override;
  void WriteListElementEnd(TElement element) override;
  void WriteListEnd(TElement list) override;

  void GetSignature(TSerializationSignature& signature) override;
  void GetElementInfo(TElement element, TSerializationChildElementInfo& info) override;
  TElement GetChildElementInfo(TElement parent, int32_t index, TSerializationChildElementInfo* info) override;
  TElement GetChildElementName(TElement parent, int32_t index, std::string_view& name) override;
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
  void ReadText(std::string_view text, TObject* object);
  // The document written so far as text (as Write stores it).
  std::string WriteText(TObject* object);

  // The JSON text of a variant alone, as this form writes a variant value (compact, or
  // indented with soPrettyJSON; soSimpleVariant drops the type wrappers). Raises for
  // interface values and the types the form cannot carry.
  static std::string VariantText(const Variant& value, TSerializationOptions options);
  // A variant read from a JSON value by the rules of this form; nullopt where the rules
  // leave the variant untouched.
  static std::optional<Variant> NodeToVariant(const TJsonNode& node);

private:
  // Ends the document; the text to store, valid until the emitter is reset.
  std::string_view FinishText(TObject* object);

  struct Frame {
    uintptr_t Id;
    size_t LastStart = 0;       // text offset where the last member began
    int32_t CountBefore = 0;    // member count before it
    bool LastIsBlock = false;   // the last member is a block or list named LastName
    std::string LastName;
  };

  Frame NewFrame() {
    Frame frame;
    frame.Id = ++fNextId;
    return frame;
  }
  Frame& Top(TElement handle);
  TElement BeginMember(TElement parent, std::string_view name, bool container);
  // The body of every scalar write: the member, then emit(fEmitter) writes its value.
  template <class EmitValue>
  TElement WriteMember(TElement parent, std::string_view name, EmitValue&& emit);
  TElement BeginContainer(TElement parent, std::string_view name, bool array);
  void EndContainer(TElement handle);
  TElement NextValueId() noexcept { return reinterpret_cast<TElement>(++fNextId); }
  const TJsonNode* Node(TElement handle) const noexcept {
    return handle ? static_cast<const TJsonNode*>(handle) : fDocument.Root();
  }
  // The member at that position of an object; nullptr elsewhere.
  const TJsonNode* Child(TElement parent, int32_t index) const noexcept {
    const TJsonNode* node = Node(parent);
    if (node->Kind != TJsonNode::jObject || index < 0 || static_cast<uint32_t>(index) >= node->Count) return nullptr;
    return &node->Children[index];
  }

  TJsonEmitter fEmitter;
  std::vector<Frame> fFrames;
  uintptr_t fNextId = 0;
  uintptr_t fLastClosedId = 0;
  int32_t fLastClosedCount = 0;
  TJsonDocument fDocument;
  bool fReading = false;  // a document was read (handles are nodes)
};

}  // namespace velmoran
