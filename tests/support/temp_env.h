// Test helpers: a temporary folder removed at the end of the test, and environment variables
// set for the duration of a test and restored afterwards.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmoran::testing {

// Ties a unique folder and changes to the process environment to the lifetime of objects, so
// cleanup also happens when a test leaves by an exception. The free functions read, write and list
// files by plain path strings, such as those TempDir joins with its / operator. The environment is
// shared by the whole process, so overlapping ScopedEnv objects that set the same variable must be
// destroyed in reverse order.
class TempDir {
public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmoran-test-XXXXXX").string();
    // mkdtemp overwrites the XXXXXX in place, hence the writable buffer.
    char* p = mkdtemp(tmpl.data());
    if (!p) throw std::runtime_error("mkdtemp failed");
    fPath = p;
  }
  ~TempDir() {
    // The error_code overloads keep filesystem errors from throwing out of the destructor.
    std::error_code ec;
    // Restores the owner's access in case a test took it away, which would block the removal; this
    // touches the folder itself, not its subfolders.
    std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(fPath, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return fPath; }
  std::string operator/(const std::string& sub) const { return fPath + "/" + sub; }

private:
  std::string fPath;
};

// Sets (or, with std::nullopt, unsets) variables; restores the old values when destroyed.
class ScopedEnv {
public:
  ScopedEnv() = default;
  ScopedEnv(std::initializer_list<std::pair<const char*, std::optional<std::string>>> vars) {
    for (const auto& [k, v] : vars) Set(k, v);
  }
  void Set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first Set of a name saves: with A=0 outside, setting 1 and then 2 still restores 0.
    if (!fSaved.count(name)) {
      const char* old = std::getenv(name.c_str());
      // Copied because a later setenv may invalidate getenv's pointer; nullopt records a variable
      // that was unset, as distinct from empty.
      fSaved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  ~ScopedEnv() {
    for (const auto& [k, v] : fSaved) {
      if (v)
        setenv(k.c_str(), v->c_str(), 1);
      else
        unsetenv(k.c_str());
    }
  }

private:
  std::map<std::string, std::optional<std::string>> fSaved;
};

inline std::string ReadFileText(const std::string& name) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileText(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
}

// The names of the folder's entries, sorted.
inline std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // directory_iterator gives no fixed order, so sorting makes the result comparable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace velmoran::testing
