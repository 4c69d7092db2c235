#include "programs/velmoran_command/json_check.h"

#include <cstdint>
#include <string>

#include "common/serialization/json_text.h"
#include "platform/rapidjson_hook.h"
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
// After the reader: the sanitizer's list of ignored files names its headers by their own path.
#include <rapidjson/error/en.h>

namespace velmoran {

namespace {

// Accepts every value; refuses to nest deeper than the program's reader does.
struct TDepthLimit : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TDepthLimit> {
  bool StartObject() { return ++Depth <= TJsonDocument::MaxDepth; }
  bool EndObject(rapidjson::SizeType) {
    --Depth;
    return true;
  }
  bool StartArray() { return StartObject(); }
  bool EndArray(rapidjson::SizeType count) { return EndObject(count); }

  uint32_t Depth = 0;
};

std::string AtOffset(const std::string& what, size_t offset) {
  return what + " (at offset " + std::to_string(offset) + ")";
}

}  // namespace

std::string JsonTextError(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return "The text is empty.";
  // The stream would end there.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos)
    return AtOffset("The text holds a NUL character.", nul);
  // Iterative: the parser keeps its own stack on the heap, whatever the nesting.
  constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::MemoryStream stream(text.data(), text.size());  // its end reads as NUL
  rapidjson::Reader reader;
  TDepthLimit handler;
  try {
    const rapidjson::ParseResult result = reader.Parse<flags>(stream, handler);
    if (!result.IsError()) return {};
    if (result.Code() == rapidjson::kParseErrorTermination)
      return AtOffset("The values nest deeper than " + std::to_string(TJsonDocument::MaxDepth) + " levels.",
                      result.Offset());
    return AtOffset(rapidjson::GetParseError_En(result.Code()), result.Offset());
  } catch (const EJsonParserFault& e) {
    return e.what();
  }
}

bool IsJsonText(std::string_view text) { return JsonTextError(text).empty(); }

}  // namespace velmoran
