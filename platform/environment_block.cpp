#include "platform/environment_block.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace velmoran {

namespace {

// The bounds of the original block: fields 50 and 51 (env_start, env_end) of
// /proc/self/stat. The second field (the command's name, in parentheses) may hold blanks
// and parentheses itself, so the fields are counted after its last ")".
bool BlockBounds(uintptr_t& start, uintptr_t& end) {
  try {
    std::ifstream file("/proc/self/stat");
    std::string line;
    if (!std::getline(file, line)) return false;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return false;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int number = 3; fields >> field; ++number) {
      if (number == 50) start = std::stoull(field);
      if (number == 51) {
        end = std::stoull(field);
        return start != 0 && start < end;
      }
    }
  } catch (...) {
    // An unreadable or unexpected file: nothing is known of the block.
  }
  return false;
}

}  // namespace

int EraseFromEnvironmentBlock(const char* name) noexcept {
  uintptr_t start = 0, end = 0;
  if (!name || !*name || !BlockBounds(start, end)) return 0;
  const size_t nameLength = std::strlen(name);
  char* at = reinterpret_cast<char*>(start);
  char* const last = reinterpret_cast<char*>(end);
  int erased = 0;
  while (at < last) {
    const size_t length = strnlen(at, static_cast<size_t>(last - at));
    if (length > nameLength && std::memcmp(at, name, nameLength) == 0 && at[nameLength] == '=') {
      std::memset(at, 0, length);
      ++erased;
    }
    at += length + 1;
  }
  return erased;
}

}  // namespace velmoran
