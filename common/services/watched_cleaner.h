// TWatchedCleaner: the background thread of the cache (common/services/cache.h). Every
// CleanInterval seconds it makes one pass (CleanUp) over its watch list, from the last
// entry to the first:
//   - a content watch deletes the entries of the folder last written at least the
//     entry's response time ago (Lifetime minutes for the response time 0xFFFF; every
//     entry at once for 0); a due subfolder loses its old files and goes when nothing
//     newer stays in it;
//   - a folder watch clears the whole folder once it is that old (through the cache's
//     ClearCacheDirectories, so excluded folders and writable files stay) and is dropped
//     from the list when the folder is gone;
// then it retries the files marked for removal in the registry (key kRemovalMarksKey: one
// value per path, the local time of marking as its data), dropping each mark whose file no
// longer exists.
//
// Threads: fWatchLock guards fWatches. A pass works on a copy of the list, so AddWatch and
// RemoveWatch from other threads never wait for the file system; fStopLock guards the
// stop request that the sleeping thread waits on. Errors of a pass never leave the thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/base/date_time.h"
#include "platform/mutex.h"

namespace velmoran {

class TCache;

// The registry key (a section "ForRemoval" under "\Software\Velmoran\cache").
inline constexpr const char* kRemovalMarksKey = "\\Software\\Velmoran\\cache\\ForRemoval";
// The response time that stands for the cleaner's Lifetime.
inline constexpr uint16_t kUseLifetime = 0xFFFF;

// The current UTC date-time (injected by tests).
using TClock = std::function<TDateTime()>;

class TWatchedCleaner {
public:
  // `registryFolder` empty: the current user's registry; `clock` empty: the wall clock.
  // Nothing runs until Start.
  TWatchedCleaner(TCache* cache, std::string registryFolder, TClock clock);
  TWatchedCleaner(const TWatchedCleaner&) = delete;
  TWatchedCleaner& operator=(const TWatchedCleaner&) = delete;
  // Stops the thread and waits for it.
  ~TWatchedCleaner();

  // Starts the thread named "Cleaner".
  void Start();
  // Asks the thread to end, wakes it and waits until it has ended; nothing when it does
  // not run.
  void Stop();
  bool Terminated() const;

  // Adds a watch on the folder (a "/" is appended when missing); an empty path is ignored.
  void AddWatch(const std::string& folder, bool watchContent, uint16_t responseTime);
  // Removes the first entry whose text equals the path (ASCII case ignored).
  void RemoveWatch(const std::string& folder);
  // The watched folders with their tags, in list order.
  struct TWatch {
    std::string Folder;  // ends with "/"
    uint32_t Tag = 0;    // bits 16..31 the response time, bits 0..7 the content flag
  };
  std::vector<TWatch> Watches() const;

  // Marks the path for removal in the registry, or removes its mark.
  void MarkForRemoval(const std::string& path);
  void UnmarkForRemoval(const std::string& path);

  // One pass. Without force it ends early (leaving out the marked files) once the thread
  // is asked to stop; with force every entry of every watch is due.
  void CleanUp(bool force);

  uint32_t CleanInterval() const { return fCleanInterval; }
  void SetCleanInterval(uint32_t seconds) { fCleanInterval = seconds; }
  uint32_t CleanFrequency() const { return fCleanFrequency; }
  void SetCleanFrequency(uint32_t ms) { fCleanFrequency = ms; }
  uint32_t Lifetime() const { return fLifetime; }
  void SetLifetime(uint32_t minutes) { fLifetime = minutes; }

private:
  void Execute();
  // Sleeps CleanInterval seconds in slices of CleanFrequency ms; false once asked to stop.
  bool Sleep();
  void CleanWatch(const TWatch& watch, bool force, TDateTime now, bool& stopped);
  void RetryMarkedFiles();
  void DropWatch(const TWatch& watch);

  TCache* fCache;  // the owning cache; not counted, outlives the cleaner
  std::string fRegistryFolder;
  TClock fClock;
  mutable TMutex fWatchLock;
  std::vector<TWatch> fWatches GUARDED_BY(fWatchLock);
  std::atomic<uint32_t> fCleanInterval{30};
  std::atomic<uint32_t> fLifetime{30};
  std::atomic<uint32_t> fCleanFrequency{500};
  mutable TMutex fStopLock;
  std::condition_variable fStopSignal;
  bool fTerminated GUARDED_BY(fStopLock) = false;
  std::thread fThread;
};

}  // namespace velmoran
