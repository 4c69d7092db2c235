// Record state against the test server's sample system, logged in as "demo": exclusive
// locks with their refusals (masters and details included), finalization, read marks and
// the access status, unique IDs of new records and the change log of a record.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "client/records/change_log/log_changes.h"
#include "client/records/classes/data_classes.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "client/records/relations/data_record_detail_relations.h"
#include "client/session/loopback_login.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "communication/served_session.h"
#include "common/base/var_utils.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;
using ::testing::HasSubstr;

namespace {

// The ID of the sample user whom the refusal messages show as "bob (Bob)".
constexpr const char kBob[] = "5A3E1C00000000000000000000000A02";

// Gives each test its own storing server and a session logged in to it. The tests compare three
// things: what a record says of itself, what the server has stored, and which requests were sent.
class RecordState : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    LoadSample(server, {"secret", false, false});
    server.LoadFixtures(std::string(VELMORAN_TEST_DATA) + "/record_state");
    bool loggedIn = false;
    session = test::LoopbackSession(server, loggedIn, "demo");
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
    // `session` without checking it.
    ASSERT_TRUE(loggedIn);
  }
  void TearDown() override {
    // The lists were made with a raw pointer to the session, so they have to go before it. The
    // base class cleans up last.
    lists.clear();
    session.reset();
    SessionFolders::TearDown();
  }

  // The records of the class, read from the server.
  TDataRecords& Open(const std::string& cls) {
    TDataClass* dataClass = session->GetDataClasses()->GetByName(cls);
    // gtest's fatal checks return without a value, so ASSERT_NE cannot be used in a function that
    // returns a reference.
    EXPECT_NE(dataClass, nullptr) << cls;
    lists.emplace_back(New<TDataRecords>(session.get(), AsDataClassInterface(dataClass), false));
    // The new list is the last element of `lists`, which lets a test reach it again through
    // lists.back(). The returned reference survives later calls, because the vector holds pointers
    // and moves only those when it grows.
    lists.back()->Open();
    return *lists.back();
  }
  // Every call opens a new list, so the record comes from a fresh read and not from a list opened
  // earlier in the test.
  TDataRecord* Ticket(const std::string& id) { return Open("Ticket").GetByID(Variant(id)); }

  // Copies the requests of one path in the order they were sent. Many tests use only the size, as
  // a counter that shows whether a call reached the server.
  std::vector<RequestRecord> Sent(const std::string& path) const {
    std::vector<RequestRecord> sent;
    for (const RequestRecord& request : server.Requests())
      if (request.path == path) sent.push_back(request);
    return sent;
  }
  // The record IDs of the entries of the last lock or unlock request, in their order.
  std::vector<std::string> LastLockIDs(const std::string& path) const {
    const std::vector<RequestRecord> sent = Sent(path);
    if (sent.empty()) return {"<none sent>"};
    const std::string* locks = Param(sent.back(), "locks");
    std::vector<std::string> ids;
    if (!locks) return ids;
    // The backslash before each quote is optional, so the pattern finds an ID in plain JSON as
    // well as in JSON quoted inside another text. From \"id\":\"T1\" it captures T1, stopping at
    // the next backslash or quote.
    static const std::regex kID(R"(\\?"id\\?":\\?"([^"\\]*))");
    for (std::sregex_iterator it(locks->begin(), locks->end(), kID), end; it != end; ++it) ids.push_back((*it)[1]);
    return ids;
  }

  // With the store on, tests can compare a record with what the server keeps of it. The server is
  // declared before the session and the lists, so it is destroyed after them.
  TestServer server{[] {
    ServerOptions options;
    options.store = true;
    return options;
  }()};
  std::unique_ptr<TSession> session;
  std::vector<RefPtr<TDataRecords>> lists;
};

TEST_F(RecordState, ALockIsTakenOnceAndReleased) {
  TDataRecord* ticket = Ticket("T1");
  ASSERT_NE(ticket, nullptr);
  EXPECT_TRUE(ticket->ExclusiveLock(true));
  EXPECT_TRUE(ticket->IsExclusivelyLocked());
  EXPECT_EQ(LastLockIDs("/record/lock"), std::vector<std::string>{"T1"});
  // Locking again succeeds and still sends a request, only without entries. Had nothing been sent,
  // LastLockIDs would return the "T1" of the first request once more.
  EXPECT_TRUE(ticket->ExclusiveLock(true));
  EXPECT_EQ(LastLockIDs("/record/lock"), std::vector<std::string>{}) << "a locked record sends no entry again";
  ticket->ExclusiveUnlock();
  EXPECT_FALSE(ticket->IsExclusivelyLocked());
  EXPECT_EQ(LastLockIDs("/record/unlock"), std::vector<std::string>{"T1"});

  // A new record needs no lock: the request goes without entries and the flag stays.
  RefPtr<TDataRecord> added = lists.back()->AddRecord();
  // A record that was just added counts as locked before any lock is asked for.
  EXPECT_TRUE(added->IsExclusivelyLocked());
  EXPECT_TRUE(added->ExclusiveLock(false));
  EXPECT_EQ(LastLockIDs("/record/lock"), std::vector<std::string>{});
}

TEST_F(RecordState, LockingADetailLocksItsMasterAndAMasterItsDetails) {
  TDataRecord* order = Open("Order").GetByID(Variant("O1"));
  ASSERT_NE(order, nullptr);
  TDataRecords* items = order->GetDetailRelations()->GetByDataClassName("OrderItem")->Records();
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->Count(), 3);
  TDataRecord* item = items->Get<TDataRecord>(0);
  const std::string itemID = item->ID();
  // Here `false` locks the item without details. Its own entry comes first, followed by that of
  // its master.
  EXPECT_TRUE(item->ExclusiveLock(false));
  EXPECT_EQ(LastLockIDs("/record/lock"), (std::vector<std::string>{itemID, "O1"}));
  EXPECT_TRUE(order->IsExclusivelyLocked());

  // Unlocking leaves out the masters.
  item->ExclusiveUnlock();
  // The order stays locked after this, which is why it is unlocked separately below.
  EXPECT_EQ(LastLockIDs("/record/unlock"), std::vector<std::string>{itemID});
  order->ExclusiveUnlock();
  // The expected entries are the master first and then its details in list order, four IDs for
  // three items.
  std::vector<std::string> all{"O1"};
  for (int32_t k = 0; k < items->Count(); ++k) all.push_back(items->Get<TDataRecord>(k)->ID());
  EXPECT_EQ(LastLockIDs("/record/unlock"), all) << "with its details, whether they are locked or not";

  // With details, a master locks every record of its master-dependent lists.
  EXPECT_TRUE(order->ExclusiveLock(true));
  EXPECT_EQ(LastLockIDs("/record/lock"), all);
  for (int32_t k = 0; k < items->Count(); ++k) EXPECT_TRUE(items->Get<TDataRecord>(k)->IsExclusivelyLocked());
}

