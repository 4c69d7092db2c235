// The record requests beyond their catalogue rows: parameters left out when their
// condition fails, one table per frame, required arguments, and records saved through the
// test server's store inside one server transaction.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/model/data.h"
#include "common/model/parameters.h"
#include "common/model/record_lock_info.h"
#include "communication/served_session.h"
#include "common/base/base_error.h"
#include "support/contract_suites/transaction_contract.h"
#include "support/fake_data_class.h"

using namespace velmoran;
using namespace velmoran::test;
using testserver::TestServer;

namespace {

RefPtr<IDataClass> Cls(const std::string& name = "ORDERS") {
  return RefPtr<IDataClass>(New<TFakeDataClass>(name));
}

RefPtr<TParameters> Fields(const std::string& name) {
  RefPtr<TParameters> p(New<TParameters>());
  p->Add("NAME", Variant(name));
  return p;
}

// Each test gets its own server, store and session, already logged in, so records and scripted
// replies do not carry over from one test to the next.
class RecordRequests : public ::testing::Test {
protected:
  TServedSession served;
  TClientSession& session() { return *served.session; }
  void SetUp() override { served.Login(); }
};

// One row per request: the parameters a call sends when its optional parts are absent.
TEST_F(RecordRequests, OptionalParametersAreLeftOutEntirely) {
  // The params are written as name=value in the order they are sent; <object> and <any> are
  // placeholders for values that are not spelled out.
  struct Case {
    const char* name;
    std::function<void(TClientSession&)> call;
    std::vector<std::string> params;
  };
  // The rows share one session and one store, so their order matters: the edit and delete of "R1"
  // succeed only because the add row before them stored it. The maxima 0 and -3 are both left out
  // because only a positive one is sent, and 0, -700000 and -328351 all count as "no date", so
  // "ACSDAT" is missing from those three rows.
  const std::vector<Case> cases = {
      {"records read with nothing optional",
       [](TClientSession& s) { s.RecordsRead(nullptr, Cls().get(), nullptr, true, nullptr, nullptr, 0, false); },
       {"CLS=\"ORDERS\"", "includeArchive=true", "security=false"}},
      {"records read with a negative maximum",
       [](TClientSession& s) { s.RecordsRead(nullptr, Cls().get(), nullptr, false, nullptr, nullptr, -3, true); },
       {"CLS=\"ORDERS\"", "includeArchive=false", "security=true"}},
      {"unlock without forcing",
       [](TClientSession& s) {
         RefPtr<TRecordLockInfos> locks(New<TRecordLockInfos>());
         s.RecordsUnlock(false, locks.get());
       },
       {"locks=<any>"}},
      {"mark as read at 0", [](TClientSession& s) { s.RecordMarkAsRead(nullptr, Cls().get(), "R1", 0.0); },
       {"CLS=\"ORDERS\"", "ID=\"R1\""}},
      {"mark as read at -700000",
       [](TClientSession& s) { s.RecordMarkAsRead(nullptr, Cls().get(), "R1", -700000.0); },
       {"CLS=\"ORDERS\"", "ID=\"R1\""}},
      {"mark as read at -328351",
       [](TClientSession& s) { s.RecordMarkAsRead(nullptr, Cls().get(), "R1", -328351.0); },
       {"CLS=\"ORDERS\"", "ID=\"R1\""}},
      {"add without a change log",
       [](TClientSession& s) { s.RecordAdd(nullptr, Cls().get(), "R1", Fields("a").get(), nullptr); },
       {"CLS=\"ORDERS\"", "ID=\"R1\"", "fields=<object>"}},
      {"edit without a change log",
       [](TClientSession& s) { s.RecordEdit(nullptr, Cls().get(), "R1", Fields("b").get(), false, nullptr); },
       {"CLS=\"ORDERS\"", "ID=\"R1\"", "unlock=false", "fields=<object>"}},
      {"delete without a change log",
       [](TClientSession& s) { s.RecordDelete(nullptr, Cls().get(), "R1", true, nullptr); },
       {"CLS=\"ORDERS\"", "ID=\"R1\"", "unlock=true"}},
      {"sql without parameters", [](TClientSession& s) { s.ExecuteSQL(nullptr, {}, "select 1", nullptr); },
       {"storage=<object>", "sql=\"select 1\""}},
  };
  // These three paths get a scripted reply; the other calls are answered without one being set
  // here.
  served.server.SetReply("/record/unlock", AnswerReply(TestServer::Result("unlocked", "true")));
  served.server.SetReply("/record/markread", AnswerReply(""));
  served.server.SetReply("/record/query/runsql", AnswerReply("", {DataFrame({"ID"}, {"R1"})}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call(session());
    // Taken straight after the call, since the next row's request becomes the last one.
    const auto sent = served.Last();
    // Without a transaction object a call carries transaction id 0.
    EXPECT_EQ(sent.tid, 0);
    EXPECT_TRUE(ParamsMatch(Params(sent), c.params)) << ::testing::PrintToString(Params(sent));
  }
}

// The counterpart of the mark-as-read rows above: 0.5 is not one of the null dates, so a third
// parameter follows "CLS" and "ID".
TEST_F(RecordRequests, ADateOfMarkAsReadOtherThanTheNullDatesIsSent) {
  served.server.SetReply("/record/markread", AnswerReply(""));
  session().RecordMarkAsRead(nullptr, Cls().get(), "R1", 0.5);
  const auto params = Params(served.Last());
  ASSERT_EQ(params.size(), 3u);
  // rfind with position 0 tests for a prefix; only the parameter's name is checked, not how the
  // date is written.
  EXPECT_EQ(params[2].rfind("ACSDAT=", 0), 0u);
}

TEST_F(RecordRequests, RecordsReadAnswersOneTablePerFrame) {
  served.server.SetReply("/record/read", AnswerReply(""));
  EXPECT_TRUE(session().RecordsRead(nullptr, Cls().get(), nullptr, false, nullptr, nullptr, 0, true).empty())
      << "no frames, no tables";
  const std::string row = DataFrame({"ID"}, {"R1"});
  // The empty frame sits between two filled ones to show that it keeps its place: if it were
  // skipped, there would be two tables and the second "R1" would move to index 1.
  served.server.SetReply("/record/read", AnswerReply("", {row, "", row}));
  const TDataArray tables = session().RecordsRead(nullptr, Cls().get(), nullptr, false, nullptr, nullptr, 0, true);
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0]->GetRecordsCount(), 1);
  EXPECT_EQ(tables[1]->GetRecordsCount(), 0) << "an empty frame is an empty table";
  EXPECT_EQ(tables[2]->GetValueByName(0, "ID").AsString(), "R1");
}

