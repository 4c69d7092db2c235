// A folder of its own for fuzz targets that read their input from a file: made once per
// process on a memory file system when there is one, removed at exit.
//
// A target that ends without its exit handlers (a finding traps, a time-out or a kill ends
// it) leaves its folder behind. So each target holds a lock on the file "lock" in its folder
// for as long as it runs, and at the start removes the folders "velmoran-fuzz-*" of its user
// whose lock it can take: their targets have ended (the rule of the atomic writer's temporary
// files). A folder without the lock file is being made, and is left alone.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace velmoran::fuzz {

inline constexpr std::string_view kScratchPrefix = "velmoran-fuzz-";
inline constexpr char kScratchLockName[] = "lock";

// Removes the scratch folders below `base` that ended targets of this user left behind.
inline void RemoveEndedScratchFolders(const std::filesystem::path& base) {
  DIR* d = opendir(base.c_str());
  if (!d) return;
  const int baseFd = dirfd(d);
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (!name.starts_with(kScratchPrefix)) continue;
    struct stat folder {};
    if (fstatat(baseFd, e->d_name, &folder, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(folder.st_mode) ||
        folder.st_uid != geteuid())
      continue;
    const std::string lock = std::string(name) + "/" + kScratchLockName;
    const int fd = openat(baseFd, lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      std::error_code ignored;
      std::filesystem::remove_all(base / name, ignored);
    }
    close(fd);
  }
  closedir(d);
}

inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    RemoveEndedScratchFolders(base);
    std::string tmpl = (base / (std::string(kScratchPrefix) + "XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    // Held until the process ends: the lock tells the other targets that this one runs. It is
    // taken before the file gets its name, so that no other target takes it first.
    const std::string lockFile = tmpl + "/" + kScratchLockName, unnamed = lockFile + ".new";
    const int lock = open(unnamed.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (lock < 0 || flock(lock, LOCK_EX) != 0 || rename(unnamed.c_str(), lockFile.c_str()) != 0) std::abort();
    static const std::string made = tmpl;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return tmpl;
  }();
  return folder;
}

// Writes the input as the file `name` in the scratch folder; returns its path.
inline std::string PutScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = ScratchFolder() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
  return path;
}

}  // namespace velmoran::fuzz
