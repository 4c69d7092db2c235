// The events of a data record's save and delete, heard by subscribers of the record and
// of its list, in order, interleaved with the requests they surround.
#include <gtest/gtest.h>

#include "client/records/classes/data_class.h"
#include "data_records_fixture.h"

namespace velmoran::test {
namespace {

using Log = std::vector<std::string>;

// The logs outlive the list and the records, whose destruction is heard too.
struct EventLogs {
  testing::EventLog events;
  Log order;  // what Trace notes
};

struct EventsFixture : EventLogs, DataRecordsFixture {
  explicit EventsFixture(uint32_t flags = 0) : DataRecordsFixture(flags) {
    listRecorder = New<TPermanentRecorder>("list", &events);
    list->Subscribe(listRecorder.get(), true);
  }
  void Watch(TDataRecord& r) {
    recordRecorder = New<TPermanentRecorder>("record", &events);
    r.Subscribe(recordRecorder.get(), true);
  }
  // The events whose name holds one of the texts.
  Log Only(std::initializer_list<std::string> names) const {
    Log out;
    for (const std::string& e : events)
      for (const std::string& n : names)
        if (e.find(n) != std::string::npos) {
          out.push_back(e);
          break;
        }
    return out;
  }

  // Notes "<who>:<event>@<requests sent so far>" in order for the events whose name holds
  // one of the texts.
  void Trace(std::vector<std::string> texts) {
    auto note = [this, texts](const char* who) {
      return [this, texts, who](const std::string& e) {
        for (const std::string& text : texts)
          if (e.find(text) != std::string::npos) {
            order.push_back(std::string(who) + ":" + e + "@" + std::to_string(session.Log().size()));
            return;
          }
      };
    };
    listRecorder->OnEvent = note("list");
    if (recordRecorder) recordRecorder->OnEvent = note("record");
  }

