// TClientSession: reading and writing records, and their remarks.
#include "communication/session_socket.h"

namespace velmoran {

RefPtr<IData> TClientSession::RecordRead(ITransaction*, IStorage*, const std::string&) { NotSupported("RecordRead"); }
RefPtr<IData> TClientSession::RecordRead(ITransaction*, IDataClass*, IStorage*, const std::string&) { NotSupported("RecordRead"); }
RefPtr<IData> TClientSession::RecordRead(ITransaction*, IDataClass*, bool, const std::string&) { NotSupported("RecordRead"); }
TDataArray TClientSession::RecordsRead(ITransaction*, IDataClass*, IStorage*, bool, ICondition*, ISorting*, int32_t, bool) { NotSupported("RecordsRead"); }
void TClientSession::RecordAdd(ITransaction*, IDataClass*, const std::string&, IParameters*, ILogAttributes*) { NotSupported("RecordAdd"); }
void TClientSession::RecordEdit(ITransaction*, IDataClass*, const std::string&, IParameters*, bool, ILogAttributes*) { NotSupported("RecordEdit"); }
void TClientSession::RecordDelete(ITransaction*, IDataClass*, const std::string&, bool, ILogAttributes*) { NotSupported("RecordDelete"); }
void TClientSession::RecordReplace(ITransaction*, IDataClass*, const std::string&, const std::string&, bool) { NotSupported("RecordReplace"); }
void TClientSession::RecordMarkAsRead(ITransaction*, IDataClass*, const std::string&, TDateTime) { NotSupported("RecordMarkAsRead"); }
void TClientSession::RecordFinalize(ITransaction*, IDataClass*, const std::string&) { NotSupported("RecordFinalize"); }
void TClientSession::RemarkAdd(ITransaction*, IDataClass*, const std::string&, TDateTime, const std::string&) { NotSupported("RemarkAdd"); }
void TClientSession::RemarkDelete(ITransaction*, IDataClass*, const std::string&, TDateTime) { NotSupported("RemarkDelete"); }
RefPtr<IData> TClientSession::RemarksRead(ITransaction*, IDataClass*, IStorage*, const std::string&) { NotSupported("RemarksRead"); }

}  // namespace velmoran
