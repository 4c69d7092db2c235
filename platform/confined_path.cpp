#include "platform/confined_path.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace velmoran {

namespace fs = std::filesystem;

namespace {

// The weakly canonical form: existing parts have their links resolved, the rest is normalised.
fs::path Canonical(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  fs::path c = fs::weakly_canonical(abs, ec);
  if (ec) c = abs.lexically_normal();
  return c;
}

bool IsPrefixPath(const fs::path& root, const fs::path& p) {
  auto r = root.begin(), re = root.end();
  auto i = p.begin(), ie = p.end();
  for (; r != re; ++r) {
    if (r->empty()) continue;  // a trailing separator gives an empty last element
    if (i == ie || *i != *r) return false;
    ++i;
  }
  return true;
}

// Splits the outside path into components; false when it is absolute or climbs out.
bool SplitRelative(std::string_view relative, std::vector<std::string>& parts) {
  if (relative.find('\0') != std::string_view::npos) return false;
  if (!relative.empty() && (relative.front() == '/' || relative.front() == '\\')) return false;
  std::string cur;
  auto flush = [&]() -> bool {
    if (cur == "..") return false;
    if (!cur.empty() && cur != ".") parts.push_back(cur);
    cur.clear();
    return true;
  };
  for (char ch : relative) {
    if (ch == '/' || ch == '\\') {
      if (!flush()) return false;
    } else {
      cur += ch;
    }
  }
  return flush();
}

}  // namespace

bool IsPathInside(const std::string& root, const std::string& path) {
  if (root.empty()) return false;
  return IsPrefixPath(Canonical(root), Canonical(path));
}

bool TryConfinedPath(const std::string& root, std::string_view relative, std::string& result) {
  if (root.empty()) return false;
  std::vector<std::string> parts;
  if (!SplitRelative(relative, parts) || parts.empty()) return false;
  std::string joined = root;
  for (const auto& part : parts) {
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += part;
  }
  if (!IsPathInside(root, joined)) return false;
  result = std::move(joined);
  return true;
}

std::string ConfinedPath(const std::string& root, std::string_view relative) {
  std::string result;
  if (!TryConfinedPath(root, relative, result))
    throw EPathConfinement("Path \"" + std::string(relative.substr(0, relative.find('\0'))) +
                           "\" leaves its folder \"" + root + "\"");
  return result;
}

}  // namespace velmoran