TEST_F(RecordState, AMasterWhoseDetailsWereNeverMadeLocksAlone) {
  TDataRecord* order = Open("Order").GetByID(Variant("O1"));
  ASSERT_NE(order, nullptr);
  // The test is about an order whose detail relations do not exist yet, so this has to hold before
  // the lock is asked for.
  ASSERT_FALSE(order->GetDetailRelationsCreated());
  // Taken after the order was read, so that a later difference can come only from the locking.
  const size_t reads = Sent("/record/read").size();
  EXPECT_TRUE(order->ExclusiveLock(true));
  EXPECT_EQ(LastLockIDs("/record/lock"), std::vector<std::string>{"O1"});
  EXPECT_FALSE(order->GetDetailRelationsCreated()) << "locking makes no detail relations";
  EXPECT_EQ(Sent("/record/read").size(), reads) << "and reads no detail list";
  order->ExclusiveUnlock();
  EXPECT_EQ(LastLockIDs("/record/unlock"), std::vector<std::string>{"O1"});
}

// One refusal: the lock the server holds beforehand and the exact message the client has to raise.
// With an empty user no lock is placed, and the refusal must come from the state of the record
// itself.
struct RefusalCase {
  const char* name;
  const char* id;
  HeldLock held;  // none when the user is empty
  const char* message;
  bool forceLine;  // the message ends with the line on forcing an unlock
};

