// A block of named shared memory: POSIX shared memory ("/<name>" in /dev/shm) mapped into
// the process, read and write.
//
// Open maps an existing block that another process made; it refuses a block that is not the
// effective user's own or is open to anyone else (platform/private_shared_object.h), and a
// block smaller than the size asked for (touching a mapping past the end of its object would
// kill the process with SIGBUS). An opened block keeps its descriptor: the maker may shrink
// the block at any time, so a user that must outlive that reads and writes it through the
// descriptor (ReadAt, WriteAt), which gives a short count instead of a fault, after checking
// CurrentSize. Create makes a new block of the size, mode 0600, filled with zeros; only its
// maker unlinks it (Unlink), and a block stays usable by everyone who mapped it until the
// last one unmaps it.
//
// A name is one component: not empty, at most kMaxSharedObjectName characters, no "/" and
// no NUL; the leading "/" of the POSIX name is added here.
//
// Failures raise ENamedObjectError with the errno of the failing call (Code()).
// Threads: an instance is used by one thread at a time; the memory itself is shared as is.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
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
  // The user that owns the block `name`; none when it cannot be told.
  static std::optional<uid_t> Owner(const std::string& name);

  TNamedSharedMemory() = default;
  TNamedSharedMemory(TNamedSharedMemory&& other) noexcept;
  TNamedSharedMemory& operator=(TNamedSharedMemory&& other) noexcept;
  TNamedSharedMemory(const TNamedSharedMemory&) = delete;
  TNamedSharedMemory& operator=(const TNamedSharedMemory&) = delete;
  ~TNamedSharedMemory() { Close(); }

  bool IsMapped() const noexcept { return fData != nullptr; }
  uint8_t* Data() const noexcept { return fData; }
  size_t Size() const noexcept { return fSize; }
  // The block's size now, read on the descriptor of an opened block; -1 when it cannot be
  // read or the block was not opened.
  int64_t CurrentSize() const noexcept;
  // Copies `size` bytes at `offset` of the block into `buffer` through the descriptor of an
  // opened block; false when the block no longer holds them all (or on a failure).
  bool ReadAt(size_t offset, void* buffer, size_t size) const noexcept;
  // Writes the bytes at `offset` through the descriptor of an opened block; false when the
  // block is smaller than their end now (nothing is written) or the write fails.
  bool WriteAt(size_t offset, const void* data, size_t size) const noexcept;
  // Unmaps the block and closes its descriptor (the name stays).
  void Close() noexcept;

private:
  uint8_t* fData = nullptr;
  size_t fSize = 0;
  int fDescriptor = -1;  // an opened block's; -1 for a made one
};

}  // namespace velmoran
