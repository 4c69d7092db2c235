// TClientSession: locking and unlocking records, the server's lists of locked records and
// logged users.
#include "communication/session_socket.h"

#include "common/model/record_lock_info.h"
#include "common/model/user_statistics.h"
#include "communication/request_catalogue.h"

namespace velmoran {

namespace {

// Posts the caller's lock list; the list then holds the locks as the server reports them.
// A missing answer leaves the list as it was.
bool PostLocks(TSocketClientConnection& connection, TCatalogueOp op, const char* answer,
               std::initializer_list<Variant> values, IRecordLockInfos* lockInfos) {
  TCatalogueCall call(connection, op);
  call.Run(values);
  const bool done = call.Result(answer).AsBoolean();
  const bool reported = call.Has("locks");
  const std::string locks = reported ? call.Result("locks").AsString() : std::string();
  lockInfos->Clear();
  if (reported) lockInfos->FromString(locks);
  return done;
}

IRecordLockInfos* RequiredLocks(IRecordLockInfos* lockInfos, const char* operation) {
  if (!lockInfos) throw EArgumentException(std::string(operation) + ": the lock list is missing");
  return lockInfos;
}

}  // namespace

bool TClientSession::RecordsLock(IRecordLockInfos* lockInfos) {
  RequiredLocks(lockInfos, "RecordsLock");
  return PostLocks(*fSocketConnection, TCatalogueOp::RecordsLock, "locked", {ObjectParam(lockInfos)}, lockInfos);
}

bool TClientSession::RecordsUnlock(bool force, IRecordLockInfos* lockInfos) {
  RequiredLocks(lockInfos, "RecordsUnlock");
  return PostLocks(*fSocketConnection, TCatalogueOp::RecordsUnlock, "unlocked",
                   {Variant(force), ObjectParam(lockInfos)}, lockInfos);
}

RefPtr<IRecordLockInfos> TClientSession::GetLockedRecords() {
  RefPtr<TRecordLockInfos> locks(New<TRecordLockInfos>());
  TCatalogueCall call(*fSocketConnection, TCatalogueOp::GetLockedRecords);
  locks->FromString(call.Run({}).Result("lockedRecords").AsString());
  return RefPtr<IRecordLockInfos>(locks.get());
}

RefPtr<ILoggedUsers> TClientSession::GetLoggedUsers() {
  RefPtr<TLoggedUsers> users(New<TLoggedUsers>());
  TCatalogueCall call(*fSocketConnection, TCatalogueOp::GetLoggedUsers);
  users->FromString(call.Run({}).Result("loggedUsers").AsString());
  return RefPtr<ILoggedUsers>(users.get());
}

}  // namespace velmoran
