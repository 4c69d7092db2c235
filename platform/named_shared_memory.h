// A block of named shared memory: POSIX shared memory ("/<name>" in /dev/shm) mapped into
// the process, read and write.
//
// Open maps an existing block that another process made; it refuses a block smaller than
// the size asked for (touching a mapping past the end of its object would kill the process
// with SIGBUS). Create makes a new block of the size, mode 0600, filled with zeros; only its
// maker unlinks it (Unlink), and a block stays usable by everyone who mapped it until the
// last one unmaps it.
//
// A name is one component: not empty, at most kMaxSharedObjectName characters, no "/" and
// no NUL; the leading "/" of the POSIX name is added here.
//
// Failures raise ENamedObjectError with the errno of the failing call (Code()).
// Threads: an instance is used by one thread at a time; the memory itself is shared as is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/exception.h"

namespace velmoran {

class ENamedObjectError : public Exception {
public:
  ENamedObjectError(std::string message, int code) : Exception(std::move(message)), fCode(code) {}
  const char* ClassName() const noexcept override { return "ENamedObjectError"; }
  int Code() const noexcept { return fCode; }

private:
  int fCode;
};

// The longest name of a shared block or semaphore (the system prefixes semaphore names with
// "sem." and keeps both below NAME_MAX).
inline constexpr size_t kMaxSharedObjectName = 200;

// Whether the name is one a shared block or semaphore may have (see above).
bool IsValidSharedObjectName(const std::string& name) noexcept;

class TNamedSharedMemory {
public:
  // Maps the existing block `name` of at least `size` bytes.
  static TNamedSharedMemory Open(const std::string& name, size_t size);
  // Makes the block `name` of `size` zero bytes (it must not exist yet) and maps it.
  static TNamedSharedMemory Create(const std::string& name, size_t size);
  // Removes the name; false when there was none. Mappings stay valid.
  static bool Unlink(const std::string& name) noexcept;

  TNamedSharedMemory() = default;
  TNamedSharedMemory(TNamedSharedMemory&& other) noexcept;
  TNamedSharedMemory& operator=(TNamedSharedMemory&& other) noexcept;
  TNamedSharedMemory(const TNamedSharedMemory&) = delete;
  TNamedSharedMemory& operator=(const TNamedSharedMemory&) = delete;
  ~TNamedSharedMemory() { Close(); }

  bool IsMapped() const noexcept { return fData != nullptr; }
  uint8_t* Data() const noexcept { return fData; }
  size_t Size() const noexcept { return fSize; }
  // Unmaps the block (the name stays).
  void Close() noexcept;

private:
  uint8_t* fData = nullptr;
  size_t fSize = 0;
};

}  // namespace velmoran