TEST_F(RecordState, RefusalsNameTheRecordItsClassAndTheHolder) {
  const std::string forceLine =
      "\nUse 'System Management\u2192Locked Records' app to force unlock, or contact your administrator!";
  // The cases run one after another on the same server. T1 and T2 come up twice, and the messages
  // rely on the later hold taking the place of the earlier one. In the second case the holder is
  // the user this session is logged in as, which leads to the text about another session.
  const std::vector<RefusalCase> cases = {
      {"another user", "T1", {kBob, "locked", "2026-06-01T09:30:00.000Z"},
       "Record 'Read' (Ticket) is locked by bob (Bob) on 2026-06-01 09:30:00", true},
      {"the same user elsewhere", "T1", {"demo", "locked", "2026-06-01T09:30:00.000Z"},
       "Record 'Read' (Ticket) is locked by demo on 2026-06-01 09:30:00 in another session!", true},
      {"changed meanwhile", "T2", {"carl", "modified"},
       "Record 'Unread' (Ticket) is changed by carl.\nPlease, refresh the record query.", false},
      {"checked out", "T4", {}, "Record 'Out' (Ticket) is checked out by bob (Bob) and cannot be locked.", false},
      {"finalized on the server", "T2", {"anna", "finalized"},
       "Record 'Unread' (Ticket) is finalized and cannot be locked.", false},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.held.user.empty()) server.HoldLock("Ticket", c.id, c.held);
    TDataRecord* ticket = Ticket(c.id);
    ASSERT_NE(ticket, nullptr);
    try {
      ticket->ExclusiveLock(true);
      // Reached only when no error was raised, since a refusal leaves the block at the line above.
      ADD_FAILURE() << "the lock was not refused";
    } catch (const EExclusivelyLockError& e) {
      EXPECT_EQ(e.Description(), std::string(c.message) + (c.forceLine ? forceLine : ""));
      EXPECT_EQ(e.Method(), "ExclusivelyLock");
    }
    // A refused lock must not leave the record marked as locked.
    EXPECT_FALSE(ticket->IsExclusivelyLocked());
  }
  // For the known statuses above a refusal is an exception; for this one it is just the result
  // false.
  server.HoldLock("Ticket", "T1", {"nobody", "unknown"});
  EXPECT_FALSE(Ticket("T1")->ExclusiveLock(true)) << "a status it does not know refuses without an error";
}

TEST_F(RecordState, TheRefusalOfAMasterNamesTheMaster) {
  TDataRecord* order = Open("Order").GetByID(Variant("O1"));
  ASSERT_NE(order, nullptr);
  TDataRecord* item = order->GetDetailRelations()->GetByDataClassName("OrderItem")->Records()->Get<TDataRecord>(0);
  // The hold is on the order while the lock is asked for the item. The master belongs to the same
  // request, so its refusal stops the item too, and neither of them may end up locked.
  server.HoldLock("Order", "O1", {"5A3E1C00000000000000000000000A01", "modified"});
  try {
    item->ExclusiveLock(false);
    ADD_FAILURE() << "the lock was not refused";
  } catch (const EExclusivelyLockError& e) {
    EXPECT_EQ(e.Description(), "Record 'First order' (Order) is changed by anna (Anna).\nPlease, refresh the record query.");
  }
  EXPECT_FALSE(item->IsExclusivelyLocked());
  EXPECT_FALSE(order->IsExclusivelyLocked());
}

TEST_F(RecordState, AFinalizedRecordStopsTheLockBeforeAnyRequest) {
  TDataRecord* closed = Ticket("T3");
  try {
    closed->ExclusiveLock(true);
    ADD_FAILURE() << "a finalized record was locked";
  } catch (const EClientError& e) {
    // The server's refusal of a finalized record has the same wording, with "ExclusivelyLock" as
    // its method. The method name here and the missing request show that the client stopped by
    // itself.
    EXPECT_EQ(e.Description(), "Record 'Closed' (Ticket) is finalized and cannot be locked.");
    EXPECT_EQ(e.Method(), "InternalProtect");
  }
  EXPECT_TRUE(Sent("/record/lock").empty());
}

TEST_F(RecordState, FinalizingMarksTheRecordHereAndOnTheServer) {
  TDataRecord* ticket = Ticket("T1");
  EXPECT_TRUE(ticket->CanFinalize());
  ticket->Finalize();
  EXPECT_TRUE(ticket->IsFinalized());
  EXPECT_FALSE(ticket->IsModified());
  EXPECT_FALSE(ticket->CanFinalize());
  // Reads the server's stored row and not the client's record, so the change must really have
  // arrived there.
  EXPECT_EQ(RowField(*server.StoredRecord("Ticket", "T1"), "STATUS"), "8");
  ticket->Finalize();  // finalized already: nothing is sent
  Ticket("T4")->Finalize();  // checked out: nothing either
  // Of the three Finalize calls in this test only the first sends a request.
  EXPECT_EQ(Sent("/record/finalize").size(), 1u);
}

