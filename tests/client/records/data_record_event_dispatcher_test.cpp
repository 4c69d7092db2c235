// The data record events of the dispatcher: who hears which event, in which order, and
// when nobody does.
#include <gtest/gtest.h>

#include <functional>

#include "client/records/events/data_record_event_dispatcher.h"
#include "support/record_event_recorder.h"

namespace velmoran::test {
namespace {

using Log = std::vector<std::string>;

// Answers every data record listener interface and logs "<name>:<event>(<arguments>)".
class TDataRecorder : public TInterfacedObject,
                      public virtual IOnBeforePermanentAdd,
                      public virtual IOnAfterPermanentAdd,
                      public virtual IOnBeforePermanentChange,
                      public virtual IOnAfterPermanentChange,
                      public virtual IOnBeforePermanentDelete,
                      public virtual IOnAfterPermanentDelete,
                      public virtual IOnBeforeCheckOut,
                      public virtual IOnAfterCheckOut,
                      public virtual IOnFilesAdd,
                      public virtual IOnFilesDelete,
                      public virtual IOnFilesClear,
                      public virtual IOnFilesOpen,
                      public virtual IOnUserAccessChanged {
public:
  // The log is borrowed and must outlive the recorder. Recorders given the same log write into one
  // sequence, which is how the tests see the order between listeners.
  TDataRecorder(std::string name, Log* log) : fName(std::move(name)), fLog(log) {}
  // An optional hook that a test sets to act in the middle of a pass.
  std::function<void()> OnEvent;

  void OnBeforePermanentAdd(TDataRecord*) override { Write("BeforePermanentAdd"); }
  void OnAfterPermanentAdd(TDataRecord*) override { Write("AfterPermanentAdd"); }
  void OnBeforePermanentChange(TDataRecord*) override { Write("BeforePermanentChange"); }
  void OnAfterPermanentChange(TDataRecord*) override { Write("AfterPermanentChange"); }
  void OnBeforePermanentDelete(TDataRecord*) override { Write("BeforePermanentDelete"); }
  void OnAfterPermanentDelete(TDataRecord*) override { Write("AfterPermanentDelete"); }
  // The operation number goes into the entry, so a wrong or lost argument shows as a different
  // text.
  void OnBeforeCheckOut(TDataRecord*, uint16_t op) override { Write("BeforeCheckOut(" + std::to_string(op) + ")"); }
  void OnAfterCheckOut(TDataRecord*, uint16_t op) override { Write("AfterCheckOut(" + std::to_string(op) + ")"); }
  void OnFilesAdd(TDataRecord*, TDocumentFiles*, TDocumentFile*) override { Write("FilesAdd"); }
  void OnFilesDelete(TDataRecord*, TDocumentFiles*, TDocumentFile*) override { Write("FilesDelete"); }
  void OnFilesClear(TDataRecord*, TDocumentFiles*) override { Write("FilesClear"); }
  void OnFilesOpen(TDataRecord*, TDocumentFiles*) override { Write("FilesOpen"); }
  // Both states are written in the order received, so swapped arguments would read (1,0) where
  // (0,1) is expected.
  void OnUserAccessChanged(TDataRecord*, uint16_t prev, uint16_t now) override {
    Write("UserAccessChanged(" + std::to_string(prev) + "," + std::to_string(now) + ")");
  }

private:
  void Write(const std::string& event) {
    // The hook runs before the entry is written. A hook that throws therefore leaves no trace in
    // the log, while one that unsubscribes the recorder still lets this event be logged.
    if (OnEvent) OnEvent();
    fLog->push_back(fName + ":" + event);
  }
  std::string fName;
  Log* fLog;
};

using D = TDataRecordEventDispatcher;

// Every operation once, in table order.
void RaiseAll(const TEventDispatcher& d) {
  // The record and file pointers can be null throughout because the recorder does not look at
  // them.
  D::DoOnBeforePermanentAdd(d, nullptr);
  D::DoOnAfterPermanentAdd(d, nullptr);
  D::DoOnBeforePermanentChange(d, nullptr);
  D::DoOnAfterPermanentChange(d, nullptr);
  D::DoOnBeforePermanentDelete(d, nullptr);
  D::DoOnAfterPermanentDelete(d, nullptr);
  // The numbers 4 here and 3 on the next call differ on purpose, so that an argument passed to the
  // wrong one of the pair is noticed.
  D::DoOnBeforeCheckOut(d, nullptr, 4);
  D::DoOnAfterCheckOut(d, nullptr, 3);
  D::DoOnFilesAdd(d, nullptr, nullptr, nullptr);
  D::DoOnFilesDelete(d, nullptr, nullptr, nullptr);
  D::DoOnFilesClear(d, nullptr, nullptr);
  D::DoOnFilesOpen(d, nullptr, nullptr);
  D::OnUserAccessChanged(d, nullptr, 0, 1);
}

// Must list the events in the order RaiseAll raises them, with the same arguments, since the logs
// are compared as a whole.
const Log kAll = {"BeforePermanentAdd", "AfterPermanentAdd",    "BeforePermanentChange", "AfterPermanentChange",
                  "BeforePermanentDelete", "AfterPermanentDelete", "BeforeCheckOut(4)",   "AfterCheckOut(3)",
                  "FilesAdd",           "FilesDelete",          "FilesClear",            "FilesOpen",
                  "UserAccessChanged(0,1)"};

// Puts the recorder's name before each event, as the log has it: "a" and "FilesAdd" give
// "a:FilesAdd".
Log Named(const std::string& name, const Log& events) {
  Log out;
  for (const std::string& e : events) out.push_back(name + ":" + e);
  return out;
}

// An owner whose lock the test can turn on after the dispatcher has been built with it.
class OwnerStub : public TObjectImplements, public virtual IEventDispatcherOwner {
public:
  bool GetLockEvents() override { return Locked; }
  bool Locked = false;
};

TEST(DataRecordEventDispatcher, EachEventReachesItsListenerWithItsArguments) {
  Log log;
  // The owner may be null; the dispatcher then has only its own state to go by.
  TDataRecordEventDispatcher d(nullptr);
  RefPtr<TDataRecorder> a = New<TDataRecorder>("a", &log);
  d.Subscribe(a.get(), true);
  RaiseAll(d);
  EXPECT_EQ(log, Named("a", kAll));
}

// Subscribing is open to objects that answer none of these interfaces. An event passes over them
// without an error, and the rest of the calls go on as usual.
TEST(DataRecordEventDispatcher, BaseEventListenersHearNoneOfTheseEvents) {
  Log log;
  TDataRecordEventDispatcher d(nullptr);
  RefPtr<testing::TEventRecorder> base = New<testing::TEventRecorder>("base", &log);
  RefPtr<testing::TDeafSubscriber> deaf = New<testing::TDeafSubscriber>();
  d.Subscribe(base.get(), true);
  d.Subscribe(deaf.get(), true);
  RaiseAll(d);
  EXPECT_EQ(log, Log());
}

TEST(DataRecordEventDispatcher, ListenersHearInSubscriberOrder) {
  Log log;
  TRecordEventDispatcher d(nullptr);  // a record's own dispatcher is of the base kind
  RefPtr<TDataRecorder> high = New<TDataRecorder>("high", &log);
  RefPtr<TDataRecorder> normal = New<TDataRecorder>("normal", &log);
  d.Subscribe(high.get(), true);
  d.Subscribe(normal.get(), false);  // goes to the front
  // The operations are static and take the dispatcher as an argument, so they work on one of the
  // base kind too. The listener subscribed last was put in front and hears the event first.
  D::DoOnAfterPermanentAdd(d, nullptr);
  EXPECT_EQ(log, Log({"normal:AfterPermanentAdd", "high:AfterPermanentAdd"}));
}

TEST(DataRecordEventDispatcher, NobodyHearsWhileDisabledOrLocked) {
  struct Case {
    const char* name;
    std::function<void(TEventDispatcher&, OwnerStub&)> silence;
  };
  const Case cases[] = {
      {"disabled", [](TEventDispatcher& d, OwnerStub&) { d.SetEnabled(false); }},
      {"locked", [](TEventDispatcher& d, OwnerStub&) { d.SetLocked(true); }},
      {"owner locked", [](TEventDispatcher&, OwnerStub& o) { o.Locked = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    // Declared before the dispatcher, which keeps its address, so that it is destroyed after it.
    OwnerStub owner;
    TDataRecordEventDispatcher d(&owner);
    RefPtr<TDataRecorder> a = New<TDataRecorder>("a", &log);
    d.Subscribe(a.get(), true);
    // Silenced only after subscribing, so the empty log shows that the state is looked at when an
    // event is raised. Each of the three switches is enough alone.
    c.silence(d, owner);
    RaiseAll(d);
    EXPECT_EQ(log, Log());
  }
}

TEST(DataRecordEventDispatcher, WhatTheFirstListenerDoesToThePass) {
  // Leaving with the second during the pass: the shortened list gives no subscriber. An
  // error: the pass ends and the error reaches the raiser.
  struct Case {
    const char* name;
    bool raises;
    // What the log must hold after the pass, in both cases without an entry of the second
    // listener.
    Log heard;
  };
  const Case cases[] = {{"both leave", false, {"first:BeforePermanentDelete"}}, {"raises", true, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    TDataRecordEventDispatcher d(nullptr);
    RefPtr<TDataRecorder> first = New<TDataRecorder>("first", &log);
    RefPtr<TDataRecorder> second = New<TDataRecorder>("second", &log);
    d.Subscribe(first.get(), true);
    d.Subscribe(second.get(), true);
    // The hook captures by reference, so the first recorder does not hold a counted reference to
    // itself. The RefPtrs of the test keep both recorders alive after they have left the
    // dispatcher.
    first->OnEvent = [&] {
      if (c.raises) throw Exception("stop");
      d.Unsubscribe(first.get());
      d.Unsubscribe(second.get());
    };
    if (c.raises)
      EXPECT_THROW(D::DoOnBeforePermanentDelete(d, nullptr), Exception);
    else
      D::DoOnBeforePermanentDelete(d, nullptr);
    // When both leave, the first still writes its own entry once its hook returns, and the second
    // is not reached. When the hook throws, even the first entry is missing.
    EXPECT_EQ(log, c.heard);
  }
}

}  // namespace
}  // namespace velmoran::test
