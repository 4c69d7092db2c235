/*
 * Turns a text into a relative folder path, one cleaned component at a time, and joins it below a
 * parent.
 */
#include "client/records/core/record_cache_path.h"

#include "common/base/string_helpers.h"
#include "platform/confined_path.h"

namespace velmoran {

std::string CacheFolderName(const std::string& text) {
  const std::string safe = AdjustForFileSystem(text);
  std::string out;
  std::string part;
  // Closes one component even when it is empty, so "a//b" at this stage gives "a/_/b".
  auto flush = [&] {
    if (!out.empty()) out += '/';
    out += (part.empty() || part == "." || part == "..") ? std::string("_") : part;
    part.clear();
  };
  for (char ch : safe) {
    if (ch == '/' || ch == '\\')
      flush();
    else
      part += ch;
  }
  // No separator follows the last component, so it is closed here.
  flush();
  return out;
}

std::string CacheSubFolder(const std::string& parent, const std::string& text) {
  return ConfinedPath(parent, CacheFolderName(text)) + "/";
}

}  // namespace velmoran