// The reply says "locked" but brings no lock entries. The call still answers true, and the list
// the caller passed in ends up with what the reply held, which is nothing.
TEST_F(RecordRequests, LockedWithoutLocksLeavesTheListEmpty) {
  served.server.SetReply("/record/lock", AnswerReply(TestServer::Result("locked", "true")));
  RefPtr<TRecordLockInfos> locks(New<TRecordLockInfos>());
  // An entry to begin with, so that an empty list afterwards proves the call cleared it.
  locks->Add()->SetID("R1");
  EXPECT_TRUE(session().RecordsLock(locks.get()));
  EXPECT_EQ(locks->Count(), 0);
}

// Each call lacks one required object: the data class, the lock list or, in the second RecordRead,
// the third argument. The exception has to come from the client's own check, because a request
// that reached the server would show up in the list below.
TEST_F(RecordRequests, MissingRequiredArgumentsFailBeforeAnythingIsSent) {
  const std::vector<std::function<void()>> calls = {
      [&] { session().RecordAdd(nullptr, nullptr, "R1", nullptr, nullptr); },
      [&] { session().RecordRead(nullptr, nullptr, "R1"); },
      [&] { session().RecordRead(nullptr, Cls().get(), nullptr, "R1"); },
      [&] { session().RecordsRead(nullptr, nullptr, nullptr, false, nullptr, nullptr, 0, true); },
      [&] { session().RecordsLock(nullptr); },
      [&] { session().RecordsUnlock(true, nullptr); },
  };
  for (const auto& call : calls) EXPECT_THROW(call(), EArgumentException);
  // The login made in SetUp does not appear in this list, so empty means that none of the calls
  // above sent anything.
  EXPECT_TRUE(served.Requests().empty());
}

