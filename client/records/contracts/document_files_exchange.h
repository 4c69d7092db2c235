// How a record's document files are written to and read from a record folder when the
// record is exported or imported: the document layer provides the two operations and the
// session hands them to its records (TRecordSessionOptions). Without them an export writes no
// files and an import reads none.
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

}  // namespace velmoran
