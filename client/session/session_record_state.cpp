// TSession: the requests of a record's state and locks, passed on to the communication
// session.
#include "client/session/session.h"

namespace velmoran {

RefPtr<IData> TSession::RecordGet(ITransaction* transaction, IDataClass* dataClass, const std::string& id) {
  // The third argument separates the two forms of the request: a bool here, a storage in
  // RecordRead below.
  return fOp->RecordRead(transaction, dataClass, false, id);
}

RefPtr<IData> TSession::RecordRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                   const std::string& id) {
  // The storage is passed as given; a null one is not replaced by a default.
  return fOp->RecordRead(transaction, dataClass, storage, id);
}

void TSession::RecordMarkAsRead(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                TDateTime accessDate) {
  // The transaction goes on unchanged, as in the other requests here: a null one stays null, with
  // no GivenOrAcquired to fill it.
  fOp->RecordMarkAsRead(transaction, dataClass, id, accessDate);
}

void TSession::RecordFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id) {
  fOp->RecordFinalize(transaction, dataClass, id);
}

void TSession::DocumentFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                const TStringArray& versionIDs) {
  fOp->DocumentFinalize(transaction, dataClass, id, versionIDs);
}

// The communication session's answer is returned as it is; false raises nothing here, so the
// caller has to look at it.
bool TSession::RecordsLock(IRecordLockInfos* lockInfos) { return fOp->RecordsLock(lockInfos); }

bool TSession::RecordsUnlock(bool force, IRecordLockInfos* lockInfos) { return fOp->RecordsUnlock(force, lockInfos); }

}  // namespace velmoran