// A master with one detail saved in one server transaction: start, add, add, commit; the
// store holds both afterwards.
TEST_F(RecordRequests, MasterDetailSaveRunsInOneServerTransaction) {
  // Acquiring the transaction sends nothing; the start request goes out with the first Start.
  RefPtr<ITransaction> t = session().AcquireTransaction();
  t->Start();
  session().RecordAdd(t.get(), Cls().get(), "M1", Fields("master").get(), nullptr);
  t->Start();  // the detail's own level only counts
  session().RecordAdd(t.get(), Cls("ORDER_LINES").get(), "D1", Fields("detail").get(), nullptr);
  // Two Starts need two Commits. The first only closes the detail's level, and the second, back at
  // the outermost level, sends the single commit request.
  t->Commit();
  t->Commit();
  // Each request is noted as its path and transaction id, which checks order and membership in one
  // comparison.
  std::vector<std::string> seen;
  for (const auto& r : served.Requests()) seen.push_back(r.path + " " + std::to_string(r.tid));
  // The name of a started transaction is its server id as text, so it can be compared with the ids
  // the requests carried.
  const std::string id = t->Name();
  // The start itself goes out with id 0, as the server hands out the id only in its answer; both
  // adds and the commit then carry that id.
  EXPECT_EQ(seen, (std::vector<std::string>{"/transaction/start 0", "/record/add " + id, "/record/add " + id,
                                            "/transaction/commit " + id}));
  EXPECT_EQ(served.server.TransactionLog(), (std::vector<std::string>{"start " + id, "commit " + id}));
  ASSERT_TRUE(served.server.StoredRecord("ORDERS", "M1").has_value());
  ASSERT_TRUE(served.server.StoredRecord("ORDER_LINES", "D1").has_value());

  // Read without a transaction, to show that the committed detail is visible to an ordinary call.
  RefPtr<IData> detail = session().RecordRead(nullptr, Cls("ORDER_LINES").get(), false, "D1");
  ASSERT_EQ(detail->GetRecordsCount(), 1);
  EXPECT_EQ(detail->GetValueByName(0, "NAME").AsString(), "detail");
}

// The rollback has to undo two kinds of change, an edit of an existing record and an add of a new
// one, and leave alone what was saved before the transaction began.
TEST_F(RecordRequests, ARolledBackSaveLeavesTheStoreAsItWas) {
  // Saved outside the transaction, so the rollback must not remove it.
  session().RecordAdd(nullptr, Cls().get(), "M1", Fields("before").get(), nullptr);
  RefPtr<ITransaction> t = session().AcquireTransaction();
  t->Start();
  session().RecordEdit(t.get(), Cls().get(), "M1", Fields("after").get(), false, nullptr);
  session().RecordAdd(t.get(), Cls().get(), "M2", Fields("new").get(), nullptr);
  t->Rollback();
  EXPECT_FALSE(served.server.StoredRecord("ORDERS", "M2").has_value());
  RefPtr<IData> read = session().RecordRead(nullptr, Cls().get(), false, "M1");
  ASSERT_EQ(read->GetRecordsCount(), 1);
  EXPECT_EQ(read->GetValueByName(0, "NAME").AsString(), "before");
  // Reading the whole class also shows that no extra record was left behind: one table holding one
  // record, "M1".
  TDataArray all = session().RecordsRead(nullptr, Cls().get(), nullptr, false, nullptr, nullptr, 0, true);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->GetRecordsCount(), 1);
}

}  // namespace