TEST_F(RecordState, ReadMarksAreSentAndTheAccessStatusFollows) {
  TDataRecord* unread = Ticket("T2");
  ASSERT_NE(unread, nullptr);
  // The status runs through three values in this test: 0 before the first read mark, 1 once read,
  // and 2 after the mark is taken back.
  EXPECT_EQ(unread->AccessStatus(), 0);
  unread->MarkAsRead();
  EXPECT_EQ(unread->AccessStatus(), 1);
  ASSERT_EQ(Sent("/record/markread").size(), 1u);
  // The stored fields are JSON texts, so a date that was never set would show as the word null.
  EXPECT_NE(RowField(*server.StoredRecord("Ticket", "T2"), "ACSDAT"), "null");
  unread->MarkAsRead();  // read already
  EXPECT_EQ(Sent("/record/markread").size(), 1u);

  unread->MarkAsUnRead();
  EXPECT_EQ(unread->AccessStatus(), 2) << "changed since it was read";
  // Taking the mark back goes through the same path as setting it, hence the second request there.
  EXPECT_EQ(Sent("/record/markread").size(), 2u);
  // The status 2 rests on this comparison: the access date now lies before the modification date.
  EXPECT_LT(V2DateTime(unread->GetValueByName("ACSDAT")), unread->GetModificationDate());
  EXPECT_FALSE(unread->IsModified()) << "read marks are no changes";

  // Grantees and other classes without ACSSTAT always read as read.
  TDataRecord* customer = Open("Customer").GetByID(Variant("C1"));
  EXPECT_EQ(customer->AccessStatus(), 1);
  customer->MarkAsRead();
  // The customer already counts as read, so marking it sends nothing and the count stays at two.
  EXPECT_EQ(Sent("/record/markread").size(), 2u);
}

TEST_F(RecordState, ANewRecordTakesTheFirstIDTheServerDoesNotKnow) {
  TDataRecords& tickets = Open("Ticket");
  RefPtr<TDataRecord> added = tickets.AddRecord();
  added->InternalSetValueByIndex(added->IndexOfField("ID"), Variant("0000000000000000000000000000ab01"), false);
  added->EnsureUniqueID();
  EXPECT_EQ(added->ID(), "0000000000000000000000000000ab03");
  // One request for each ID tried: those ending in ab01 and ab02 are taken, and ab03 is free. The
  // search starts with the ID the record already has.
  EXPECT_EQ(Sent("/record/get").size(), 3u);

  // A stored record keeps its ID and asks nothing.
  TDataRecord* stored = tickets.GetByID(Variant("T1"));
  stored->EnsureUniqueID();
  EXPECT_EQ(stored->ID(), "T1");
  EXPECT_EQ(Sent("/record/get").size(), 3u);
}

TEST_F(RecordState, AServerThatKnowsEveryIDEndsTheSearchWithAnError) {
  TDataRecords& tickets = Open("Ticket");
  RefPtr<TDataRecord> added = tickets.AddRecord();
  // Answers every request with a row, whichever ID was asked for, so that each candidate looks
  // taken.
  server.SetAnswerer("/record/get", [](const RequestRecord&) {
    return test::AnswerReply("", {EncodeRows(std::vector<StoredRow>{StoredRow{{"ID", "\"any\""}}})});
  });
  try {
    added->EnsureUniqueID();
    ADD_FAILURE() << "the search did not end";
  } catch (const EClientError& e) {
    EXPECT_THAT(e.Description(), HasSubstr("No free ID for a new record of Ticket after 100 attempts"));
  }
  // The limit counts requests: one for each of the 100 attempts, and none after the last.
  EXPECT_EQ(Sent("/record/get").size(), 100u);
}

