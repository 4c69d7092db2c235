/*
 * Moves bytes between callers and either memory or a file behind one interface. The helpers of
 * TStream are built on the virtual Read, Write, Seek and Size, so they work alike over both kinds
 * of storage. Each concrete stream keeps its own fPosition, and the file streams hand it to pread
 * and pwrite instead of using the descriptor's offset. TBufferedFileStream places one window of
 * the file between its callers and the Raw methods; pending bytes must reach the file before that
 * window moves.
 */
#include "platform/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace velmoran {

namespace {

// The base is a position or a size and so not negative, which means only a positive offset can
// overflow; that is tested by subtraction before the sum is formed. With size 10 and origin End,
// offset -4 gives 6 and offset -11 raises.
int64_t NewPosition(int64_t current, int64_t size, int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  switch (origin) {
    case TSeekOrigin::Beginning: base = 0; break;
    case TSeekOrigin::Current: base = current; break;
    case TSeekOrigin::End: base = size; break;
  }
  if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) || base + offset < 0)
    throw EStreamError("Invalid stream position");
  return base + offset;
}

std::string SystemReason(int err) { return std::strerror(err); }

}  // namespace

// ---- TStream -------------------------------------------------------------------------

int64_t TStream::Size() {
  // Finds the size by visiting the end, so the old position is saved first and restored last.
  const int64_t pos = Seek(0, TSeekOrigin::Current);
  const int64_t size = Seek(0, TSeekOrigin::End);
  Seek(pos, TSeekOrigin::Beginning);
  return size;
}

// Loops because Read may deliver less than asked. When the stream ends early, the bytes before the
// end are already stored and the position has moved past them.
void TStream::ReadBuffer(void* buffer, int64_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    const int64_t n = Read(p, count);
    if (n <= 0) throw EReadError("Stream read error");
    p += n;
    count -= n;
  }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    const int64_t n = Write(p, count);
    // A result of 0 counts as a failure, since repeating a write that makes no progress would
    // never end.
    if (n <= 0) throw EWriteError("Stream write error");
    p += n;
    count -= n;
  }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  const int64_t total = count;
  // The chunk bounds the memory used: a copy of 150000 bytes moves 65536, 65536 and then 18928.
  std::vector<uint8_t> chunk(static_cast<size_t>(std::min<int64_t>(count, 65536)));
  while (count > 0) {
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(chunk.size()));
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    count -= n;
  }
  return total;
}

std::string TStream::ReadRest() {
  std::string out;
  const int64_t rest = Size() - Position();
  if (rest <= 0) return out;
  out.resize(static_cast<size_t>(rest));
  // The string is cut afterwards to what really arrived, in case Read delivers less than the size
  // promised.
  const int64_t n = Read(out.data(), rest);
  out.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
  return out;
}

// ---- TMemoryStream -------------------------------------------------------------------

TMemoryStream::TMemoryStream(std::string_view bytes)
    : fData(reinterpret_cast<const uint8_t*>(bytes.data()),
            reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size()) {}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  const int64_t size = Size();
  // After a Seek the position may lie past the end; this test keeps size - fPosition positive
  // below.
  if (count <= 0 || fPosition >= size) return 0;
  const int64_t n = std::min(count, size - fPosition);
  std::memcpy(buffer, fData.data() + fPosition, static_cast<size_t>(n));
  fPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = fPosition + count;
  // Only the gap needs clearing, as the copy fills the rest. With 4 bytes held and the position at
  // 10, writing 3 bytes grows the block to 13, clears 4 to 9 and fills 10 to 12.
  if (end > Size()) Grow(end, fPosition);
  std::memcpy(fData.data() + fPosition, buffer, static_cast<size_t>(count));
  fPosition = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  fPosition = NewPosition(fPosition, Size(), offset, origin);
  return fPosition;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  if (size > Size())
    Grow(size, size);
  else
    fData.resize(static_cast<size_t>(size));
  if (fPosition > size) fPosition = size;
}

// The allocator of fData leaves new elements uninitialised, so the caller passes in clearUpTo the
// offset from which it fills the bytes itself.
void TMemoryStream::Grow(int64_t size, int64_t clearUpTo) {
  const int64_t old = Size();
  fData.resize(static_cast<size_t>(size));
  if (clearUpTo > old) std::memset(fData.data() + old, 0, static_cast<size_t>(std::min(clearUpTo, size) - old));
}

