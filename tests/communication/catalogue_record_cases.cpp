// Catalogue rows: records and record locks.
#include "common/model/attributes.h"
#include "common/model/condition.h"
#include "common/model/data.h"
#include "common/model/parameters.h"
#include "common/model/record_lock_info.h"
#include "common/model/sorting.h"
#include "communication/catalogue_cases.h"
#include "communication/served_session.h"
#include "support/fake_data_class.h"

namespace velmoran::test {

namespace {

using enum TCatalogueOp;
using testserver::TestServer;

// The answer table of the read rows: one record with ID R1, so a case that counts its records
// expects "1".
std::string Row() { return DataFrame({"ID"}, {"R1"}); }
// Hands out a new object on each call. Cases pass .get() of the temporary straight into a session
// call, which works because a temporary lives until the end of the full expression; storing that
// raw pointer for a later statement would leave it dangling.
RefPtr<IDataClass> Orders() { return RefPtr<IDataClass>(New<TFakeDataClass>("ORDERS")); }
RefPtr<IStorage> Main() { return RefPtr<IStorage>(New<TTestStorage>("MAIN")); }
// One field, NAME="a", sent as "fields" by both the add and the edit row.
RefPtr<TParameters> Fields() {
  RefPtr<TParameters> p(New<TParameters>());
  p->Add("NAME", Variant("a"));
  return p;
}
RefPtr<TLogAttributes> ChangeLog() {
  RefPtr<TLogAttributes> log(New<TLogAttributes>());
  log->Add("NAME", Variant("a"));
  return log;
}
std::string Count(const RefPtr<IData>& data) { return std::to_string(data->GetRecordsCount()); }
// The outcome of calls whose lambda has no value to report. It shows only that the call came back
// without throwing; what was sent is described by the row's path and parameters.
std::string Done() { return "done"; }

// A lock list with one lock on R1, watched for the missing-result check.
RefPtr<TRecordLockInfos> WatchedLocks(TCatalogueEnv& e) {
  RefPtr<TRecordLockInfos> locks(New<TRecordLockInfos>());
  // R1 is the state before the call. The lock answer names R2 instead, so the outcome tells an
  // updated list from an untouched one.
  locks->Add()->SetID("R1");
  // The lambda copies the RefPtr, so the list stays alive after the case has returned, and the
  // watcher reads its content at the time it is asked, not a snapshot from here.
  e.Watch([locks] { return locks->ToString(); });
  return locks;
}

const char* kLocks = R"([{"ID":"R2"}])";

}  // namespace

// Each row puts a client call next to the path, number and parameters that belong to it, the
// answer it is given and the text its lambda must return. The number is 42 in the rows whose call
// passes e.transaction and 0 in the two lock rows, which pass no transaction.
std::vector<TCatalogueCase> RecordCases() {
  // Spelled-out parameter values are JSON text: strings keep their quotes (ID="R1"), while numbers
  // and booleans stand bare (maxRecordsCount=5). <object> and <any> name a parameter without
  // pinning its value.
  return {
      {RecordReadFromStorage, "read from a storage",
       [](TCatalogueEnv& e) { return Count(e.session.RecordRead(e.transaction, Main().get(), "R1")); }, "/record/get",
       42, {"storage=\"MAIN\"", "ID=\"R1\""}, {}, "", {Row()}, "1"},
      {RecordReadOfClass, "read of a class in a storage",
       [](TCatalogueEnv& e) { return Count(e.session.RecordRead(e.transaction, Orders().get(), Main().get(), "R1")); },
       "/record/get", 42, {"CLS=\"ORDERS\"", "storage=\"MAIN\"", "ID=\"R1\""}, {}, "", {Row()}, "1"},
      {RecordReadSearchArchive, "read searching the archive",
       [](TCatalogueEnv& e) { return Count(e.session.RecordRead(e.transaction, Orders().get(), true, "R1")); },
       "/record/get", 42, {"CLS=\"ORDERS\"", "includeArchive=true", "ID=\"R1\""}, {}, "", {Row()}, "1"},
      {RecordsRead, "records read with everything",
       [](TCatalogueEnv& e) {
         RefPtr<TCondition> condition(New<TCondition>());
         // Just a field name is set, because the row lists the condition as <object> and does not
         // compare its content.
         condition->Add()->SetFieldName("NAME");
         RefPtr<TSorting> sorting(New<TSorting>());
         sorting->Add("NAME", "asc");
         std::string counts;
         // Each table adds its own count, so the answer of Row(), an empty text and Row() gives
         // "1", "0", "1" and thus "101". An empty table that was dropped instead of kept in its
         // place would give "11".
         for (const auto& data : e.session.RecordsRead(e.transaction, Orders().get(), Main().get(), false,
                                                       condition.get(), sorting.get(), 5, true))
           counts += Count(data);
         return counts;
       },
       "/record/read", 42,
       {"CLS=\"ORDERS\"", "storage=\"MAIN\"", "includeArchive=false", "maxRecordsCount=5", "condition=<object>",
        "sort=<object>", "security=true"},
       {}, "", {Row(), "", Row()}, "101"},
      {RecordAdd, "add with a change log",
       [](TCatalogueEnv& e) {
         // Both lists are sent: Fields() as "fields" and ChangeLog() as "changedFields".
         e.session.RecordAdd(e.transaction, Orders().get(), "R1", Fields().get(), ChangeLog().get());
         return Done();
       },
       "/record/add", 42, {"CLS=\"ORDERS\"", "ID=\"R1\"", "fields=<object>", "changedFields=<object>"}, {}, "", {},
       "done"},
      {RecordEdit, "edit without a change log",
       [](TCatalogueEnv& e) {
         // The null change log means that "changedFields" is absent from the row's parameters,
         // unlike in the add row. The true before it is sent as "unlock".
         e.session.RecordEdit(e.transaction, Orders().get(), "R1", Fields().get(), true, nullptr);
         return Done();
       },
       "/record/edit", 42, {"CLS=\"ORDERS\"", "ID=\"R1\"", "unlock=true", "fields=<object>"}, {}, "", {}, "done"},
      {RecordDelete, "delete with a change log",
       [](TCatalogueEnv& e) {
         e.session.RecordDelete(e.transaction, Orders().get(), "R1", false, ChangeLog().get());
         return Done();
       },
       "/record/delete", 42, {"CLS=\"ORDERS\"", "ID=\"R1\"", "unlock=false", "changedFields=<object>"}, {}, "", {},
       "done"},
      {RecordReplace, "replace",
       [](TCatalogueEnv& e) {
         // The two IDs have the same type, so swapping them would still compile. The first is sent
         // as ID and the second as NEW_ID, and different values make the order visible.
         e.session.RecordReplace(e.transaction, Orders().get(), "R1", "R2", true);
         return Done();
       },
       "/record/replace", 42, {"CLS=\"ORDERS\"", "ID=\"R1\"", "NEW_ID=\"R2\"", "takeoverDetails=true"}, {}, "", {},
       "done"},
      {RecordMarkAsRead, "mark as read at a dated time",
       [](TCatalogueEnv& e) {
         // The time is sent as ACSDAT. The row lists it as <any>, so the text form of 0.5 is not
         // fixed here.
         e.session.RecordMarkAsRead(e.transaction, Orders().get(), "R1", 0.5);
         return Done();
       },
       "/record/markread", 42, {"CLS=\"ORDERS\"", "ID=\"R1\"", "ACSDAT=<any>"}, {}, "", {}, "done"},
      {RecordFinalize, "finalize",
       [](TCatalogueEnv& e) {
         e.session.RecordFinalize(e.transaction, Orders().get(), "R1");
         return Done();
       },
       "/record/finalize", 42, {"CLS=\"ORDERS\"", "ID=\"R1\""}, {}, "", {}, "done"},
      {RecordsLock, "lock",
       [](TCatalogueEnv& e) {
         RefPtr<TRecordLockInfos> locks = WatchedLocks(e);
         // The list goes in as the request's "locks" and is also where the answer's locks end up,
         // so it must be read after this call.
         const bool locked = e.session.RecordsLock(locks.get());
         // "true R2" needs both parts of the answer: the flag from "locked" and the lock from
         // "locks". With the list left alone the text would end in R1.
         return std::string(locked ? "true " : "false ") + locks->Get(0)->GetID();
       },
       "/record/lock", 0, {"locks=<object>"}, {},
       TestServer::Result("locked", "true") + "," + TestServer::Result("locks", TestServer::Quote(kLocks)), {},
       "true R2", "locked", TestServer::Result("locks", TestServer::Quote(kLocks))},
      {RecordsUnlock, "unlock by force",
       [](TCatalogueEnv& e) {
         RefPtr<TRecordLockInfos> locks = WatchedLocks(e);
         // The list enters with one lock, and the answer holds only unlocked=false. The expected
         // "false 0" therefore says that an answer without locks empties the list, even when the
         // flag is false.
         const bool unlocked = e.session.RecordsUnlock(true, locks.get());
         return std::string(unlocked ? "true " : "false ") + std::to_string(locks->Count());
       },
       "/record/unlock", 0, {"force=true", "locks=<object>"}, {}, TestServer::Result("unlocked", "false"), {},
       "false 0", "unlocked", ""},
  };
}

}  // namespace velmoran::test
