// A file stream that holds the share mode it was opened with, as far as Linux can: with an
// advisory lock (flock) on the open file, which other opens through this class (in this
// process or another) respect and plain opens ignore.
//
//   share             lock taken
//   none              exclusive
//   others may read   shared when the file is opened for reading only, else exclusive
//   others may write  exclusive
//   others may read
//   and write         none
//
// An open whose lock cannot be had at once fails with EFOpenError "Cannot open file
// "<name>". The file is being used by another process."; the lock goes with the stream.
//
// Threads: as TFileStream.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stream.h"

namespace velmoran {

enum class TFileShare {
  kNone,
  kRead,
  kWrite,
  kReadWrite,
};

class TSharedFileStream : public TFileStream {
public:
  // mode as TFileStream's.
  TSharedFileStream(const std::string& fileName, uint16_t mode, TFileShare share);
};

}  // namespace velmoran
