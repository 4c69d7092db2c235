// File and directory helpers: writing and appending UTF-8 text with waiting on files that
// others hold, recursive removal and clearing of folders, file size.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmoran {

// How long the waiting forms of WriteAllTextEx / AppendAllTextEx try before they give up
// and raise the open error.
inline constexpr int kFileWaitLimitMs = 30000;

struct TFileHelper {
  // Creates or truncates the file and writes the text (UTF-8, no byte-order mark). Without
  // `shared` the file is locked exclusively while it is written (flock; others that lock it
  // are shut out); with it, others that share it may read and write meanwhile. When the
  // file cannot be opened or locked: with `wait`, retried every 10 ms up to `waitLimitMs`;
  // the open error (EInOutError) is raised when that fails or without `wait`.
  static void WriteAllTextEx(const std::string& fileName, const std::string& text, bool wait, bool shared,
                             int waitLimitMs = kFileWaitLimitMs);
  // Opens or creates the file and appends the text at its end; locking and waiting as above.
  static void AppendAllTextEx(const std::string& fileName, const std::string& text, bool wait, bool shared,
                              int waitLimitMs = kFileWaitLimitMs);
};

// Whether the path names a regular file (a link to one counts).
bool IsRegularFile(const std::string& path);

// A file met while removing a folder.
struct TDirEntry {
  std::string Name;  // the entry's name within its folder
  int64_t Size = 0;
  bool IsLink = false;  // a symbolic link (it is removed itself, never followed)
};

// Answers whether the file may be deleted.
using TRemoveFileCallback = std::function<bool(const std::string& dir, const TDirEntry& entry)>;

// Removes the folder with everything below it; symbolic links are removed as links and
// never followed. Files the callback refuses stay, and so do the folders above them; the
// result is then false, and nothing more is deleted once it is false (the remaining
// entries are still visited). An empty folder argument fails with the assertion "Dir path
// is empty in ForceRemDirectories".
bool ForceRemDirectories(const std::string& dir, const TRemoveFileCallback& callback = nullptr);
// The same, but the folder itself stays ("Dir path is empty in ForceClearDirectories").
bool ForceClearDirectories(const std::string& dir, const TRemoveFileCallback& callback = nullptr);

// Gives the owner write and search permission on the open folder `fd` so its entries can
// go (the counterpart of clearing a read-only attribute); a failure is left to the removals.
void MakeFolderWritable(int fd);

// The file's size in bytes (64-bit); -1 when its attributes cannot be read.
int64_t GetFileSize(const std::string& path);

// Whether the class library lives in a module of its own: never here (linked in).
inline bool UsesRuntimePackages() { return false; }

}  // namespace velmoran
