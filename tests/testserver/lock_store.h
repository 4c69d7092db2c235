// The test server's record locks and record state:
//  - "/record/lock" ("locks": entries with "cls", "id" and "user") locks every entry's
//    record for the connection's user, or none: an entry is refused with the status
//    "finalized" (STATUS bit 8 of the stored record), "checked-out" (STATUS bit 1; the
//    holder is WVERC), "locked" (a lock that another user took, or one that Hold put
//    there) or the status that Hold gave. The answer: "locked" and "locks", the entries
//    with "status" (empty for a granted one), "user" and "lockDate" of the refusals. A
//    lock that the same user took already is granted again.
//  - "/record/unlock" ("force", "locks") drops the locks the user took on the entries (with
//    "force" every lock on them) and answers "unlocked" true.
//  - "/record/markread" ("CLS", "ID", "ACSDAT") stores ACSDAT in the record.
//  - "/record/finalize" ("CLS", "ID") sets STATUS bit 8 of the record.
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "testserver/store.h"

namespace velmoran::testserver {

// A lock that a test puts on a record: held by `user` since `lockDate` (ISO 8601), refused
// with `status`.
struct HeldLock {
  std::string user;
  std::string status = "locked";
  std::string lockDate = "2026-06-01T09:30:00.000Z";
  bool taken = false;  // taken by a lock request (not put there by a test)
};

class LockStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;

  void Hold(const std::string& cls, const std::string& id, HeldLock lock) { fHeld[{cls, id}] = std::move(lock); }
  // Whether a lock is held on the record.
  bool IsHeld(const std::string& cls, const std::string& id) const { return fHeld.count({cls, id}) > 0; }

private:
  StoreAnswer Lock(const RequestRecord& request, const StoreContext& context);
  StoreAnswer Unlock(const RequestRecord& request, const StoreContext& context);

  std::map<std::pair<std::string, std::string>, HeldLock> fHeld;  // by class and record ID
};

}  // namespace velmoran::testserver
