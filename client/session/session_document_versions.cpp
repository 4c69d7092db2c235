// TSession: the check-in, check-out and version requests of documents, passed on to the
// communication session.
#include "client/session/session.h"

namespace velmoran {

// Passes each document version request straight to fOp, with the arguments in the order they came,
// and hands back what fOp answers. Nothing is checked, cached or caught here: fOp must be set
// before the first call, and an exception it raises reaches the caller.
RefPtr<IData> TSession::DocumentCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                         const std::string& versionID, const std::string& workingVersionID,
                                         const std::string& displayLabel) {
  return fOp->DocumentCheckOut(transaction, dataClass, id, versionID, workingVersionID, displayLabel);
}

// The version numbers get no range check at this level; zero or negative values reach fOp as
// given.
void TSession::DocumentCheckIn(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                               const std::string& workingVersionID, int32_t majorVersion, int32_t minorVersion,
                               const std::string& versionComment) {
  fOp->DocumentCheckIn(transaction, dataClass, id, workingVersionID, majorVersion, minorVersion, versionComment);
}

void TSession::DocumentUndoCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                    const std::string& workingVersionID) {
  fOp->DocumentUndoCheckOut(transaction, dataClass, id, workingVersionID);
}

// An empty versionIDs is still sent on, not treated as nothing to do.
void TSession::DocumentPack(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            const TStringArray& versionIDs) {
  fOp->DocumentPack(transaction, dataClass, id, versionIDs);
}

// The storage is only lent for the call; this method keeps no reference to it.
TDataArray TSession::DocumentVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                          const std::string& id) {
  return fOp->DocumentVersionsRead(transaction, dataClass, storage, id);
}

}  // namespace velmoran
