/*
 * Runs timed passes over the watched cache folders on a background thread, then retries the files
 * marked in the registry. Execute alternates CleanUp and Sleep until Stop sets fTerminated.
 * CleanUp hands the watches of a copied list to CleanWatch, and a pass that was stopped skips
 * RetryMarkedFiles. Interval, lifetime and slice length are atomics, so their setters need no
 * lock.
 */
#include "common/services/watched_cleaner.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "common/services/cache.h"
#include "common/services/cache_folders.h"
#include "platform/ascii_text.h"
#include "platform/registry.h"

namespace velmoran {

namespace {

TRegistry OpenStore(const std::string& folder) {
  return folder.empty() ? TRegistry() : TRegistry(folder);
}

// Whether a file (anything but a folder) of that name exists; links are not followed.
bool FileExistsNoFollow(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

TWatchedCleaner::TWatchedCleaner(TCache* cache, std::string registryFolder, TClock clock)
    : fCache(cache), fRegistryFolder(std::move(registryFolder)), fClock(std::move(clock)) {
  if (!fClock) fClock = [] { return NowUTC(); };
}

TWatchedCleaner::~TWatchedCleaner() {
  Stop();
}

void TWatchedCleaner::Start() {
  // A thread that has not been joined counts as running, so a restart needs Stop first.
  if (fThread.joinable()) return;
  {
    TMutexLock lock(fStopLock);
    // Cleared before the thread exists; a request left by an earlier Stop would end the new thread
    // after its first pass.
    fTerminated = false;
  }
  fThread = std::thread([this] { Execute(); });
}

void TWatchedCleaner::Stop() {
  {
    TMutexLock lock(fStopLock);
    // Set under the lock the sleeper holds while testing it, so the wake-up cannot fall between
    // its test and its wait.
    fTerminated = true;
  }
  fStopSignal.notify_all();
  // A thread cannot join itself: called on the cleaner thread, Stop only leaves the request.
  if (fThread.joinable() && fThread.get_id() != std::this_thread::get_id()) fThread.join();
}

bool TWatchedCleaner::Terminated() const {
  TMutexLock lock(fStopLock);
  return fTerminated;
}

void TWatchedCleaner::Execute() {
  pthread_setname_np(pthread_self(), "Cleaner");
  do {
    try {
      CleanUp(false);
    } catch (...) {
      // A failed pass is retried by the next one.
    }
  } while (Sleep());
}

bool TWatchedCleaner::Sleep() {
  using namespace std::chrono;
  // The interval is read at every slice: one changed while the thread sleeps applies at once.
  const auto interval = [this] { return milliseconds(uint64_t{fCleanInterval.load()} * 1000); };
  TMutexLock lock(fStopLock);
  // Time is counted in whole slices: 30 s at 500 ms makes 60 rounds. An interval of 0 skips the
  // loop, so the next pass follows at once.
  for (milliseconds slept{0}; slept < interval();) {
    if (fTerminated) return false;
    // A frequency of 0 becomes 1 ms, since a zero slice would never advance the count.
    const auto slice = milliseconds(fCleanFrequency > 0 ? fCleanFrequency.load() : 1u);
    lock.WaitFor(fStopSignal, slice, [this]() REQUIRES(fStopLock) { return fTerminated; });
    slept += slice;
  }
  return !fTerminated;
}

void TWatchedCleaner::AddWatch(const std::string& folder, bool watchContent, uint16_t responseTime) {
  if (folder.empty()) return;  // "" + "/" would watch the root of the file system
  // Response time 30 with watchContent gives (30 << 16) | 1 = 0x1E0001; CleanWatch takes the two
  // apart again.
  TWatch watch{folder.back() == '/' ? folder : folder + "/",
               (uint32_t{responseTime} << 16) | (watchContent ? 1u : 0u)};
  TMutexLock lock(fWatchLock);
  fWatches.push_back(std::move(watch));
}

void TWatchedCleaner::RemoveWatch(const std::string& folder) {
  TMutexLock lock(fWatchLock);
  for (auto it = fWatches.begin(); it != fWatches.end(); ++it)
    if (AsciiSameText(it->Folder, folder)) {
      fWatches.erase(it);
      return;
    }
}

std::vector<TWatchedCleaner::TWatch> TWatchedCleaner::Watches() const {
  TMutexLock lock(fWatchLock);
  return fWatches;
}

// The pass holds only a copy, so the entry is looked up again by folder and tag; a watch on the
// same folder with another tag stays.
void TWatchedCleaner::DropWatch(const TWatch& watch) {
  TMutexLock lock(fWatchLock);
  for (auto it = fWatches.begin(); it != fWatches.end(); ++it)
    if (it->Folder == watch.Folder && it->Tag == watch.Tag) {
      fWatches.erase(it);
      return;
    }
}

void TWatchedCleaner::MarkForRemoval(const std::string& path) {
  if (path.empty()) return;
  TRegistry reg = OpenStore(fRegistryFolder);
  if (reg.OpenKey(kRemovalMarksKey, true)) reg.WriteString(path, DateTimeToStr(Now()));
}

void TWatchedCleaner::UnmarkForRemoval(const std::string& path) {
  TRegistry reg = OpenStore(fRegistryFolder);
  if (reg.OpenKey(kRemovalMarksKey, false)) reg.DeleteValue(path);
}

void TWatchedCleaner::CleanUp(bool force) {
  const TDateTime now = fClock();
  const std::vector<TWatch> watches = Watches();
  bool stopped = false;
  for (auto it = watches.rbegin(); it != watches.rend() && !stopped; ++it) CleanWatch(*it, force, now, stopped);
  if (!stopped) RetryMarkedFiles();
}

void TWatchedCleaner::CleanWatch(const TWatch& watch, bool force, TDateTime now, bool& stopped) {
  const uint32_t responseTime = watch.Tag >> 16;
  const uint32_t lifetime = responseTime == kUseLifetime ? fLifetime.load() : responseTime;
  // A TDateTime counts days, so minutes are divided by 1440: a lifetime of 30 puts the threshold
  // about 0.0208 before now.
  const TDateTime threshold = now - static_cast<double>(lifetime) / (24.0 * 60.0);
  const bool allDue = force || responseTime == 0;
  if (watch.Tag & 0xFF) {
    // A forced pass ignores the stop request, so it also runs to its end after Stop.
    const TStopRequested stop = [this, force] { return !force && Terminated(); };
    stopped = !AgeOutFolderContent(watch.Folder, allDue, !force && responseTime != 0, threshold, stop);
    return;
  }
  try {
    const std::string folder = NormalFolderPath(watch.Folder);
    TDateTime written = 0;
    if (allDue || (LastWriteTimeUTC(folder, written) && written <= threshold))
      fCache->ClearCacheDirectories(folder, false);
    // Tested even when nothing was due, so a folder deleted by someone else leaves the list too.
    if (!IsFolderNoFollow(folder)) DropWatch(watch);
  } catch (...) {
    // The folder is tried again by the next pass.
  }
}

void TWatchedCleaner::RetryMarkedFiles() {
  TRegistry reg = OpenStore(fRegistryFolder);
  if (!reg.OpenKey(kRemovalMarksKey, false)) return;
  for (const std::string& path : reg.GetValueNames()) {
    unlink(path.c_str());  // a folder is never deleted here, a link only as a link
    // The file's absence decides, not the result of unlink: a file that could not be deleted keeps
    // its mark for the next pass, while a path that now names a folder loses it.
    if (!FileExistsNoFollow(path)) reg.DeleteValue(path);
  }
}

}  // namespace velmoran
