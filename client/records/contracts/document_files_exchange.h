// How a record's document files are written to and read from a record folder when the
// record is exported or imported: the document layer installs the two operations for the
// process (at start-up, or a test its doubles). Until it does, an export writes no files and
// an import reads none.
#pragma once

#include <functional>
#include <string>

namespace velmoran {

class IDocumentFiles;

struct TDocumentFilesExchange {
  // Writes the files of the list into the folder ("files.json" and the files).
  std::function<void(IDocumentFiles& files, const std::string& directory)> Export;
  // Reads the files of the folder into the list.
  std::function<void(IDocumentFiles& files, const std::string& directory)> Import;
};

void SetDocumentFilesExchange(TDocumentFilesExchange exchange);
const TDocumentFilesExchange& DocumentFilesExchange();

}  // namespace velmoran
