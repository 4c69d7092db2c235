// TClientSession: locking and unlocking records, the server's lists of locked records and
// logged users.
#include "communication/session_socket.h"

namespace velmoran {

bool TClientSession::RecordsLock(IRecordLockInfos*) { NotSupported("RecordsLock"); }
bool TClientSession::RecordsUnlock(bool, IRecordLockInfos*) { NotSupported("RecordsUnlock"); }
RefPtr<IRecordLockInfos> TClientSession::GetLockedRecords() { NotSupported("GetLockedRecords"); }
RefPtr<ILoggedUsers> TClientSession::GetLoggedUsers() { NotSupported("GetLoggedUsers"); }

}  // namespace velmoran
