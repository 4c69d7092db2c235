// What storage records need of the session besides its requests: the session's kept lists of
// storages, the storages of one data class, and the check of the logged user's right to manage
// storages. The storage requests themselves (read, save, delete, test, back up, attach, and
// the structure of a class's tables) are the communication session's, reached through the
// record session's op() (client/records/contracts/record_session.h).
#pragma once

#include "common/base/smart_pointer.h"

namespace velmoran {

class IData;
class IDataClass;
class ISession;
class TDataClassStorages;
class TSessionBase;

class IStorageSession {
public:
  virtual ~IStorageSession() = default;
  // The session's kept lists: all storages, and the attachments of every data class.
  virtual RefPtr<TDataClassStorages> GetStorages() = 0;
  virtual RefPtr<TDataClassStorages> GetDataClassStorages() = 0;
  // Raises the access-denied error when the logged user may not manage storages ("s").
  virtual void CheckStorageRight() = 0;
  // The attachments of one data class (its ID), or of every class for null.
  virtual RefPtr<IData> StoragesRead(IDataClass* dataClass) = 0;
};

// The session of a storage record or list as IStorageSession, and the communication session
// its requests go to (the record session's op()); each raises "Storages need a session that
// reaches the server" when the session has none.
IStorageSession& StorageSessionOf(TSessionBase* session);
ISession& StorageRequestsOf(TSessionBase* session);

}  // namespace velmoran
