// libFuzzer target: any bytes as a package folder's name list ("classes.json", "apps.json")
// read without a crash or a hang, and never give an empty name; the names read, and names
// made of the input's lines, are either refused on writing or read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "client/application/packages/bracketed_list.h"
#include "platform/exception.h"

using namespace velmoran;

namespace {

void ExpectWrittenOrRefused(const std::vector<std::string>& names) {
  std::string text;
  try {
    text = WriteBracketedList(names);
  } catch (const Exception& e) {
    if (e.Message().find("cannot be written to a name list") == std::string::npos) std::abort();
    return;
  }
  if (ReadBracketedList(text) != names) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const std::vector<std::string> names = ReadBracketedList(text);
    for (const std::string& name : names)
      if (name.empty()) std::abort();
    ExpectWrittenOrRefused(names);
  } catch (const EEmptyListName&) {
    // Refused as a whole: nothing else to check of this reading.
  }
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  ExpectWrittenOrRefused(lines);
  return 0;
}