TEST_F(RecordState, TheChangeLogShowsTheNewestFifteenChangesFirst) {
  // The number k serves as ID and as day of May, so a higher ID is also a newer entry. Four
  // entries matter: 20 has a known user and a valid attribute list, 19 has a text that is no list,
  // 18 is an ordinary one with an unknown user, and 7 belongs to T2.
  for (int k = 1; k <= 20; ++k) {
    char id[40], date[64];
    // The ID is padded with zeros to 32 digits, which fits the buffer of 40 together with the
    // closing null character.
    std::snprintf(id, sizeof id, "%032d", k);
    std::snprintf(date, sizeof date, R"({"type":"date","value":"2026-05-%02dT08:00:00.000Z"})", k);
    server.PutRecord("LOG$DEFAULT", {{"ID", TestServer::Quote(id)},
                                     {"USR", k == 20 ? "\"bob\"" : "\"someone gone\""},
                                     {"DAT", date},
                                     {"LABEL", "\"Read\""},
                                     {"ACTION", "\"edit\""},
                                     {"RCLS", "\"Ticket\""},
                                     {"RID", k == 7 ? "\"T2\"" : "\"T1\""},
                                     {"RATTRS", k == 20 ? TestServer::Quote(R"([{"name":"NAME","value":"Read","oldValue":"New"}])")
                                                        : k == 19 ? "\"not a list\"" : "\"\""}});
  }
  TDataRecord* ticket = Ticket("T1");
  TLogChanges* changes = ticket->GetLogChanges();
  ASSERT_NE(changes, nullptr);
  EXPECT_EQ(ticket->GetLogChanges(), changes) << "kept";
  // The read asks for 15 rows at most (the test server answers every row), newest first.
  const std::vector<RequestRecord> logReads = Sent("/record/read");
  ASSERT_FALSE(logReads.empty());
  // No other list has been read since GetLogChanges, so the last read is that of the log.
  const std::string* max = Param(logReads.back(), "maxRecordsCount");
  ASSERT_NE(max, nullptr);
  EXPECT_EQ(*max, "15");
  ASSERT_EQ(changes->Count(), 19) << "T2's entry 7 is not there";
  EXPECT_EQ(changes->Get(0)->ID(), "00000000000000000000000000000020");
  // Entries 20 down to 8 take the places 0 to 12. As 7 is missing, 6 is at 13 and 5 at 14.
  EXPECT_EQ(changes->Get(14)->ID(), "00000000000000000000000000000005");

  TLogChange* newest = changes->Get(0);
  EXPECT_EQ(newest->Label(), "Read");
  EXPECT_EQ(newest->ChangeAction(), "edit");
  EXPECT_EQ(newest->DataDataClass(), "Ticket");
  EXPECT_EQ(newest->DataID(), "T1");
  ASSERT_NE(newest->ChangedBy(), nullptr);
  // The log row holds the user's name, and ChangedBy finds the grantee for it, whose ID is
  // compared here.
  EXPECT_EQ(newest->ChangedBy()->GetID(), kBob);
  EXPECT_EQ(changes->Get(2)->ChangedBy(), nullptr) << "an unknown user";
  ILogAttributes* attributes = newest->ChangedAttributes();
  ASSERT_EQ(attributes->Count(), 1);
  EXPECT_EQ(attributes->Get(0)->GetName(), "NAME");
  EXPECT_EQ(V2Str(attributes->Get(0)->GetOldValue()), "New");
  // The same pointer comes back, so the attribute list is parsed once and then kept.
  EXPECT_EQ(newest->ChangedAttributes(), attributes);
  EXPECT_EQ(changes->Get(2)->ChangedAttributes()->Count(), 0) << "an empty RATTRS";
  EXPECT_EQ(newest->DetailChanges()->Count(), 0);

  // A text that is no attribute list raises, every time: nothing half-filled is kept.
  EXPECT_ANY_THROW(changes->Get(1)->ChangedAttributes());
  EXPECT_ANY_THROW(changes->Get(1)->ChangedAttributes());

  // An edit drops the log; the next use reads it again.
  const size_t reads = Sent("/record/read").size();
  ticket->SetValueByName("NAME", Variant("Read again"));
  ticket->Save();
  EXPECT_FALSE(ticket->GetLogChangesCreated());
  ASSERT_NE(ticket->GetLogChanges(), nullptr);
  // Exactly one more read: the log is fetched again, and saving the record reads nothing itself.
  EXPECT_EQ(Sent("/record/read").size(), reads + 1);
}

}  // namespace
