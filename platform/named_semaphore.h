// A named POSIX semaphore ("/<name>"), the event with which two processes signal each other.
//
// Open takes an existing semaphore that another process made, and refuses one that is not
// the effective user's own or is open to anyone else (platform/private_shared_object.h;
// the system keeps a named semaphore as the shared-memory object "sem.<name>", whose
// descriptor is checked and then mapped); Create makes a new one, mode 0600, with the
// count 0; only its maker unlinks it (Unlink). Names follow the rules
// of platform/named_shared_memory.h.
//
// Signal raises the count by one; Wait waits without limit until the count is above zero
// and takes one; Reset takes every count there is without waiting, so that a later Wait
// waits for a new signal.
//
// An opened semaphore lives in its maker's object, which the maker can shrink: its size is
// checked on the kept descriptor before each use, and Wait waits on the count itself (as
// sem_wait does, waiters counted beside it) so that an object shrunk during the wait ends the
// wait with an error instead of ending the process. What remains is the moment between the
// check and the use.
//
// Failures raise ENamedObjectError with the errno of the failing call.
// Threads: the semaphore may be used by several threads at once.
#pragma once

#include <semaphore.h>

#include <string>

#include "platform/named_shared_memory.h"

namespace velmoran {

class TNamedSemaphore {
public:
  static TNamedSemaphore Open(const std::string& name);
  static TNamedSemaphore Create(const std::string& name);
  static bool Unlink(const std::string& name) noexcept;
  // The user that owns the semaphore `name`; none when it cannot be told.
  static std::optional<uid_t> Owner(const std::string& name);

  TNamedSemaphore() = default;
  TNamedSemaphore(TNamedSemaphore&& other) noexcept;
  TNamedSemaphore& operator=(TNamedSemaphore&& other) noexcept;
  TNamedSemaphore(const TNamedSemaphore&) = delete;
  TNamedSemaphore& operator=(const TNamedSemaphore&) = delete;
  ~TNamedSemaphore() { Close(); }

  bool IsOpen() const noexcept { return fSemaphore != nullptr; }
  void Signal();
  // Waits for a signal; an interrupted wait goes on waiting.
  void Wait();
  // Takes a signal when there is one; false when there was none.
  bool TryWait();
  void Reset();
  void Close() noexcept;

private:
  // Raises ENamedObjectError (EFAULT) when an opened semaphore's object no longer holds one.
  void CheckSize() const;
  void WaitOnCount();

  sem_t* fSemaphore = nullptr;
  bool fMappedHere = false;  // opened: mapped by Open, not by sem_open
  int fFd = -1;              // opened: the object's descriptor, for its size
  std::string fName;
};

}  // namespace velmoran
