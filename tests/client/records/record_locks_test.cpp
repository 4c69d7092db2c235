// What a record makes of the server's answers to a lock, without a server: an answered entry
// that names no record of the request is passed over, and a session without the default
// change-log class refuses a new entry of it with a clear error.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/records/change_log/log_changes.h"
#include "client/records/classes/data_class.h"
#include "client/records/data_records_fixture.h"
#include "client/records/list/data_records.h"
#include "common/model/record_lock_info.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// Refuses every lock with the entries it is given.
class TRefusingSession : public TFakeRecordSession {
public:
  TRefusingSession() { SetOp(New<TRefusingRequests>(this)); }
  std::vector<std::pair<std::string, std::string>> Answer;  // record ID and status
  std::vector<std::string> SentIDs;

private:
  class TRefusingRequests : public TFakeRecordRequests {
  public:
    explicit TRefusingRequests(TRefusingSession* session) : TFakeRecordRequests(session), fOwner(session) {}
    bool RecordsLock(IRecordLockInfos* locks) override {
      fOwner->SentIDs.clear();
      for (int32_t k = 0; k < locks->Count(); ++k) fOwner->SentIDs.push_back(locks->Get(k)->GetID());
      locks->Clear();
      for (const auto& [id, status] : fOwner->Answer) {
        IRecordLockInfo* entry = locks->Add();
        entry->SetID(id);
        entry->SetStatus(status);
        entry->SetUser("someone");
      }
      return false;
    }

  private:
    TRefusingSession* fOwner;  // not counted
  };
};

struct LockFixture {
  LockFixture() : dataClass(NotesClass(session, 0)) {
    SetClassAcl(*dataClass, "tester:Full");
    list = New<TTestDataRecords>(&session, dataClass.get());
    record = New<TDataRecord>(&session, dataClass.get(), list.get());
    FillStored(*record, "N1");
    list->Append(record.get(), false, true, true);
    record->SetStatus(usUnmodified);
  }
  TRefusingSession session;
  RefPtr<TDataClass> dataClass;
  RefPtr<TTestDataRecords> list;
  RefPtr<TDataRecord> record;
};

TEST(RecordLocks, AnAnswerOnARecordThatWasNotSentIsPassedOver) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> answer;
    bool raises;
  };
  const std::vector<Case> cases = {
      {"only a stranger", {{"OTHER", "locked"}}, false},
      {"a stranger first, then the record", {{"OTHER", "locked"}, {"N1", "modified"}}, true},
      {"the record with a status nobody knows", {{"N1", "busy"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LockFixture fx;
    fx.session.Answer = c.answer;
    if (c.raises) {
      EXPECT_THROW(fx.record->ExclusiveLock(false), EExclusivelyLockError);
    } else {
      EXPECT_FALSE(fx.record->ExclusiveLock(false));
    }
    EXPECT_EQ(fx.session.SentIDs, std::vector<std::string>{"N1"});
    EXPECT_FALSE(fx.record->IsExclusivelyLocked());
  }
}

// A row of the detail class made as a native class of its own.
class TLineRecord : public TDataRecord {
public:
  using TDataRecord::TDataRecord;
};

// A finalized record anywhere in the group stops the lock before any request, with the native
// class name of the record the lock was called on.
TEST(RecordLocks, TheFinalizedErrorCarriesTheCalledRecordsClassName) {
  struct Case {
    const char* name;
    bool lockTheLine;     // else the master, with its details
    bool finalizedMaster;  // else the line
    const char* className;
    const char* message;
  };
  const Case cases[] = {
      {"the master itself", false, true, "TDataRecord", "Record 'first' (NOTE) is finalized and cannot be locked."},
      {"a detail of another native class", false, false, "TDataRecord",
       "Record 'first' (LINE) is finalized and cannot be locked."},
      {"the master of a line of another native class", true, true, "TLineRecord",
       "Record 'first' (NOTE) is finalized and cannot be locked."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MasterFixture fx;
    RefPtr<TDataRecord> master = fx.Stored("m1");
    // A detail list of the record list kind (the fixture's stand-in is none), master-dependent.
    RefPtr<TDataRecords> lines = New<TDataRecords>(&fx.session, fx.lines.get(), false);
    master->GetDetailRelations()->Add(New<TDataRecordDetailRelation>("lines", true, lines.get()));
    fx.details->Master = master.get();
    RefPtr<TLineRecord> line = New<TLineRecord>(&fx.session, fx.lines.get(), fx.details.get());
    FillStored(*line, "l1");
    fx.details->Append(line.get(), false, true, true);
    lines->Append(line.get(), false, true, false);
    line->SetStatus(usUnmodified);
    TDataRecord& finalized = c.finalizedMaster ? *master : *line;
    finalized.InternalSetValueByIndex(finalized.IndexOfField("STATUS"), Variant(int32_t{8}), false);
    ASSERT_TRUE(finalized.IsFinalized());
    fx.session.ClearLog();
    try {
      if (c.lockTheLine)
        line->ExclusiveLock(false);
      else
        master->ExclusiveLock(true);
      ADD_FAILURE() << "nothing raised";
    } catch (const EClientError& e) {
      EXPECT_EQ(e.Class_(), c.className);
      EXPECT_EQ(e.Method(), "InternalProtect");
      EXPECT_EQ(e.Description(), c.message);
    }
    EXPECT_TRUE(fx.session.Log().empty()) << "nothing is sent";
  }
}

TEST(RecordLocks, ASessionWithoutTheDefaultChangeLogClassSaysSo) {
  TFakeRecordSession session;
  try {
    TLogChange::DefaultLogClass(&session);
    ADD_FAILURE() << "no error";
  } catch (const EClientError& e) {
    EXPECT_EQ(e.Description(),
              "The change-log class LOG$DEFAULT is not known to this session: the entry cannot be stored.");
  }
}

}  // namespace
