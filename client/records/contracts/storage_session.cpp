/*
 * Finds the interfaces storage code needs behind a plain session pointer, with one shared error
 * for failure.
 */
#include "client/records/contracts/storage_session.h"

#include "client/records/contracts/record_session.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

[[noreturn]] void NoServer() { throw Exception("Storages need a session that reaches the server"); }

}  // namespace

IStorageSession& StorageSessionOf(TSessionBase* session) {
  // A cross-cast between unrelated bases; a null session also yields null.
  auto* storages = dynamic_cast<IStorageSession*>(session);
  if (!storages) NoServer();
  return *storages;
}

ISession& StorageRequestsOf(TSessionBase* session) {
  auto* records = dynamic_cast<TRecordSession*>(session);
  // A session of another type and a null op() both end in NoServer.
  ISession* requests = records ? records->op() : nullptr;
  if (!requests) NoServer();
  return *requests;
}

}  // namespace velmoran
