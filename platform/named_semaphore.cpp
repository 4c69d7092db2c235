#include "platform/named_semaphore.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/private_shared_object.h"

namespace velmoran {

namespace {

[[noreturn]] void Raise(const std::string& what, const std::string& name, int code) {
  throw ENamedObjectError(what + " \"" + name + "\": " + std::strerror(code), code);
}

void CheckName(const std::string& name) {
  if (!IsValidSharedObjectName(name)) Raise("Not a valid name of a shared object", name, EINVAL);
}

// The system keeps the semaphore "<name>" as the shared-memory object "sem.<name>".
std::string SystemName(const std::string& name) { return "sem." + name; }

}  // namespace

TNamedSemaphore TNamedSemaphore::Open(const std::string& name) {
  CheckName(name);
  // What sem_open does, with the descriptor checked before the mapping is made.
  const int fd = shm_open(("/" + SystemName(name)).c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) Raise("Cannot open the semaphore", name, errno);
  void* data = MAP_FAILED;
  try {
    CheckPrivateSharedObject(fd, "semaphore", name);
    struct stat info {};
    if (fstat(fd, &info) != 0) Raise("Cannot open the semaphore", name, errno);
    if (!S_ISREG(info.st_mode) || info.st_size < static_cast<off_t>(sizeof(sem_t)))
      Raise("Not a semaphore", name, EINVAL);
    data = mmap(nullptr, sizeof(sem_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) Raise("Cannot map the semaphore", name, errno);
  } catch (...) {
    close(fd);
    throw;
  }
  TNamedSemaphore result;
  result.fSemaphore = static_cast<sem_t*>(data);
  result.fMappedHere = true;
  result.fFd = fd;
  result.fName = name;
  return result;
}

TNamedSemaphore TNamedSemaphore::Create(const std::string& name) {
  CheckName(name);
  // sem_open applies the umask to the mode; 0600 clears nothing a umask could add.
  sem_t* semaphore = sem_open(("/" + name).c_str(), O_CREAT | O_EXCL, 0600, 0U);
  if (semaphore == SEM_FAILED) Raise("Cannot create the semaphore", name, errno);
  TNamedSemaphore result;
  result.fSemaphore = semaphore;
  return result;
}

std::optional<uid_t> TNamedSemaphore::Owner(const std::string& name) {
  if (!IsValidSharedObjectName(name)) return std::nullopt;
  return SharedObjectOwner(SystemName(name));
}

bool TNamedSemaphore::Unlink(const std::string& name) noexcept {
  return IsValidSharedObjectName(name) && sem_unlink(("/" + name).c_str()) == 0;
}

TNamedSemaphore::TNamedSemaphore(TNamedSemaphore&& other) noexcept
    : fSemaphore(std::exchange(other.fSemaphore, nullptr)),
      fMappedHere(std::exchange(other.fMappedHere, false)),
      fFd(std::exchange(other.fFd, -1)),
      fName(std::move(other.fName)) {}

TNamedSemaphore& TNamedSemaphore::operator=(TNamedSemaphore&& other) noexcept {
  if (this != &other) {
    Close();
    fSemaphore = std::exchange(other.fSemaphore, nullptr);
    fMappedHere = std::exchange(other.fMappedHere, false);
    fFd = std::exchange(other.fFd, -1);
    fName = std::move(other.fName);
  }
  return *this;
}

void TNamedSemaphore::CheckSize() const {
  if (!fSemaphore) throw ENamedObjectError("The semaphore is not open", EBADF);
  if (fFd < 0) return;
  struct stat info {};
  if (fstat(fFd, &info) != 0) Raise("Cannot read the size of the semaphore", fName, errno);
  if (info.st_size < static_cast<off_t>(sizeof(sem_t)))
    throw ENamedObjectError("The semaphore \"" + fName + "\" was cut to " + std::to_string(info.st_size) +
                                " bytes by its maker; it holds no semaphore any more",
                            EFAULT);
}

void TNamedSemaphore::Signal() {
  CheckSize();
  if (sem_post(fSemaphore) != 0) throw ENamedObjectError(std::string("Cannot signal: ") + std::strerror(errno), errno);
}

// The semaphore's count as the C library keeps it on 64-bit systems: one 64-bit word, the
// count in its low half and the number of waiters in its high half, then the futex's private
// flag, inverted. sem_post raises the count and wakes one
// futex waiter on the low half when the high half counts any; a waiter counts itself there
// first. The system's futex call answers EFAULT for an object that no longer backs the
// mapping, where sem_wait would end the process.
struct TSemaphoreWord {
  uint64_t data;
  int isPrivate;
};
static_assert(sizeof(TSemaphoreWord) <= sizeof(sem_t) && sizeof(void*) == 8, "the C library's 64-bit semaphore");

void TNamedSemaphore::WaitOnCount() {
  auto* word = reinterpret_cast<TSemaphoreWord*>(fSemaphore);
  constexpr uint64_t kOneWaiter = uint64_t{1} << 32;
  // The library keeps the flag inverted: 0 for a semaphore private to the process, the
  // private flag's value for a shared one.
  const int futexFlags = (__atomic_load_n(&word->isPrivate, __ATOMIC_RELAXED) ^ FUTEX_PRIVATE_FLAG) & FUTEX_PRIVATE_FLAG;
  uint64_t data = __atomic_fetch_add(&word->data, kOneWaiter, __ATOMIC_RELAXED);
  for (;;) {
    if ((data & 0xFFFFFFFFu) == 0) {
      auto* count = reinterpret_cast<uint32_t*>(&word->data);  // the low half (little-endian)
      if (syscall(SYS_futex, count, FUTEX_WAIT | futexFlags, 0, nullptr, nullptr, 0) != 0) {
        const int code = errno;
        if (code == EFAULT) {
          // The object is gone from under the mapping: nothing is left to count the waiter in.
          CheckSize();
          throw ENamedObjectError(std::string("Cannot wait: ") + std::strerror(code), code);
        }
        if (code != EAGAIN && code != EINTR) {
          __atomic_fetch_sub(&word->data, kOneWaiter, __ATOMIC_RELAXED);
          throw ENamedObjectError(std::string("Cannot wait: ") + std::strerror(code), code);
        }
        // Interrupted, or the count changed before the wait began: look again, the size first
        // (an object that holds no semaphore any more is not touched).
        CheckSize();
      }
      data = __atomic_load_n(&word->data, __ATOMIC_RELAXED);
      continue;
    }
    // Takes one count and leaves the waiters.
    if (__atomic_compare_exchange_n(&word->data, &data, data - 1 - kOneWaiter, true, __ATOMIC_ACQUIRE,
                                    __ATOMIC_RELAXED))
      return;
  }
}

void TNamedSemaphore::Wait() {
  CheckSize();
  if (fMappedHere) {
    if (TryWait()) return;
    WaitOnCount();
    return;
  }
  while (sem_wait(fSemaphore) != 0) {
    if (errno != EINTR) throw ENamedObjectError(std::string("Cannot wait: ") + std::strerror(errno), errno);
  }
}

bool TNamedSemaphore::TryWait() {
  CheckSize();
  while (sem_trywait(fSemaphore) != 0) {
    if (errno == EAGAIN) return false;
    if (errno != EINTR) throw ENamedObjectError(std::string("Cannot wait: ") + std::strerror(errno), errno);
  }
  return true;
}

void TNamedSemaphore::Reset() {
  while (TryWait()) {
  }
}

void TNamedSemaphore::Close() noexcept {
  if (fSemaphore && fMappedHere) munmap(fSemaphore, sizeof(sem_t));
  else if (fSemaphore) sem_close(fSemaphore);
  if (fFd >= 0) close(fFd);
  fSemaphore = nullptr;
  fMappedHere = false;
  fFd = -1;
  fName.clear();
}

}  // namespace velmoran
