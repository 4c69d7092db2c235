// Test helper of the cache tests: a temporary folder, a cache root and a registry store
// with a cache over them whose clock stands at a fixed "now", and files aged against it.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "common/base/date_time.h"
#include "common/services/cache.h"
#include "common/services/cache_folders.h"
#include "platform/registry.h"
#include "support/temp_env.h"

namespace velmoran::testing_support {

// The fixed "now" of the injected clock, in Unix seconds.
inline constexpr int64_t kNow = 1'800'000'000;

inline TDateTime NowOfTests() { return UnixDateDelta + static_cast<double>(kNow) / SecsPerDay; }

// Sets the path's last write (not following a link) to `minutes` before kNow.
inline void Age(const std::string& path, int minutes) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = kNow - minutes * 60;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline void MakeFile(const std::string& path, bool readOnly = false, int ageMinutes = 0) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  velmoran::testing::WriteFileText(path, "x");
  if (readOnly) std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
  Age(path, ageMinutes);
}

inline bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// A temporary folder, a cache root and a registry store for one test, with a cache over
// them whose clock stands at kNow.
struct CacheFixture {
  velmoran::testing::TempDir dir;
  std::string temp = dir / "tmp";
  std::string root = dir / "cache";
  std::string registry = dir / "registry";
  TCache cache{TCacheOptions{temp, root, registry, NowOfTests}};

  CacheFixture() {
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(root);
  }
  std::vector<std::string> Marks() const {
    TRegistry reg(registry);
    if (!reg.OpenKey(kRemovalMarksKey, false)) return {};
    return reg.GetValueNames();
  }
};

}  // namespace velmoran::testing_support
