#include "platform/shared_file_stream.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace velmoran {

namespace {

// An existing file is emptied only once its lock is held: it is opened without emptying it.
uint16_t OpenMode(const std::string& fileName, uint16_t mode) {
  if (mode == fmCreate && access(fileName.c_str(), F_OK) == 0) return fmOpenReadWrite;
  return mode;
}

}  // namespace

TSharedFileStream::TSharedFileStream(const std::string& fileName, uint16_t mode, TFileShare share)
    : TFileStream(fileName, OpenMode(fileName, mode)) {
  const bool readOnly = mode != fmCreate && (mode & 0x3) == fmOpenRead;
  if (share != TFileShare::kReadWrite) {
    const int lock = share == TFileShare::kRead && readOnly ? LOCK_SH : LOCK_EX;
    int result;
    do {
      result = flock(fHandle, lock | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
      throw EFOpenError("Cannot open file \"" + fileName + "\". The file is being used by another process.");
  }
  if (mode == fmCreate) SetSize(0);
}

}  // namespace velmoran
