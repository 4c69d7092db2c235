// TCache: what may be deleted of the local cache folders and temporary files, and the
// switch of the background cleaner (common/services/watched_cleaner.h). One per process,
// reached through Cache(); it starts disabled.
//
// Two rules shape all deletion: a folder on the exclusion list is never cleared, and
// without force only read-only files go (a writable file stays and keeps its folders).
// Symbolic links are never followed.
//
// Threads: fStateLock guards the cleaner and the enabled switch (AddWatch, RemoveWatch,
// DeleteData and Clear hold it, so the cleaner cannot be stopped under them);
// fExcludesLock guards the exclusion list, which the cleaner thread reads. Lock order:
// fStateLock before the cleaner's own locks and fExcludesLock; the cleaner thread never
// takes fStateLock, so stopping it while holding that lock cannot deadlock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/services/watched_cleaner.h"
#include "platform/mutex.h"

namespace velmoran {

struct TCacheOptions {
  // Watched with content by the cleaner; empty: the environment's TemporaryDir.
  std::string TemporaryDir;
  // What Clear empties; empty: the environment's CacheRootDir at the time of the call.
  std::string CacheRootDir;
  // The registry store of the removal marks; empty: the current user's.
  std::string RegistryFolder;
  // The current UTC date-time; empty: the wall clock.
  TClock Clock;
};

class TCache {
public:
  explicit TCache(TCacheOptions options = {});
  TCache(const TCache&) = delete;
  TCache& operator=(const TCache&) = delete;
  // Stops the cleaner.
  ~TCache();

  // Adds the folder to the exclusion list unless it is there (ASCII case ignored, with or
  // without a final "/").
  void Exclude(const std::string& folder);

  bool Enabled() const;
  // Nothing when unchanged. Enabling starts the cleaner with a content watch on the
  // temporary folder (none when there is no temporary folder); disabling stops it and
  // waits until it has ended.
  void SetEnabled(bool value);

  // Only while enabled. With `watchFile` the path is marked for removal in the registry;
  // otherwise the folder is added to the cleaner's watch list.
  void AddWatch(const std::string& path, bool watchFile, bool watchContent, uint16_t responseTime);
  // Only while enabled: removes the path's mark, or the watch whose text equals the path
  // (watch entries end in "/").
  void RemoveWatch(const std::string& path, bool watchFile);

  // While enabled, clears the existing folder (not a link to one) with
  // ClearCacheDirectories.
  void DeleteData(const std::string& cachePath, bool force);
  // While enabled: one forced cleaning pass on the calling thread (its errors swallowed),
  // then the cache root is cleared without force.
  void Clear();

  // Clears the folder tree (common/services/cache_folders.h); true when the folder is
  // gone. An empty path fails the assertion "Dir path is empty in ClearCacheDirectories".
  bool ClearCacheDirectories(const std::string& folder, bool force);

  // The running cleaner, null while disabled; valid until the cache is disabled.
  TWatchedCleaner* WatchedCleaner() const;

private:
  bool IsExcluded(const std::string& normalFolder) const;

  TCacheOptions fOptions;
  mutable TMutex fStateLock;
  std::unique_ptr<TWatchedCleaner> fWatchedCleaner GUARDED_BY(fStateLock);
  bool fEnabled GUARDED_BY(fStateLock) = false;
  mutable TMutex fExcludesLock;
  std::vector<std::string> fExcludes GUARDED_BY(fExcludesLock);  // normalised folders
};

// The process-wide cache, created on the first call and freed at exit (which stops the
// cleaner).
TCache& Cache();

}  // namespace velmoran
