/*
 * Makes, opens and maps POSIX shared memory blocks and copies bytes to and from them. Open and
 * Create follow one path: check the name, get a descriptor, check or set the size, map, and only
 * then fill a TNamedSharedMemory, whose Close gives the resources back. An opened block keeps its
 * descriptor, and CurrentSize, ReadAt and WriteAt work on that; a created block closes it after
 * mapping, so for it they answer -1 or false. System errors pass through Raise, which needs errno
 * saved before any clean-up call.
 */
#include "platform/named_shared_memory.h"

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

std::string PosixName(const std::string& name) { return "/" + name; }

[[noreturn]] void Raise(const std::string& what, const std::string& name, int code) {
  throw ENamedObjectError(what + " \"" + name + "\": " + std::strerror(code), code);
}

void CheckName(const std::string& name) {
  if (!IsValidSharedObjectName(name)) Raise("Not a valid name of a shared object", name, EINVAL);
}

}  // namespace

bool IsValidSharedObjectName(const std::string& name) noexcept {
  return !name.empty() && name.size() <= kMaxSharedObjectName && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

TNamedSharedMemory TNamedSharedMemory::Open(const std::string& name, size_t size) {
  CheckName(name);
  const int fd = shm_open(PosixName(name).c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) Raise("Cannot open the shared memory", name, errno);
  // No object owns the descriptor yet, so each failing path from here on has to close it by hand.
  try {
    CheckPrivateSharedObject(fd, "shared memory", name);
  } catch (...) {
    close(fd);
    throw;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    // close may overwrite errno, so the code of the failed fstat is saved first.
    const int code = errno;
    close(fd);
    Raise("Cannot read the size of the shared memory", name, code);
  }
  // The sign is tested before the cast, which would turn a negative size into a huge one. Asked
  // for 4096 bytes, a block of 1024 is refused with EINVAL; one of 8192 passes and its first 4096
  // bytes are mapped.
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) < size) {
    close(fd);
    throw ENamedObjectError("The shared memory \"" + name + "\" holds " + std::to_string(info.st_size) +
                                " bytes, fewer than the " + std::to_string(size) + " it must have",
                            EINVAL);
  }
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    const int code = errno;
    close(fd);
    Raise("Cannot map the shared memory", name, code);
  }
  TNamedSharedMemory block;
  block.fData = static_cast<uint8_t*>(data);
  block.fSize = size;
  block.fDescriptor = fd;
  return block;
}

TNamedSharedMemory TNamedSharedMemory::Create(const std::string& name, size_t size) {
  CheckName(name);
  // O_EXCL makes an existing name fail here. The failing paths below may therefore unlink the
  // name: it is the one this call has just made.
  const int fd = shm_open(PosixName(name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) Raise("Cannot create the shared memory", name, errno);
  // The mode is the one asked for, whatever the umask.
  if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
    const int code = errno;
    close(fd);
    shm_unlink(PosixName(name).c_str());
    Raise("Cannot size the shared memory", name, code);
  }
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // Read before close can change it; it has a meaning only if mmap failed.
  const int code = errno;
  // The mapping holds the memory by itself, so it outlives the descriptor.
  close(fd);
  if (data == MAP_FAILED) {
    shm_unlink(PosixName(name).c_str());
    Raise("Cannot map the shared memory", name, code);
  }
  TNamedSharedMemory block;
  block.fData = static_cast<uint8_t*>(data);
  block.fSize = size;
  return block;
}

bool TNamedSharedMemory::Unlink(const std::string& name) noexcept {
  // An invalid name gives false without a system call.
  return IsValidSharedObjectName(name) && shm_unlink(PosixName(name).c_str()) == 0;
}

// The plain name is passed on: the block "/x" is the file "x" in /dev/shm, and SharedObjectOwner
// checks the name itself.
std::optional<uid_t> TNamedSharedMemory::Owner(const std::string& name) { return SharedObjectOwner(name); }

// The source is left with null, 0 and -1, so its destructor unmaps and closes nothing.
TNamedSharedMemory::TNamedSharedMemory(TNamedSharedMemory&& other) noexcept
    : fData(std::exchange(other.fData, nullptr)),
      fSize(std::exchange(other.fSize, 0)),
      fDescriptor(std::exchange(other.fDescriptor, -1)) {}

TNamedSharedMemory& TNamedSharedMemory::operator=(TNamedSharedMemory&& other) noexcept {
  // Without this test a self-move would unmap the block in Close and end up empty.
  if (this != &other) {
    Close();
    fData = std::exchange(other.fData, nullptr);
    fSize = std::exchange(other.fSize, 0);
    fDescriptor = std::exchange(other.fDescriptor, -1);
  }
  return *this;
}

int64_t TNamedSharedMemory::CurrentSize() const noexcept {
  struct stat info {};
  if (fDescriptor < 0 || fstat(fDescriptor, &info) != 0) return -1;
  return info.st_size;
}

bool TNamedSharedMemory::ReadAt(size_t offset, void* buffer, size_t size) const noexcept {
  if (fDescriptor < 0) return false;
  auto* at = static_cast<uint8_t*>(buffer);
  // pread may give fewer bytes than asked: if 60 of 100 arrive, the next round asks for 40 at an
  // offset 60 higher. On false, the buffer may already hold the first part.
  while (size > 0) {
    const ssize_t got = pread(fDescriptor, at, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;  // the block ends before the bytes do
    at += got;
    offset += static_cast<size_t>(got);
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool TNamedSharedMemory::WriteAt(size_t offset, const void* data, size_t size) const noexcept {
  // A write past the end would grow the maker's block again: a shrunk block gets nothing.
  const int64_t now = CurrentSize();
  // With a block of 100 bytes now, 8 bytes at offset 96 would end at 104, so nothing is written.
  if (now < 0 || static_cast<uint64_t>(now) < offset + size) return false;
  const auto* at = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t put = pwrite(fDescriptor, at, size, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += put;
    offset += static_cast<size_t>(put);
    size -= static_cast<size_t>(put);
  }
  return true;
}

void TNamedSharedMemory::Close() noexcept {
  // munmap needs the mapped size, so the fields are reset only afterwards. The reset also makes a
  // second Close do nothing.
  if (fData) munmap(fData, fSize);
  if (fDescriptor >= 0) close(fDescriptor);
  fData = nullptr;
  fSize = 0;
  fDescriptor = -1;
}

}  // namespace velmoran
