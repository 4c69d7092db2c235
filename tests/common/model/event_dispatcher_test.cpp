/*
 * Tests how TRecordEventDispatcher orders, filters and ends its event passes. Named recorders
 * subscribe to a dispatcher and write one text line per event into a shared EventLog, so comparing
 * the log checks the receivers, their order and the passed arguments together. Most tests use the
 * Subscribers fixture, whose four recorders end up in the order B, A, C, D; the expected logs
 * follow from that order. Dispatchers, recorders and logs are built anew for each test or table
 * row, so a lock or subscription from one case cannot affect the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/model/record_event_dispatcher.h"
#include "platform/exception.h"
#include "support/record_event_recorder.h"

using namespace velmoran;
using velmoran::testing::EventLog;
using velmoran::testing::TDeafSubscriber;
using velmoran::testing::TEventRecorder;

namespace {

// An owner whose event lock the test sets.
class TFakeOwner : public TInterfacedObject, public virtual IEventDispatcherOwner {
public:
  // Locked is set after the dispatcher has been built and filled, so the dispatcher has to ask its
  // owner again later; a value kept from construction would fail the owner's lock rows.
  bool GetLockEvents() override { return Locked; }
  bool Locked = false;
};

// The sender pointers are only passed through; the dispatcher never looks at them.
TRecord* const kRecord = reinterpret_cast<TRecord*>(uintptr_t{0x1000});
// The pointer type also picks the overload: DoDestroy(kRecord) logs RecordDestroy,
// DoDestroy(kRecords) logs RecordsDestroy.
TRecords* const kRecords = reinterpret_cast<TRecords*>(uintptr_t{0x2000});

using Fire = std::function<void(TRecordEventDispatcher&)>;

// The log must stay declared before the recorders: members are initialized in declaration order,
// and each recorder is given the address of the log.
struct Subscribers {
  EventLog log;
  RefPtr<TEventRecorder> a{New<TEventRecorder>("A", &log)};
  RefPtr<TEventRecorder> b{New<TEventRecorder>("B", &log)};
  RefPtr<TEventRecorder> c{New<TEventRecorder>("C", &log)};
  RefPtr<TEventRecorder> d{New<TEventRecorder>("D", &log)};

  // A and B normal, C and D high, subscribed in that order.
  void SubscribeTo(TEventDispatcher& dispatcher) {
    // The list grows as A; then B, A, because a normal subscriber is put in front; then B, A, C
    // and B, A, C, D, because high ones are added at the end.
    dispatcher.Subscribe(a.get(), false);
    dispatcher.Subscribe(b.get(), false);
    dispatcher.Subscribe(c.get(), true);
    dispatcher.Subscribe(d.get(), true);
  }
};

}  // namespace

TEST(EventDispatcher, NormalSubscribersGoInFrontHighOnesBehind) {
  TRecordEventDispatcher dispatcher(nullptr);
  Subscribers s;
  s.SubscribeTo(dispatcher);
  ASSERT_EQ(dispatcher.GetRegisteredCount(), 4);

  dispatcher.DoAfterChange(kRecord, 2, "NAME");
  EXPECT_EQ(s.log, (EventLog{"B:AfterChange(2,NAME)", "A:AfterChange(2,NAME)", "C:AfterChange(2,NAME)",
                             "D:AfterChange(2,NAME)"}));

  // Both destroy events walk from the last subscriber to the first.
  s.log.clear();
  dispatcher.DoDestroy(kRecord);
  dispatcher.DoDestroy(kRecords);
  // The change event above ran B, A, C, D, so the reverse is D, C, A, B. Each overload makes its
  // own full pass, which gives eight lines.
  EXPECT_EQ(s.log, (EventLog{"D:RecordDestroy", "C:RecordDestroy", "A:RecordDestroy", "B:RecordDestroy",
                             "D:RecordsDestroy", "C:RecordsDestroy", "A:RecordsDestroy", "B:RecordsDestroy"}));
}

TEST(EventDispatcher, SubscribingTwiceKeepsTheFirstPlace) {
  TRecordEventDispatcher dispatcher(nullptr);
  Subscribers s;
  s.SubscribeTo(dispatcher);
  dispatcher.Subscribe(s.d.get(), false);  // already there, as a high subscriber
  // The priority of a repeated call is ignored: D stays last although it now asks for normal, and
  // B stays first although it asks for high.
  dispatcher.Subscribe(s.b.get(), true);
  // A null subscriber is dropped without an error and takes no place, so the count stays 4.
  dispatcher.Subscribe(nullptr, false);
  ASSERT_EQ(dispatcher.GetRegisteredCount(), 4);
  dispatcher.DoCalcFields(kRecord);
  EXPECT_EQ(s.log, (EventLog{"B:CalcFields", "A:CalcFields", "C:CalcFields", "D:CalcFields"}));

  dispatcher.Unsubscribe(s.a.get());
  dispatcher.Unsubscribe(s.a.get());  // absent: no effect
  EXPECT_EQ(dispatcher.GetRegisteredCount(), 3);
}

TEST(EventDispatcher, SyncsOutsideTheListAreNull) {
  TRecordEventDispatcher dispatcher(nullptr);
  Subscribers s;
  s.SubscribeTo(dispatcher);
  // With four subscribers the valid indices are 0 to 3; -1 and 4 are the nearest ones outside, and
  // both give null instead of an error.
  EXPECT_EQ(dispatcher.GetSyncs(-1), nullptr);
  EXPECT_EQ(dispatcher.GetSyncs(4), nullptr);
  // The cast takes the recorder's IInterface base, so the same kind of pointer is compared on both
  // sides. Index 0 is B, the normal subscriber added last.
  EXPECT_EQ(dispatcher.GetSyncs(0).get(), static_cast<IInterface*>(s.b.get()));
  EXPECT_EQ(dispatcher.GetSyncs(3).get(), static_cast<IInterface*>(s.d.get()));
}

TEST(EventDispatcher, EachOperationTellsItsOwnListenerWithItsArguments) {
  const struct {
    const char* name;
    Fire fire;
    // The whole expected log, with the arguments in parentheses. Enum values appear as numbers:
    // usUnmodified to usModified reads (0,1).
    const char* told;
  } cases[] = {
      {"DoOnBeforeSave", [](auto& d) { d.DoOnBeforeSave(kRecord); }, "A:BeforeSave"},
      {"DoOnAfterSave", [](auto& d) { d.DoOnAfterSave(kRecord); }, "A:AfterSave"},
      {"DoBeforeEdit", [](auto& d) { d.DoBeforeEdit(kRecord); }, "A:BeforeEdit"},
      {"DoAfterEdit", [](auto& d) { d.DoAfterEdit(kRecord); }, "A:AfterEdit"},
      {"DoBeforeDelete", [](auto& d) { d.DoBeforeDelete(kRecord); }, "A:BeforeDelete"},
      {"DoAfterDelete", [](auto& d) { d.DoAfterDelete(kRecord); }, "A:AfterDelete"},
      {"DoBeforeCancel", [](auto& d) { d.DoBeforeCancel(kRecord); }, "A:BeforeCancel"},
      {"DoAfterCancel", [](auto& d) { d.DoAfterCancel(kRecord); }, "A:AfterCancel"},
      {"DoBeforeChange", [](auto& d) { d.DoBeforeChange(kRecord, -1, ""); }, "A:BeforeChange(-1,)"},
      {"DoAfterChange", [](auto& d) { d.DoAfterChange(kRecord, 7, "X"); }, "A:AfterChange(7,X)"},
      {"DoCalcFields", [](auto& d) { d.DoCalcFields(kRecord); }, "A:CalcFields"},
      {"DoUpdateStatusChanged", [](auto& d) { d.DoUpdateStatusChanged(kRecord, usUnmodified, usModified); },
       "A:StatusChanged(0,1)"},
      {"DoDestroy(record)", [](auto& d) { d.DoDestroy(kRecord); }, "A:RecordDestroy"},
      {"DoOpen", [](auto& d) { d.DoOpen(kRecords); }, "A:Open"},
      {"DoClose", [](auto& d) { d.DoClose(kRecords, false); }, "A:Close"},
      {"DoClear", [](auto& d) { d.DoClear(kRecords, false); }, "A:Clear"},
      {"DoBeforeInsert", [](auto& d) { d.DoBeforeInsert(kRecords); }, "A:BeforeInsert"},
      {"DoAfterInsert", [](auto& d) { d.DoAfterInsert(kRecords, kRecord); }, "A:AfterInsert"},
      // One listener interface carries both sort events.
      {"DoBeforeSort", [](auto& d) { d.DoBeforeSort(kRecords); }, "A:BeforeSort"},
      {"DoAfterSort", [](auto& d) { d.DoAfterSort(kRecords); }, "A:AfterSort"},
      {"DoDestroy(list)", [](auto& d) { d.DoDestroy(kRecords); }, "A:RecordsDestroy"},
  };
  for (const auto& c : cases) {
    TRecordEventDispatcher dispatcher(nullptr);
    EventLog log;
    RefPtr<TEventRecorder> a(New<TEventRecorder>("A", &log));
    RefPtr<TDeafSubscriber> deaf(New<TDeafSubscriber>());
    // The deaf subscriber is normal and so stands before A, which is high. A forward pass must get
    // past it to reach A; a destroy pass meets A first and must then cope with it.
    dispatcher.Subscribe(deaf.get(), false);
    dispatcher.Subscribe(a.get(), true);
    c.fire(dispatcher);
    // The log must equal this one line, so an operation that also told a second listener would
    // fail as well.
    EXPECT_EQ(log, EventLog{c.told}) << c.name;
  }
}

// Which events pass while the dispatcher is disabled, locked by itself or locked by its owner.
TEST(EventDispatcher, SuppressedEventsAndThoseThatPassTheLock) {
  const struct {
    const char* name;
    Fire fire;
    // One flag per event is enough because the three ways of suppressing give the same result for
    // it. The forced forms of DoClear and DoClose pass, the unforced ones do not.
    bool passes;
  } events[] = {
      {"DoAfterChange", [](auto& d) { d.DoAfterChange(kRecord, 0, "ID"); }, false},
      {"DoOnAfterSave", [](auto& d) { d.DoOnAfterSave(kRecord); }, false},
      {"DoDestroy(record)", [](auto& d) { d.DoDestroy(kRecord); }, false},
      {"DoAfterSort", [](auto& d) { d.DoAfterSort(kRecords); }, false},
      {"DoUpdateStatusChanged", [](auto& d) { d.DoUpdateStatusChanged(kRecord, usNew, usUnmodified); }, true},
      {"DoClear forced", [](auto& d) { d.DoClear(kRecords, true); }, true},
      {"DoClear", [](auto& d) { d.DoClear(kRecords, false); }, false},
      {"DoClose forced", [](auto& d) { d.DoClose(kRecords, true); }, true},
      {"DoClose", [](auto& d) { d.DoClose(kRecords, false); }, false},
  };
  const struct {
    const char* name;
    std::function<void(TRecordEventDispatcher&, TFakeOwner&)> suppress;
  } modes[] = {
      {"disabled", [](auto& d, auto&) { d.SetEnabled(false); }},
      {"own lock", [](auto& d, auto&) { d.SetLocked(true); }},
      {"owner's lock", [](auto&, auto& o) { o.Locked = true; }},
  };
  for (const auto& mode : modes) {
    for (const auto& e : events) {
      // A new owner, dispatcher and log for each of the 3 x 9 combinations keeps a lock or log
      // line from reaching the next one.
      RefPtr<TFakeOwner> owner(New<TFakeOwner>());
      TRecordEventDispatcher dispatcher(owner.get());
      Subscribers s;
      s.SubscribeTo(dispatcher);
      mode.suppress(dispatcher, *owner);
      // GetCount reports 0 here although four are subscribed, yet the passing events below still
      // reach all four. Their loop therefore cannot take its limit from GetCount.
      EXPECT_EQ(dispatcher.GetCount(), 0) << mode.name;
      e.fire(dispatcher);
      EXPECT_EQ(s.log.size(), e.passes ? 4u : 0u) << mode.name << " / " << e.name;
    }
  }
}

TEST(EventDispatcher, LockingNestsAndAnUnbalancedUnlockFailsTheAssertion) {
  TRecordEventDispatcher dispatcher(nullptr);
  Subscribers s;
  s.SubscribeTo(dispatcher);
  dispatcher.SetLocked(true);
  dispatcher.SetLocked(true);
  // The lock count goes 1, 2 and back to 1 here, so events are still locked; only the second
  // unlock brings it to 0.
  dispatcher.SetLocked(false);
  EXPECT_TRUE(dispatcher.GetLocked());
  dispatcher.SetLocked(false);
  EXPECT_FALSE(dispatcher.GetLocked());
  EXPECT_EQ(dispatcher.GetCount(), 4);

  try {
    dispatcher.SetLocked(false);
    FAIL() << "an unbalanced unlock must fail";
  } catch (const EAssertionFailed& e) {
    // rfind with position 0 matches only at the start of the message, so text that follows the
    // prefix is not checked.
    EXPECT_EQ(e.Message().rfind("LockEvents is negative", 0), 0u) << e.Message();
  }
  // The count is not left negative: the next lock silences the events again.
  EXPECT_EQ(dispatcher.LockCount(), 0);
  // Had the failed unlock left the count at -1, this lock would only raise it to 0 and DoAfterEdit
  // would reach the subscribers.
  dispatcher.SetLocked(true);
  EXPECT_TRUE(dispatcher.GetLocked());
  dispatcher.DoAfterEdit(kRecord);
  EXPECT_TRUE(s.log.empty());
}

TEST(EventDispatcher, AListenerErrorEndsThePass) {
  TRecordEventDispatcher dispatcher(nullptr);
  Subscribers s;
  s.SubscribeTo(dispatcher);
  s.a->OnEvent = [](const std::string&) { throw Exception("refused"); };
  EXPECT_THROW(dispatcher.DoBeforeEdit(kRecord), Exception);
  // The pass runs B, A, C, D. B is logged, A throws before its own line is written, and the error
  // leaves DoBeforeEdit before C and D are reached.
  EXPECT_EQ(s.log, EventLog{"B:BeforeEdit"});
}

TEST(EventDispatcher, ChangingSubscriptionsDuringAPassIsSafe) {
  TRecordEventDispatcher dispatcher(nullptr);
  Subscribers s;
  s.SubscribeTo(dispatcher);  // order B, A, C, D
  // B drops itself and A: the count read at the start stays 4, later indices see the
  // shortened list (C moves to index 0, D to 1) and then nothing.
  s.b->OnEvent = [&](const std::string&) {
    dispatcher.Unsubscribe(s.b.get());
    dispatcher.Unsubscribe(s.a.get());
  };
  dispatcher.DoOnBeforeSave(kRecord);
  // C is missed in this pass because it slid into index 0, which was already done. It stays
  // subscribed with D, hence the count of 2.
  EXPECT_EQ(s.log, (EventLog{"B:BeforeSave", "D:BeforeSave"}));
  EXPECT_EQ(dispatcher.GetRegisteredCount(), 2);
}

TEST(EventDispatcher, ASubscriberDroppedDuringItsOwnCallStaysAliveUntilItReturns) {
  TRecordEventDispatcher dispatcher(nullptr);
  EventLog log;
  // This stays a raw pointer because a RefPtr would add a second reference and keep the recorder
  // alive whatever the dispatcher did.
  auto* only = New<TEventRecorder>("X", &log);
  dispatcher.Subscribe(only, false);  // the dispatcher holds the one reference
  only->OnEvent = [&](const std::string&) { dispatcher.Unsubscribe(only); };
  dispatcher.DoOpen(kRecords);  // writes its log line after unsubscribing
  // The recorder has lost its one reference by now, so only the log and the dispatcher may be used
  // from here on.
  EXPECT_EQ(log, EventLog{"X:Open"});
  EXPECT_EQ(dispatcher.GetRegisteredCount(), 0);
}