  RefPtr<TPermanentRecorder> listRecorder;
  RefPtr<TPermanentRecorder> recordRecorder;
};

const std::initializer_list<std::string> kSaveEvents = {"Permanent", "Save"};

TEST(DataRecordEvents, AddAndEditRaisePermanentEventsAroundTheRequestBeforeTheSaveEvents) {
  struct Case {
    const char* name;
    bool stored;
    std::string before, after;
  };
  const Case cases[] = {{"add", false, "BeforePermanentAdd", "AfterPermanentAdd"},
                        {"edit", true, "BeforePermanentChange", "AfterPermanentChange"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventsFixture fx;
    RefPtr<TDataRecord> r = c.stored ? fx.Stored("n1") : fx.Added("n1");
    fx.Watch(*r);
    fx.Trace({"Save", "Permanent"});
    r->Save();
    EXPECT_EQ(fx.order, Log({"record:" + c.before + "@0", "list:" + c.before + "@0", "record:" + c.after + "@1",
                             "list:" + c.after + "@1", "record:BeforeSave@1", "list:BeforeSave@1",
                             "record:AfterSave@1", "list:AfterSave@1"}));
    EXPECT_EQ(fx.Only(kSaveEvents), Log({"record:" + c.before, "list:" + c.before, "record:" + c.after,
                                         "list:" + c.after, "record:BeforeSave", "list:BeforeSave",
                                         "record:AfterSave", "list:AfterSave"}));
  }
}

TEST(DataRecordEvents, ImmediateDeleteRaisesEachPermanentDeleteEventTwice) {
  // A stored record: the local delete's before-event, then both once more around the
  // request, then the base before-delete events and the local delete's after-event. A new
  // record (no request): the local delete's two only.
  struct Case {
    const char* name;
    bool stored;
    Log events;
  };
  const Case cases[] = {
      {"stored", true,
       {"record:BeforePermanentDelete@0", "list:BeforePermanentDelete@0", "record:BeforePermanentDelete@0",
        "list:BeforePermanentDelete@0", "record:AfterPermanentDelete@1", "list:AfterPermanentDelete@1",
        "record:BeforeDelete@1", "list:BeforeDelete@1", "record:AfterPermanentDelete@1",
        "list:AfterPermanentDelete@1", "record:AfterDelete@1", "list:AfterDelete@1"}},
      {"new", false,
       {"record:BeforePermanentDelete@0", "list:BeforePermanentDelete@0", "record:BeforeDelete@0",
        "list:BeforeDelete@0", "record:AfterPermanentDelete@0", "list:AfterPermanentDelete@0", "record:AfterDelete@0",
        "list:AfterDelete@0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventsFixture fx;
    RefPtr<TDataRecord> r = c.stored ? fx.Stored("n1") : fx.Added("n1");
    fx.Watch(*r);
    fx.Trace({"Delete"});
    r->Delete();
    EXPECT_EQ(fx.order, c.events);
    EXPECT_EQ(r->Status(), usDeleted);
  }
}

TEST(DataRecordEvents, DeferredDeleteRaisesAtTheLocalDeleteAndAgainOnTheServer) {
  EventsFixture fx;
  RefPtr<TDataRecord> master = New<TDataRecord>(&fx.session, fx.Granted(NotesClass(fx.session, 0, "MASTER")).get(), nullptr);
  FillStored(*master, "m1");
  master->SetStatus(usUnmodified);
  fx.list->MasterDependent = true;
  fx.list->Master = master.get();
  RefPtr<TDataRecord> r = fx.Stored("n1");
  r->Delete();
  EXPECT_EQ(fx.Only({"PermanentDelete"}), Log({"list:BeforePermanentDelete", "list:AfterPermanentDelete"}));
  EXPECT_EQ(fx.session.Log(), Log());
  EXPECT_EQ(fx.list->DeletedCount(), 1);
  EXPECT_TRUE(master->IsModified());
  EXPECT_EQ(fx.list->EditMasterCalls, 1);
  fx.events.clear();
  fx.list->ApplyChanges();
  EXPECT_EQ(fx.session.Log(), Log({"/record/delete tid=0 CLS=NOTE ID=n1 unlock=false changedFields=-"}));
  // The record left the list: only its own dispatcher would hear it, and it has none.
  EXPECT_EQ(fx.Only({"PermanentDelete"}), Log());
}

TEST(DataRecordEvents, ListenerHearsOnlyTheEventsOfItsInterfaces) {
  // Answers the after-add and the before-delete interfaces only.
  struct Partial : TInterfacedObject, IOnAfterPermanentAdd, IOnBeforePermanentDelete {
    Log* log;
    explicit Partial(Log* l) : log(l) {}
    void OnAfterPermanentAdd(TDataRecord*) override { log->push_back("AfterPermanentAdd"); }
    void OnBeforePermanentDelete(TDataRecord*) override { log->push_back("BeforePermanentDelete"); }
  };
  EventsFixture fx;
  Log heard;
  RefPtr<Partial> partial = New<Partial>(&heard);
  RefPtr<TDataRecord> r = fx.Added("n1");
  r->Subscribe(partial.get(), true);
  r->Save();
  r->Edit();
  r->SetValueByName("NAME", Variant("b"));
  r->Save();
  r->Delete();
  EXPECT_EQ(heard, Log({"AfterPermanentAdd", "BeforePermanentDelete", "BeforePermanentDelete"}));
}

TEST(DataRecordEvents, ListenerErrorStopsTheSaveBeforeTheRequest) {
  EventsFixture fx;
  RefPtr<TDataRecord> r = fx.Stored("n1");
  fx.listRecorder->OnEvent = [](const std::string& e) {
    if (e == "BeforePermanentChange") throw Exception("refused by listener");
  };
  EXPECT_THROW(r->Save(), Exception);
  EXPECT_EQ(fx.session.Log(), Log());
}

TEST(DataRecordEvents, LockedListEventsSilenceTheRecordsPermanentEvents) {
  EventsFixture fx;
  RefPtr<TDataRecord> r = fx.Stored("n1");
  fx.Watch(*r);
  fx.list->LockEvents_();
  r->Save();
  fx.list->UnlockEvents();
  EXPECT_EQ(fx.Only({"Permanent"}), Log());
  EXPECT_EQ(fx.session.Log().size(), 1u);
}

}  // namespace
}  // namespace velmoran::test