namespace {

// The store refuses what a server would: a second add, a change of a record it does not
// hold, and a transaction id it did not hand out.
TEST_F(RecordRequests, TheStoreRefusesWhatAServerWould) {
  session().RecordAdd(nullptr, Cls().get(), "M1", Fields("a").get(), nullptr);
  // A transaction object with id 99, which this server never started. The edit that uses it names
  // the existing record "M1", so the unknown id is the only reason to refuse it.
  RefPtr<ITransaction> unknown = contracts::StubTransaction(99);
  const std::vector<std::function<void()>> refused = {
      [&] { session().RecordAdd(nullptr, Cls().get(), "M1", Fields("b").get(), nullptr); },
      [&] { session().RecordEdit(nullptr, Cls().get(), "M9", Fields("b").get(), false, nullptr); },
      [&] { session().RecordDelete(nullptr, Cls().get(), "M9", false, nullptr); },
      [&] { session().RecordEdit(unknown.get(), Cls().get(), "M1", Fields("b").get(), false, nullptr); },
  };
  for (size_t i = 0; i < refused.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(refused[i](), EServerError);
  }
  // Still "a": neither the second add nor the edit under id 99 wrote its "b".
  RefPtr<IData> read = session().RecordRead(nullptr, Cls().get(), false, "M1");
  ASSERT_EQ(read->GetRecordsCount(), 1);
  EXPECT_EQ(read->GetValueByName(0, "NAME").AsString(), "a");
  // Reading a record that does not exist is no error, unlike editing or deleting it; the answer is
  // a table without records.
  EXPECT_EQ(session().RecordRead(nullptr, Cls().get(), false, "M9")->GetRecordsCount(), 0);
}

}  // namespace

namespace {

// The store refuses an add, edit or delete without its right ("c", "w", "d") with the
// server's structured error, and changes nothing.
TEST_F(RecordRequests, TheStoreRefusesAChangeWithoutItsRight) {
  // Stored while no rights have been restricted yet; the edit and delete rows need a record to
  // work on.
  session().RecordAdd(nullptr, Cls().get(), "M1", Fields("a").get(), nullptr);
  struct Case {
    const char* rights;
    const char* missing;
    std::function<void()> call;
  };
  // Each row grants the two other rights and makes a call that would otherwise succeed: "M2" is
  // new and "M1" exists. The refusal can therefore come only from the missing letter.
  const std::vector<Case> cases = {
      {"wd", "c", [&] { session().RecordAdd(nullptr, Cls().get(), "M2", Fields("b").get(), nullptr); }},
      {"cd", "w", [&] { session().RecordEdit(nullptr, Cls().get(), "M1", Fields("b").get(), false, nullptr); }},
      {"cw", "d", [&] { session().RecordDelete(nullptr, Cls().get(), "M1", false, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    served.server.SetRights("ORDERS", c.rights);
    // Caught by hand instead of with EXPECT_THROW because the description is checked too. For
    // rights "wd" it reads "You do not have 'c' right granted on ORDERS".
    try {
      c.call();
      ADD_FAILURE() << "not refused";
    } catch (const EServerError& e) {
      EXPECT_EQ(e.Description(), std::string("You do not have '") + c.missing + "' right granted on ORDERS");
    }
  }
  // Another class keeps every right; with the rights given back the changes pass.
  session().RecordAdd(nullptr, Cls("OTHER").get(), "O1", Fields("o").get(), nullptr);
  served.server.SetRights("ORDERS", "cwd");
  session().RecordEdit(nullptr, Cls().get(), "M1", Fields("c").get(), false, nullptr);
  // The value "c" comes from the edit made after the rights were restored; the refused edit would
  // have left "b".
  RefPtr<IData> read = session().RecordRead(nullptr, Cls().get(), false, "M1");
  ASSERT_EQ(read->GetRecordsCount(), 1);
  EXPECT_EQ(read->GetValueByName(0, "NAME").AsString(), "c");
  // The add refused in the first round must not have stored anything.
  EXPECT_FALSE(served.server.StoredRecord("ORDERS", "M2").has_value());
  EXPECT_TRUE(served.server.StoredRecord("OTHER", "O1").has_value());
}

}  // namespace