uint8_t* TMemoryStream::Claim(int64_t count) {
  if (count < 0) throw EStreamError("Invalid stream size");
  const int64_t end = fPosition + count;
  if (end > Size()) Grow(end, fPosition);
  // Taken only after Grow, which may move the block to other memory.
  uint8_t* room = fData.data() + fPosition;
  fPosition = end;
  return room;
}

// Replaces the whole content, wherever either stream stood before, and leaves this one at position
// 0.
void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t size = source.Size();
  SetSize(size);
  fPosition = 0;
  if (size > 0) source.ReadBuffer(fData.data(), size);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& target) {
  // Writes the whole block whatever fPosition is, starting at the target's current position.
  if (!fData.empty()) target.WriteBuffer(fData.data(), Size());
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---- TFileStream ---------------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fFileName(fileName) {
  const int noFollow = (mode & fmNoFollow) ? O_NOFOLLOW : 0;
  // fmCreate has several bits set, so all of them must match.
  if ((mode & fmCreate) == fmCreate) {
    // O_CREAT with O_EXCL already refuses a symbolic link as the final name, so noFollow is needed
    // only in the truncating branch.
    fHandle = (mode & fmExclusive)
                  ? ::open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)
                  : ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | noFollow, 0666);
    if (fHandle < 0)
      throw EFCreateError("Cannot create file \"" + fileName + "\". " + SystemReason(errno));
    return;
  }
  int flags = O_RDONLY;
  // The two low bits choose the access; a value of 3 falls to the default and opens for reading.
  switch (mode & 0x0003) {
    case fmOpenWrite: flags = O_WRONLY; break;
    case fmOpenReadWrite: flags = O_RDWR; break;
    default: flags = O_RDONLY; break;
  }
  fHandle = ::open(fileName.c_str(), flags | O_CLOEXEC | noFollow);
  if (fHandle < 0)
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemReason(errno));
  struct stat st {};
  // A failed fstat does not fail the open; fOpenedSize then stays -1.
  if (::fstat(fHandle, &st) != 0) return;
  // A directory can be opened for reading, so it is turned down here. The handle is closed by hand
  // because the destructor does not run when the constructor throws.
  if (S_ISDIR(st.st_mode)) {
    ::close(fHandle);
    fHandle = -1;
    throw EFOpenError("Cannot open file \"" + fileName + "\". " + SystemReason(EISDIR));
  }
  fOpenedSize = st.st_size;
}

TFileStream::~TFileStream() {
  if (fHandle >= 0) ::close(fHandle);
}

int64_t TFileStream::RawRead(int64_t at, void* buffer, int64_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fHandle, p + done, static_cast<size_t>(count - done), at + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Stream read error: " + SystemReason(errno));
    }
    // End of file: the caller learns of it through the short count.
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t TFileStream::RawWrite(int64_t at, const void* buffer, int64_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fHandle, p + done, static_cast<size_t>(count - done), at + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EWriteError("Stream write error: " + SystemReason(errno));
    }
    if (n == 0) throw EWriteError("Stream write error");
    done += n;
  }
  return done;
}

int64_t TFileStream::RawSize() {
  struct stat st {};
  if (::fstat(fHandle, &st) != 0) throw EStreamError("Cannot get the file size: " + SystemReason(errno));
  return st.st_size;
}

void TFileStream::RawSetSize(int64_t size) {
  if (size < 0) throw EStreamError("Invalid stream size");
  if (::ftruncate(fHandle, size) != 0)
    throw EStreamError("Cannot set the file size: " + SystemReason(errno));
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // When RawRead throws, the position has not changed yet.
  const int64_t n = RawRead(fPosition, buffer, count);
  fPosition += n;
  return n;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t n = RawWrite(fPosition, buffer, count);
  fPosition += n;
  return n;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Asking for the size costs a system call and matters only for End.
  fPosition = NewPosition(fPosition, origin == TSeekOrigin::End ? Size() : 0, offset, origin);
  return fPosition;
}

void TFileStream::SetSize(int64_t size) {
  RawSetSize(size);
  if (fPosition > size) fPosition = size;
}

int64_t TFileStream::Size() { return RawSize(); }

// ---- TBufferedFileStream ---------------------------------------------------------------

TBufferedFileStream::TBufferedFileStream(const std::string& fileName, uint16_t mode,
                                         int64_t bufferSize)
    : TFileStream(fileName, mode),
      fBuffer(static_cast<size_t>(std::max<int64_t>(bufferSize, 16))) {}

