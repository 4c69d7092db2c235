#include "programs/velmoran_command/result_files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/exception.h"
#include "platform/utf_codec.h"

namespace velmoran {

namespace {

// Writes the file and then removes the other; the other is left alone when both paths are
// the same (a result path that already ends in ".error"). The file written is a regular file
// (a link of the user's is written through, platform/atomic_file.h); the other is removed
// only when it is a regular file or a link, and a link is removed itself, never what it
// leads to. Anything else there was refused before the run (CheckResultPath) and stays.
void WriteReplacing(const std::string& fileName, const std::string& text, const std::string& other) {
  WriteRegularFileAtomically(fileName, std::string(kUtf8Bom) + text, 0666);
  if (other == fileName) return;
  struct stat named {};
  if (::lstat(other.c_str(), &named) != 0) {
    if (errno == ENOENT) return;
  } else if (!S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode)) {
    return;
  }
  if (::unlink(other.c_str()) != 0 && errno != ENOENT)
    throw EInOutError("Cannot remove file \"" + other + "\". " + std::strerror(errno));
}

}  // namespace

std::string ErrorFilePath(const std::string& resultFile) {
  const size_t slash = resultFile.rfind('/');
  const size_t dot = resultFile.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? resultFile.substr(0, dot) : resultFile) + ".error";
}

void WriteResultFile(const std::string& resultFile, const std::string& text) {
  WriteReplacing(resultFile, text, ErrorFilePath(resultFile));
}

void WriteErrorFile(const std::string& resultFile, const std::string& text) {
  WriteReplacing(ErrorFilePath(resultFile), text, resultFile);
}

}  // namespace velmoran
