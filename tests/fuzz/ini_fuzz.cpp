// libFuzzer target: any bytes as an INI file must read without a crash or a hang, and a
// save (adding one value) must keep every other section, key and value as they read
// before, byte-order marks included. The added value's section and key are matched as the
// reader matches them, without regard to ASCII case.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/ini_file.h"
#include "scratch_folder.h"

using namespace velmoran;

namespace {

std::string Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t") - b + 1));
}

// The section names that the text's header lines could give, and the part before them.
std::vector<std::string> SectionNames(std::string_view text) {
  std::vector<std::string> names{""};
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line = Trim(text.substr(pos, end - pos));
    if (!line.empty() && line.back() == '\r') line = Trim(line.substr(0, line.size() - 1));
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') names.push_back(Trim(line.substr(1, line.size() - 2)));
    pos = end + 1;
  }
  return names;
}

using Snapshot = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

Snapshot Read(const TIniFile& ini, const std::vector<std::string>& sections) {
  Snapshot out;
  for (const auto& section : sections) {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& key : ini.ReadSection(section))
      if (!AsciiSameText(key, "probe") || !AsciiSameText(section, "Fuzz")) values.emplace_back(key, ini.ReadString(section, key, "\x01"));
    out.emplace_back(section, std::move(values));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::PutScratchFile("fuzz.ini", bytes);
  const std::vector<std::string> sections = SectionNames(bytes.substr(bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0));
  Snapshot before;
  {
    TIniFile ini(path);
    before = Read(ini, sections);
    ini.ReadInteger("Log", "LogHistoryLevel", 10);
    ini.ReadBool("Log", "Buffered", false);
    ini.WriteString("Fuzz", "probe", "1");
  }
  TIniFile again(path);
  if (Read(again, sections) != before || again.ReadString("Fuzz", "probe", "") != "1") __builtin_trap();
  return 0;
}
