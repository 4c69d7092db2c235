// The path helpers of document files: the parts of a NAME, and what the local copy is.
#include <sys/stat.h>

#include "client/documents/document_file.h"
#include "client/documents/local_copy.h"
#include "common/services/cache_folders.h"

namespace velmoran {

// An empty first part adds no separator, so a top-level name stays relative.
std::string TDocumentFile::PathCombine(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (a.back() == '/') return a + b;
  return a + PathSeparator + b;
}

std::string TDocumentFile::PathFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "a/b/c.txt" gives "a/b". A name without a slash gives an empty string, which
// BuildFolderStructure takes as top level.
std::string TDocumentFile::PathFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Empty parts are kept: "a//b/" gives "a", "", "b" and "". Only an empty path gives no parts.
std::vector<std::string> TDocumentFile::PathSplit(const std::string& path) {
  std::vector<std::string> parts;
  if (path.empty()) return parts;
  size_t start = 0;
  for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', start)) {
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  parts.push_back(path.substr(start));
  return parts;
}

bool TDocumentFile::PathIsFolder() {
  struct stat st {};
  // lstat does not follow symbolic links, so a link to a folder does not count as one.
  return lstat(Path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TDateTime TDocumentFile::PathLastWriteTime() {
  TDateTime utc = 0;
  const std::string path = Path();
  // Zero means that there is no local copy or that its time could not be read.
  if (!LocalCopyExists(path) || !LastWriteTimeUTC(path, utc)) return 0;
  return utc;
}

void TDocumentFile::SetPathCreationTime(TDateTime) {}

}  // namespace velmoran
