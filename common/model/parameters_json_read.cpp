// Reading a parameter list straight from its JSON text. The general reader parses the whole
// document into a tree first and then walks the tree member by member through the property
// table; for the usual document of a list - a bare array of objects with "name", "value" and
// "kind" - this reader creates the entries while RapidJSON's SAX parser goes through the
// text, and stores each member as the general way would:
//
// - member names are matched without regard to ASCII letter case, unknown members are
//   skipped, a repeated member stores its last value, an absent one leaves the default;
// - "name" and "kind" take a string's content, a number's literal, "true", "false" or
//   "null", and the empty text for an object or array;
// - "value" takes strings, numbers, true, false and null as the general way reads them; an
//   object or array (a typed value, an array of values) is parsed on its own and read as
//   the general way reads that tree.
//
// The entries are collected apart and enter the list, in place of its old entries, only
// when the whole text has been read. Anything else - another shape, text that is not
// well-formed, a NUL byte, nesting deeper than the document allows, a value that cannot be
// converted - leaves the list untouched and answers false, so the general way reads the
// text and reports the fault exactly as it does for every other class.
#include "common/model/parameters.h"
#include "common/serialization/json_serialization_context.h"
#include "common/serialization/json_text.h"

#include "platform/rapidjson_hook.h"
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace velmoran {

class TParametersJsonRead : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TParametersJsonRead> {
public:
  using TInput = rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream>;

  TParametersJsonRead(TParameters* owner, std::string_view text, const TInput& input) noexcept
      : fOwner(owner), fText(text), fInput(input) {}
  TParametersJsonRead(const TParametersJsonRead&) = delete;
  TParametersJsonRead& operator=(const TParametersJsonRead&) = delete;
  ~TParametersJsonRead() {
    for (TParameter* p : fItems) static_cast<TInterfacedObject*>(p)->__Release();
  }

  // Hands the entries read over to the list, which loses its old entries.
  void Commit() {
    fOwner->Clear();
    size_t i = 0;
    try {
      for (; i < fItems.size(); ++i) fOwner->fList.AddReferenced(fItems[i]);  // releases the one it cannot store
    } catch (...) {
      fItems.erase(fItems.begin(), fItems.begin() + static_cast<std::ptrdiff_t>(i + 1));
      throw;
    }
    fItems.clear();
  }

  // ---- SAX events (false stops the parse: the general way takes over) ----
  bool Null() { return Scalar(TJsonNode::jNull, "null"); }
  bool Bool(bool b) { return Scalar(b ? TJsonNode::jTrue : TJsonNode::jFalse, b ? "true" : "false"); }
  bool RawNumber(const char* s, rapidjson::SizeType length, bool) { return Scalar(TJsonNode::jNumber, {s, length}); }
  bool String(const char* s, rapidjson::SizeType length, bool) { return Scalar(TJsonNode::jString, {s, length}); }
  bool Key(const char* s, rapidjson::SizeType length, bool) {
    if (fDepth == kEntryDepth) fField = FieldOf({s, length});
    return true;
  }
  bool StartObject() {
    if (fDepth == 0) return false;  // not a list
    if (fDepth == kListDepth) {
      // Room first, so that the new entry cannot be lost when it is stored.
      if (fItems.size() == fItems.capacity()) fItems.reserve(fItems.empty() ? 64 : fItems.size() * 2);
      fItem = NewReferenced<TParameter>(fOwner);
      fItems.push_back(fItem);
      fField = kOther;
      ++fDepth;
      return true;
    }
    return Open();
  }
  bool EndObject(rapidjson::SizeType) {
    if (fDepth == kEntryDepth) fItem = nullptr;
    return Close();
  }
  bool StartArray() {
    if (fDepth == 0) {
      ++fDepth;
      return true;
    }
    return fDepth != kListDepth && Open();  // an array as an entry: the general way
  }
  bool EndArray(rapidjson::SizeType) { return Close(); }

private:
  enum TField : uint8_t { kOther, kName, kValue, kKind };
  static constexpr uint32_t kListDepth = 1;   // inside the array of entries
  static constexpr uint32_t kEntryDepth = 2;  // inside an entry

  static TField FieldOf(std::string_view name) noexcept {
    if (AsciiSameText(name, "name")) return kName;
    if (AsciiSameText(name, "value")) return kValue;
    if (AsciiSameText(name, "kind")) return kKind;
    return kOther;
  }

  // A plain value: stored when it belongs to the entry, skipped inside a nested value; the
  // document itself or an entry being no object leaves it to the general way.
  bool Scalar(TJsonNode::TKind kind, std::string_view text) {
    if (fDepth > kEntryDepth) return true;
    if (fDepth < kEntryDepth) return false;
    switch (fField) {
      case kName: fItem->fName.assign(text); break;
      case kKind: fItem->fKind.assign(text); break;
      case kValue: fItem->fValue = PlainValue(kind, text); break;
      case kOther: break;
    }
    return true;
  }

  static Variant PlainValue(TJsonNode::TKind kind, std::string_view text) {
    switch (kind) {
      case TJsonNode::jString: return Variant(text);
      case TJsonNode::jTrue: return Variant(true);
      case TJsonNode::jFalse: return Variant(false);
      case TJsonNode::jNull: return Variant::Null();
      default: {
        TJsonNode node;
        node.Kind = TJsonNode::jNumber;
        node.Text = text.data();
        node.Length = static_cast<uint32_t>(text.size());
        std::optional<Variant> v = TJSONSerializationContext::NodeToVariant(node);
        return v ? std::move(*v) : Variant();
      }
    }
  }

  // An object or array inside an entry: its text is noted where a member's value begins.
  bool Open() {
    if (fDepth >= TJsonDocument::MaxDepth) return false;
    if (fDepth == kEntryDepth) fNestedStart = fInput.Tell() - 1;  // the bracket is taken
    ++fDepth;
    return true;
  }

  bool Close() {
    --fDepth;
    if (fDepth == kEntryDepth) Nested(fText.substr(fNestedStart, fInput.Tell() - fNestedStart));
    return true;
  }

  // A member's value that is an object or array, read from its own tree.
  void Nested(std::string_view text) {
    switch (fField) {
      case kName: fItem->fName.clear(); break;
      case kKind: fItem->fKind.clear(); break;
      case kValue: {
        TJsonDocument document;
        document.Parse(text);
        if (std::optional<Variant> v = TJSONSerializationContext::NodeToVariant(*document.Root()))
          fItem->fValue = std::move(*v);
        break;
      }
      case kOther: break;
    }
  }

  TParameters* fOwner;
  std::string_view fText;
  const TInput& fInput;
  std::vector<TParameter*> fItems;  // one reference each
  TParameter* fItem = nullptr;      // the entry being read
  uint32_t fDepth = 0;              // open arrays and objects
  TField fField = kOther;           // the member being read
  size_t fNestedStart = 0;          // where the nested value being skipped began
};

bool TParameters::_ReadJsonText(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || text[first] != '[' || text.size() >= UINT32_MAX) return false;
  try {
    rapidjson::MemoryStream memory(text.data(), text.size());
    TParametersJsonRead::TInput input(memory);
    TParametersJsonRead handler(this, text, input);
    rapidjson::Reader reader;
    if (!reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(input, handler)) return false;
    if (input.Tell() != text.size()) return false;  // stopped at a NUL byte
    handler.Commit();
    return true;
  } catch (...) {
    // Left to the general way, which meets the same fault and reports it.
    return false;
  }
}

}  // namespace velmoran
