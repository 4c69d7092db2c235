// Byte streams: the abstract TStream (position, size, read, write, seek, truncation through
// SetSize), the in-memory TMemoryStream, the unbuffered TFileStream and the buffered file
// stream TBufferedFileStream (32 KiB buffer by default) used to load and save files.
//
// Threads: a stream is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exception.h"
#include "platform/object.h"

namespace velmoran {

VELMORAN_EXCEPTION_CLASS(EStreamError, EInOutError);
VELMORAN_EXCEPTION_CLASS(EFileStreamError, EStreamError);
VELMORAN_EXCEPTION_CLASS(EFCreateError, EFileStreamError);  // "Cannot create file ..."
VELMORAN_EXCEPTION_CLASS(EFOpenError, EFileStreamError);    // "Cannot open file ..."
VELMORAN_EXCEPTION_CLASS(EReadError, EStreamError);         // "Stream read error"
VELMORAN_EXCEPTION_CLASS(EWriteError, EStreamError);        // "Stream write error"

enum class TSeekOrigin { Beginning, Current, End };

class TStream : public TObject {
public:
  ~TStream() override = default;

  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new position. Seeking beyond the end is allowed (a
  // later write fills the gap with zeros); a negative result raises EStreamError.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  // Sets the size; a smaller size truncates and moves the position back to the new end
  // when it lay beyond it.
  virtual void SetSize(int64_t size) = 0;
  virtual int64_t Size();

  int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::Beginning); }

  // Read exactly count bytes or raise EReadError "Stream read error".
  void ReadBuffer(void* buffer, int64_t count);
  // Write exactly count bytes or raise EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, int64_t count);
  void WriteBuffer(std::string_view bytes) { WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size())); }

  // Copies count bytes from source's current position; count 0 copies the whole source
  // from its beginning. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);

  // The bytes from the current position to the end.
  std::string ReadRest();
};

// A growable block of memory.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string_view bytes);

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  int64_t Size() override { return static_cast<int64_t>(fData.size()); }

  void Clear() { fData.clear(); fPosition = 0; }
  // Room for count bytes at the position, for a writer that fills them in place: the
  // stream grows as needed (a gap before the position reads as zeros), the position moves
  // past the room, and the result is where the bytes go. Until the caller has written them,
  // bytes of the room beyond the former end are unspecified.
  uint8_t* Claim(int64_t count);
  // The stream's memory; valid until the next write or resize.
  uint8_t* Memory() noexcept { return fData.data(); }
  const uint8_t* Memory() const noexcept { return fData.data(); }
  std::string_view View() const noexcept {
    return {reinterpret_cast<const char*>(fData.data()), fData.size()};
  }
  std::string ToString() const { return std::string(View()); }

  void LoadFromStream(TStream& source);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& target);
  void SaveToFile(const std::string& fileName);

private:
  // Grown without clearing: every path that grows the block writes or clears the new bytes.
  template <class T>
  struct TUnclearedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
      using other = TUnclearedAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;  // placed in the storage the container owns
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);  // placed in the storage the container owns
    }
  };
  // Grows the block to size bytes; the new bytes before clearUpTo become zeros.
  void Grow(int64_t size, int64_t clearUpTo);

  std::vector<uint8_t, TUnclearedAllocator<uint8_t>> fData;
  int64_t fPosition = 0;
};

// File open modes. fmCreate creates the file or empties an existing one. The share modes of
// other systems do not exist here: files are always opened shared.
// Flags added to a mode:
//   fmExclusive  with fmCreate: the file must not exist yet (not even as a link, which is
//                never followed) and is created readable and writable by its owner only
//                (0600); meant for temporary files and files named by outside data.
//   fmNoFollow   a final symbolic link is not followed: opening one fails.
enum TFileMode : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmExclusive = 0x0004,
  fmNoFollow = 0x0008,
  fmCreate = 0xFF00,
};

// A file read and written directly by position (pread/pwrite).
class TFileStream : public TStream {
public:
  // Raises EFCreateError "Cannot create file \"<name>\". <reason>" or EFOpenError
  // "Cannot open file \"<name>\". <reason>".
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  int64_t Size() override;

  const std::string& FileName() const noexcept { return fFileName; }
  // The size the file had when it was opened for reading or writing (looked at once by the
  // open itself); -1 for a file that was created. Size() asks again.
  int64_t OpenedSize() const noexcept { return fOpenedSize; }

protected:
  int64_t RawRead(int64_t at, void* buffer, int64_t count);
  int64_t RawWrite(int64_t at, const void* buffer, int64_t count);
  int64_t RawSize();
  void RawSetSize(int64_t size);

  int fHandle = -1;
  int64_t fPosition = 0;
  int64_t fOpenedSize = -1;
  std::string fFileName;
};

// A file stream with one buffer (32768 bytes by default) through which small reads and
// writes go. Written data reaches the file when the buffer moves, on FlushBuffer, SetSize
// and destruction (where a failure can no longer be reported: call FlushBuffer first when
// the outcome matters).
class TBufferedFileStream : public TFileStream {
public:
  static constexpr int64_t DefaultBufferSize = 32768;

  TBufferedFileStream(const std::string& fileName, uint16_t mode,
                      int64_t bufferSize = DefaultBufferSize);
  ~TBufferedFileStream() override;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;
  int64_t Size() override;

  // Writes pending bytes to the file; raises EWriteError when that fails.
  void FlushBuffer();

private:
  // Makes the buffer start at the current position (after writing what is pending).
  void Rebase();

  std::vector<uint8_t> fBuffer;  // capacity = buffer size
  int64_t fBufStart = 0;         // file offset of fBuffer[0]
  int64_t fBufLen = 0;           // valid bytes in the buffer
  int64_t fDirtyLo = 0;          // pending range [fDirtyLo, fDirtyHi) relative to fBufStart
  int64_t fDirtyHi = 0;
};

}  // namespace velmoran
