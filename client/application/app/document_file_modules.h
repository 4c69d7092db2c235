// The signing and converting modules of document files (TDocumentFileModules) over the
// session's signers and converters (client/application/app/signers.h). The program puts them
// into the record options of its sessions (programs/velmoran_command/session_creator.h), a
// test into those of the session it builds.
#pragma once

namespace velmoran {

struct TRecordSessionOptions;

// Fills the document file modules of the options. A record session that is not the
// program's (without the session's typed lists) has neither signers nor converters.
void AddDocumentFileModules(TRecordSessionOptions& options);

}  // namespace velmoran
