/*
 * Switches the background cleaner on and off and decides which cache folders may be deleted.
 * Enabling builds the cleaner, gives it the temporary folder and starts it; the watch and deletion
 * calls then work under the same lock that switching takes, and do nothing while disabled.
 * Deletion itself is left to the folder walk, which asks back through a callback whether a folder
 * is excluded.
 */
#include "common/services/cache.h"

#include "common/services/cache_folders.h"
#include "common/services/environment.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

TCache::TCache(TCacheOptions options) : fOptions(std::move(options)) {}

TCache::~TCache() {
  // The cleaner has to end here, while the locks and the exclusion list are still alive; members
  // are destroyed only after this body.
  SetEnabled(false);
}

void TCache::Exclude(const std::string& folder) {
  if (folder.empty()) return;
  // Stored in the form in which the walk hands its paths to IsExcluded, so "/data/a/" and
  // "/data/a" make one entry.
  const std::string normal = NormalFolderPath(folder);
  TMutexLock lock(fExcludesLock);
  for (const std::string& excluded : fExcludes)
    if (AsciiSameText(excluded, normal)) return;
  fExcludes.push_back(normal);
}

bool TCache::IsExcluded(const std::string& normalFolder) const {
  TMutexLock lock(fExcludesLock);
  for (const std::string& excluded : fExcludes)
    if (AsciiSameText(excluded, normalFolder)) return true;
  return false;
}

bool TCache::Enabled() const {
  TMutexLock lock(fStateLock);
  return fEnabled;
}

void TCache::SetEnabled(bool value) {
  TMutexLock lock(fStateLock);
  if (value == fEnabled) return;
  fEnabled = value;
  if (value) {
    fWatchedCleaner = std::make_unique<TWatchedCleaner>(this, fOptions.RegistryFolder, fOptions.Clock);
    const std::string temporary =
        fOptions.TemporaryDir.empty() ? Environment().TemporaryDir() : fOptions.TemporaryDir;
    fWatchedCleaner->AddWatch(temporary, true, kUseLifetime);
    fWatchedCleaner->Start();
  } else {
    // Waits for the thread: it must not outlive the cache it reads.
    fWatchedCleaner.reset();
  }
}

void TCache::AddWatch(const std::string& path, bool watchFile, bool watchContent, uint16_t responseTime) {
  TMutexLock lock(fStateLock);
  // The cleaner exists only while the cache is enabled, so this test also covers the switch.
  if (!fWatchedCleaner) return;
  if (watchFile)
    fWatchedCleaner->MarkForRemoval(path);
  else
    fWatchedCleaner->AddWatch(path, watchContent, responseTime);
}

void TCache::RemoveWatch(const std::string& path, bool watchFile) {
  TMutexLock lock(fStateLock);
  if (!fWatchedCleaner) return;
  if (watchFile)
    fWatchedCleaner->UnmarkForRemoval(path);
  else
    fWatchedCleaner->RemoveWatch(path);
}

void TCache::DeleteData(const std::string& cachePath, bool force) {
  TMutexLock lock(fStateLock);
  if (!fEnabled || cachePath.empty()) return;
  // Tested on the normalised path, so that a link given with a final "/" still counts as a link.
  if (IsFolderNoFollow(NormalFolderPath(cachePath))) ClearCacheDirectories(cachePath, force);
}

void TCache::Clear() {
  TMutexLock lock(fStateLock);
  if (!fEnabled) return;
  if (fWatchedCleaner) {
    // A failed pass must not keep the cache root below from being cleared.
    try {
      // A forced pass finds every entry due, whatever the lifetime.
      fWatchedCleaner->CleanUp(true);
    } catch (...) {
    }
  }
  ClearCacheDirectories(fOptions.CacheRootDir.empty() ? Environment().CacheRootDir() : fOptions.CacheRootDir, false);
}

bool TCache::ClearCacheDirectories(const std::string& folder, bool force) {
  VELMORAN_ASSERT(!folder.empty(), "Dir path is empty in ClearCacheDirectories");
  return ClearFolderTree(folder, force, [this](const std::string& normal) { return IsExcluded(normal); });
}

TWatchedCleaner* TCache::WatchedCleaner() const {
  TMutexLock lock(fStateLock);
  return fWatchedCleaner.get();
}

TCache& Cache() {
  static TCache cache;
  return cache;
}

}  // namespace velmoran
