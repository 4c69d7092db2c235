/*
 * Makes a document file bound to the session alone, with its other links null.
 */
#include "client/documents/new_file.h"

namespace velmoran {

TDocumentFile* NewFile(TSessionLoginState& session) { return New<TDocumentFile>(&session, nullptr, nullptr, nullptr); }

}  // namespace velmoran
