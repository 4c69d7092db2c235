// How the files of a version are made the document's current ones and the document saved
// with them: the document layer provides it (client/documents/document_record_options.h), the
// session hands it to its records (TRecordSessionOptions). It gets the document, its current
// files and the version's files, both opened.
#pragma once

#include <functional>

namespace velmoran {

class TDataRecord;
class IDocumentFiles;

using TVersionRevertHandler =
    std::function<void(TDataRecord& document, IDocumentFiles* current, IDocumentFiles* version)>;

}  // namespace velmoran
