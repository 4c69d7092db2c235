#include "platform/named_semaphore.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

TNamedSemaphore TNamedSemaphore::Open(const std::string& name) {
  CheckName(name);
  // What sem_open does, with the descriptor checked before the mapping is made.
  const int fd = shm_open(("/sem." + name).c_str(), O_RDWR | O_CLOEXEC, 0);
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
  close(fd);
  TNamedSemaphore result;
  result.fSemaphore = static_cast<sem_t*>(data);
  result.fMappedHere = true;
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

bool TNamedSemaphore::Unlink(const std::string& name) noexcept {
  return IsValidSharedObjectName(name) && sem_unlink(("/" + name).c_str()) == 0;
}

TNamedSemaphore::TNamedSemaphore(TNamedSemaphore&& other) noexcept
    : fSemaphore(std::exchange(other.fSemaphore, nullptr)), fMappedHere(std::exchange(other.fMappedHere, false)) {}

TNamedSemaphore& TNamedSemaphore::operator=(TNamedSemaphore&& other) noexcept {
  if (this != &other) {
    Close();
    fSemaphore = std::exchange(other.fSemaphore, nullptr);
    fMappedHere = std::exchange(other.fMappedHere, false);
  }
  return *this;
}

void TNamedSemaphore::Signal() {
  if (!fSemaphore) throw ENamedObjectError("The semaphore is not open", EBADF);
  if (sem_post(fSemaphore) != 0) throw ENamedObjectError(std::string("Cannot signal: ") + std::strerror(errno), errno);
}

void TNamedSemaphore::Wait() {
  if (!fSemaphore) throw ENamedObjectError("The semaphore is not open", EBADF);
  while (sem_wait(fSemaphore) != 0) {
    if (errno != EINTR) throw ENamedObjectError(std::string("Cannot wait: ") + std::strerror(errno), errno);
  }
}

bool TNamedSemaphore::TryWait() {
  if (!fSemaphore) throw ENamedObjectError("The semaphore is not open", EBADF);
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
  fSemaphore = nullptr;
  fMappedHere = false;
}

}  // namespace velmoran