// Runs before the base destructor closes fHandle, so pending bytes can still be written.
TBufferedFileStream::~TBufferedFileStream() {
  try {
    FlushBuffer();
  } catch (...) {
    // Nothing can be reported from a destructor; callers that care flush first.
  }
}

// The pending range is reset only after the write succeeded; if RawWrite throws, the bytes stay
// pending for a later flush.
void TBufferedFileStream::FlushBuffer() {
  if (fDirtyHi > fDirtyLo) {
    RawWrite(fBufStart + fDirtyLo, fBuffer.data() + fDirtyLo, fDirtyHi - fDirtyLo);
    fDirtyLo = fDirtyHi = 0;
  }
}

// Flushes first because the pending range is relative to fBufStart and would name other file
// offsets once that changes.
void TBufferedFileStream::Rebase() {
  FlushBuffer();
  fBufStart = fPosition;
  fBufLen = 0;
}

// With a capacity of 32768 and 10000 buffered bytes ahead, a read of 40000 copies those 10000,
// then refills the buffer, because the remaining 30000 are below the capacity.
int64_t TBufferedFileStream::Read(void* buffer, int64_t count) {
  auto* p = static_cast<uint8_t*>(buffer);
  const int64_t capacity = static_cast<int64_t>(fBuffer.size());
  int64_t done = 0;
  while (done < count) {
    if (fPosition >= fBufStart && fPosition < fBufStart + fBufLen) {
      const int64_t off = fPosition - fBufStart;
      const int64_t n = std::min(count - done, fBufLen - off);
      std::memcpy(p + done, fBuffer.data() + off, static_cast<size_t>(n));
      done += n;
      fPosition += n;
      continue;
    }
    if (count - done >= capacity) {
      // The direct read bypasses the buffer, so pending bytes must be in the file for it to see
      // them.
      FlushBuffer();
      const int64_t n = RawRead(fPosition, p + done, count - done);
      done += n;
      fPosition += n;
      break;
    }
    Rebase();
    fBufLen = RawRead(fBufStart, fBuffer.data(), capacity);
    if (fBufLen == 0) break;
  }
  return done;
}

int64_t TBufferedFileStream::Write(const void* buffer, int64_t count) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  const int64_t capacity = static_cast<int64_t>(fBuffer.size());
  int64_t done = 0;
  while (done < count) {
    // A write may overlap the valid bytes or start right behind them, but not leave a gap, since
    // the bytes in between would be undefined.
    if (fPosition >= fBufStart && fPosition <= fBufStart + fBufLen &&
        fPosition < fBufStart + capacity) {
      const int64_t off = fPosition - fBufStart;
      const int64_t n = std::min(count - done, capacity - off);
      std::memcpy(fBuffer.data() + off, p + done, static_cast<size_t>(n));
      // One range covers both writes. Pending 0 to 10 joined with a write at 50 to 60 becomes 0 to
      // 60; the bytes between are valid, so writing them again changes nothing.
      if (fDirtyHi > fDirtyLo) {
        fDirtyLo = std::min(fDirtyLo, off);
        fDirtyHi = std::max(fDirtyHi, off + n);
      } else {
        fDirtyLo = off;
        fDirtyHi = off + n;
      }
      fBufLen = std::max(fBufLen, off + n);
      done += n;
      fPosition += n;
      continue;
    }
    if (count - done >= capacity) {
      // A large block goes straight to the file; the buffer no longer matches it.
      Rebase();
      const int64_t n = RawWrite(fPosition, p + done, count - done);
      done += n;
      fPosition += n;
      fBufStart = fPosition;
      break;
    }
    Rebase();
  }
  return done;
}

int64_t TBufferedFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  fPosition = NewPosition(fPosition, origin == TSeekOrigin::End ? Size() : 0, offset, origin);
  return fPosition;
}

int64_t TBufferedFileStream::Size() {
  const int64_t onDisk = RawSize();
  // Pending bytes can reach past the end on disk: with 100 bytes there and 30 valid bytes from
  // offset 90, the size is 120.
  return fBufLen > 0 ? std::max(onDisk, fBufStart + fBufLen) : onDisk;
}

void TBufferedFileStream::SetSize(int64_t size) {
  // Pending bytes go out before the size changes; flushed later, they could extend a file that was
  // just truncated.
  FlushBuffer();
  RawSetSize(size);
  fBufStart = 0;
  fBufLen = 0;
  if (fPosition > size) fPosition = size;
}

}  // namespace velmoran
