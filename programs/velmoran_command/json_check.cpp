#include "programs/velmoran_command/json_check.h"

#include <cstdint>

#include "common/serialization/json_text.h"
#include "platform/rapidjson_hook.h"
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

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

}  // namespace

bool IsJsonText(std::string_view text) {
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return false;
  if (text.find('\0') != std::string_view::npos) return false;  // the stream would end there
  // Iterative: the parser keeps its own stack on the heap, whatever the nesting.
  constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::MemoryStream stream(text.data(), text.size());  // its end reads as NUL
  rapidjson::Reader reader;
  TDepthLimit handler;
  try {
    return !reader.Parse<flags>(stream, handler).IsError();
  } catch (const EJsonParserFault&) {
    return false;
  }
}

}  // namespace velmoran
