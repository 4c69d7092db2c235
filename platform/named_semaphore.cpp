#include "platform/named_semaphore.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <utility>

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
  sem_t* semaphore = sem_open(("/" + name).c_str(), 0);
  if (semaphore == SEM_FAILED) Raise("Cannot open the semaphore", name, errno);
  TNamedSemaphore result;
  result.fSemaphore = semaphore;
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
    : fSemaphore(std::exchange(other.fSemaphore, nullptr)) {}

TNamedSemaphore& TNamedSemaphore::operator=(TNamedSemaphore&& other) noexcept {
  if (this != &other) {
    Close();
    fSemaphore = std::exchange(other.fSemaphore, nullptr);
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
  if (fSemaphore) sem_close(fSemaphore);
  fSemaphore = nullptr;
}

}  // namespace velmoran
