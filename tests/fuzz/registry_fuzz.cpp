// libFuzzer target: any bytes as the registry store "registry.json" must read as keys and
// values or be refused as a damaged store (ERegistryException), never crash, hang or run
// out of stack. A store that reads keeps every key and value it had through a change of
// another value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/registry.h"
#include "scratch_folder.h"

using namespace velmoran;

namespace {

constexpr const char* kProbeKey = "\\velmoran-fuzz-probe";

using Entry = std::tuple<std::string, std::string, int, std::string>;  // key, value, type, data

// Every key reachable from the root through the registry's own listing, with its values;
// keys are given from the root ("\\" is the root itself).
void Walk(TRegistry& reg, const std::string& key, std::vector<Entry>& out, int depth) {
  if (depth > 64 || !reg.OpenKeyReadOnly(key)) return;
  if (AsciiLowerCase(key) == kProbeKey) return;
  for (const auto& name : reg.GetValueNames()) {
    TRegDataType type = reg.GetDataType(name);
    std::string data;
    if (type == TRegDataType::rdString) data = reg.ReadString(name);
    if (type == TRegDataType::rdInteger) data = std::to_string(reg.ReadInteger(name));
    if (type == TRegDataType::rdBinary) {
      auto bytes = reg.ReadBinaryData(name);
      data.assign(bytes.begin(), bytes.end());
    }
    out.emplace_back(key, name, static_cast<int>(type), data);
  }
  for (const auto& sub : reg.GetKeyNames()) {
    Walk(reg, (key == "\\" ? key : key + "\\") + sub, out, depth + 1);
    reg.OpenKeyReadOnly(key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::PutScratchFile("registry.json", bytes);
  try {
    TRegistry reg(fuzz::ScratchFolder());
    std::vector<Entry> before, after;
    Walk(reg, "\\", before, 0);
    reg.CloseKey();
    if (!reg.OpenKey(kProbeKey, true)) __builtin_trap();
    reg.WriteString("probe", std::string(bytes.substr(0, 16)));
    Walk(reg, "\\", after, 0);
    if (before != after) __builtin_trap();
  } catch (const ERegistryException&) {
  }
  return 0;
}
