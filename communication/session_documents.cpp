// TClientSession: documents, their versions and check-in and check-out, and their files.
#include "communication/session_socket.h"

namespace velmoran {

void TClientSession::DocumentAdd(ITransaction*, IDataClass*, const std::string&, IParameters*, IFileTransfer*, bool, ILogAttributes*) { NotSupported("DocumentAdd"); }
void TClientSession::DocumentEdit(ITransaction*, IDataClass*, const std::string&, const std::string&, IParameters*, IFileTransfer*, bool, bool, ILogAttributes*) { NotSupported("DocumentEdit"); }
void TClientSession::DocumentDelete(ITransaction*, IDataClass*, const std::string&, bool, ILogAttributes*) { NotSupported("DocumentDelete"); }
void TClientSession::DocumentCheckIn(ITransaction*, IDataClass*, const std::string&, const std::string&, int32_t, int32_t, const std::string&) { NotSupported("DocumentCheckIn"); }
RefPtr<IData> TClientSession::DocumentCheckOut(ITransaction*, IDataClass*, const std::string&, const std::string&, const std::string&, const std::string&) { NotSupported("DocumentCheckOut"); }
void TClientSession::DocumentUndoCheckOut(ITransaction*, IDataClass*, const std::string&, const std::string&) { NotSupported("DocumentUndoCheckOut"); }
void TClientSession::DocumentFinalize(ITransaction*, IDataClass*, const std::string&, const TStringArray&) { NotSupported("DocumentFinalize"); }
void TClientSession::DocumentPack(ITransaction*, IDataClass*, const std::string&, const TStringArray&) { NotSupported("DocumentPack"); }
TDataArray TClientSession::DocumentVersionsRead(ITransaction*, IDataClass*, IStorage*, const std::string&) { NotSupported("DocumentVersionsRead"); }
RefPtr<IData> TClientSession::FilesRead(ITransaction*, IDataClass*, IStorage*, const std::string&) { NotSupported("FilesRead"); }
RefPtr<IData> TClientSession::FileVersionsRead(ITransaction*, IDataClass*, IStorage*, const std::string&) { NotSupported("FileVersionsRead"); }
void TClientSession::FileRetrieve(ITransaction*, IDataClass*, IStorage*, const std::string&, std::string&, bool, std::string&, bool, TDocumentFileFlags&) { NotSupported("FileRetrieve"); }

}  // namespace velmoran
