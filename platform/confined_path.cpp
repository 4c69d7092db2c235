#include "platform/confined_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <vector>

namespace velmoran {

namespace {

// The kernel's own limit of links followed in one path.
constexpr int kMaxLinkHops = 40;

// One step of the walk: a name to take, or the point where the expansion of a link that
// lies inside the root ends (its resolved target must lie inside the root too).
struct Step {
  std::string name;
  bool linkEnd = false;
};

// Puts the names of `text` in front of the pending steps, in their order; empty names and
// "." are dropped.
void PushNames(std::string_view text, std::deque<Step>& steps) {
  std::vector<Step> names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view name = text.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(Step{std::string(name)});
    start = end + 1;
  }
  steps.insert(steps.begin(), names.begin(), names.end());
}

// Resolved paths are kept without a final "/"; "" stands for "/".
bool IsPrefixPath(const std::string& root, const std::string& path) {
  return path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}

std::optional<std::string> ReadLink(const std::string& link, off_t sizeHint) {
  std::vector<char> buf(static_cast<size_t>(sizeHint > 0 ? sizeHint : 255) + 1);
  for (;;) {
    ssize_t n = readlink(link.c_str(), buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < buf.size()) return std::string(buf.data(), static_cast<size_t>(n));
    buf.resize(buf.size() * 2);
  }
}

// The path as the kernel would resolve it: every symbolic link met is followed, also one
// whose target does not exist, and the names below a missing folder are taken as they
// stand. With `root` set, every link that lies inside that (resolved) root must lead to a
// place inside it, whether that place exists or not. No result when the path cannot be
// resolved (a loop of links, a component that cannot be examined, a name below a file)
// or when a link inside the root leads out of it.
//
// `resolved` is where the walk starts (a path resolved already, "" for "/"): the names of
// `steps` are taken from there.
std::optional<std::string> Walk(std::string resolved, std::deque<Step> steps, const std::string* root) {
  int hops = 0;
  while (!steps.empty()) {
    Step step = std::move(steps.front());
    steps.pop_front();
    if (step.linkEnd) {
      if (!IsPrefixPath(*root, resolved)) return std::nullopt;
      continue;
    }
    if (step.name == "..") {
      resolved.erase(resolved.empty() ? 0 : resolved.rfind('/'));
      continue;
    }
    std::string next = resolved + "/" + step.name;
    struct stat st {};
    if (lstat(next.c_str(), &st) != 0) {
      if (errno != ENOENT) return std::nullopt;
      resolved = std::move(next);  // not there (yet): taken as it stands
      continue;
    }
    if (!S_ISLNK(st.st_mode)) {
      resolved = std::move(next);
      continue;
    }
    if (++hops > kMaxLinkHops) return std::nullopt;
    std::optional<std::string> target = ReadLink(next, st.st_size);
    if (!target || target->empty()) return std::nullopt;
    if (root && IsPrefixPath(*root, resolved)) steps.push_front(Step{{}, true});
    PushNames(*target, steps);
    if ((*target)[0] == '/') resolved.clear();
  }
  return resolved;
}

std::optional<std::string> Resolve(const std::string& path, const std::string* root) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  std::deque<Step> steps;
  PushNames(path, steps);
  if (path[0] != '/') {
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
      if (errno != ERANGE) return std::nullopt;
      cwd.resize(cwd.size() * 2);
    }
    PushNames(cwd.data(), steps);
  }
  return Walk(std::string(), std::move(steps), root);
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

// Whether every name of the parts, taken one by one from the root, is there and no link,
// or is missing (and so everything below it): then the joined path lies inside the root
// whatever the root itself resolves to, and the walk of the root is not needed. A link, or a
// name that cannot be examined, leaves the answer to the whole walk.
bool PlainBelowRoot(const std::string& root, const std::vector<std::string>& parts) {
  std::string at = root;
  for (const auto& part : parts) {
    if (at.empty() || at.back() != '/') at += '/';
    at += part;
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0) return errno == ENOENT;
    if (S_ISLNK(st.st_mode)) return false;
  }
  return true;
}

}  // namespace

bool IsPathInside(const std::string& root, const std::string& path) {
  std::optional<std::string> resolvedRoot = Resolve(root, nullptr);
  if (!resolvedRoot) return false;
  std::optional<std::string> resolved = Resolve(path, &*resolvedRoot);
  return resolved && IsPrefixPath(*resolvedRoot, *resolved);
}

bool TryConfinedPath(const std::string& root, std::string_view relative, std::string& result) {
  if (root.empty() || root.find('\0') != std::string::npos) return false;
  std::vector<std::string> parts;
  if (!SplitRelative(relative, parts) || parts.empty()) return false;
  std::string joined = root;
  for (const auto& part : parts) {
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += part;
  }
  if (PlainBelowRoot(root, parts)) {
    result = std::move(joined);
    return true;
  }
  // The root's names lead to the resolved root whichever way they are walked, so the parts
  // are walked from there: the root is examined once, not again on the way to the parts.
  const std::optional<std::string> resolvedRoot = Resolve(root, nullptr);
  if (!resolvedRoot) return false;
  std::deque<Step> steps;
  for (const auto& part : parts) steps.push_back(Step{part});
  const std::optional<std::string> resolved = Walk(*resolvedRoot, std::move(steps), &*resolvedRoot);
  if (!resolved || !IsPrefixPath(*resolvedRoot, *resolved)) return false;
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
