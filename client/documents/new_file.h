// NewFile: a new stand-alone document file of the session, in no list and of no document (the
// session's NewFile; scripts make one with `new DocumentFile()`). Members that need a
// document raise on it.
#pragma once

#include "client/documents/document_file.h"

namespace velmoran {

class TSessionLoginState;

// Made like New<T>: nobody holds a reference yet. A free function of this layer taking the
// session, not a session member: the session lies in a lower layer than TDocumentFile.
TDocumentFile* NewFile(TSessionLoginState& session);

}  // namespace velmoran
