// A subscriber that answers every record and record-list listener interface and writes
// each event it is told into a shared log as "<name>:<event>[(<arguments>)]", and one that
// answers none. For the tests of the dispatchers and of the records that raise events.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/model/record_event_listeners.h"

namespace velmoran::testing {

using EventLog = std::vector<std::string>;

// Every listener method ends in Write, so the hook, the name prefix and the log format are the
// same for all events. A new listener interface needs a base here and a method that calls Write
// with a distinct event name.
class TEventRecorder : public TInterfacedObject,
                       public virtual IOnBeforeSaveSync,
                       public virtual IOnAfterSaveSync,
                       public virtual IOnBeforeEditSync,
                       public virtual IOnAfterEditSync,
                       public virtual IOnBeforeDeleteSync,
                       public virtual IOnAfterDeleteSync,
                       public virtual IOnBeforeCancelSync,
                       public virtual IOnAfterCancelSync,
                       public virtual IOnBeforeChangeSync,
                       public virtual IOnAfterChangeSync,
                       public virtual IOnCalcFieldsSync,
                       public virtual IOnStatusChangedSync,
                       public virtual IOnRecordDestroySync,
                       public virtual IOnOpenSync,
                       public virtual IOnCloseSync,
                       public virtual IOnClearSync,
                       public virtual IOnBeforeInsertSync,
                       public virtual IOnAfterInsertSync,
                       public virtual IOnSortSync,
                       public virtual IOnRecordsDestroySync {
public:
  // The log is borrowed, not owned: it must be non-null and outlive the recorder, since each event
  // is appended through this pointer.
  TEventRecorder(std::string name, EventLog* log) : fName(std::move(name)), fLog(log) {}

  // Runs before the event is written to the log (to throw, or to change subscriptions).
  std::function<void(const std::string& event)> OnEvent;

  void OnBeforeSave(TRecord*) override { Write("BeforeSave"); }
  void OnAfterSave(TRecord*) override { Write("AfterSave"); }
  void OnBeforeEdit(TRecord*) override { Write("BeforeEdit"); }
  void OnAfterEdit(TRecord*) override { Write("AfterEdit"); }
  void OnBeforeDelete(TRecord*) override { Write("BeforeDelete"); }
  void OnAfterDelete(TRecord*) override { Write("AfterDelete"); }
  void OnBeforeCancel(TRecord*) override { Write("BeforeCancel"); }
  void OnAfterCancel(TRecord*) override { Write("AfterCancel"); }
  // A recorder named "r" told of field 2, "Name", writes "r:BeforeChange(2,Name)". With an empty
  // field name the entry still ends in "(2,)".
  void OnBeforeChange(TRecord*, int32_t fieldIdx, const std::string& fieldName) override {
    Write("BeforeChange", std::to_string(fieldIdx) + "," + fieldName);
  }
  void OnAfterChange(TRecord*, int32_t fieldIdx, const std::string& fieldName) override {
    Write("AfterChange", std::to_string(fieldIdx) + "," + fieldName);
  }
  void OnCalcFields(TRecord*) override { Write("CalcFields"); }
  // Statuses are written as numbers, previous one first, so reordering the enumerators of
  // TRecordStatus changes the expected texts.
  void OnStatusChanged(TRecord*, TRecordStatus prevStatus, TRecordStatus status) override {
    Write("StatusChanged", std::to_string(prevStatus) + "," + std::to_string(status));
  }
  // This overload and the one for TRecords differ only in the parameter type; the separate event
  // names keep them apart in the log.
  void OnDestroy(TRecord*) override { Write("RecordDestroy"); }
  void OnOpen(TRecords*) override { Write("Open"); }
  void OnClose(TRecords*) override { Write("Close"); }
  void OnClear(TRecords*) override { Write("Clear"); }
  void OnBeforeInsert(TRecords*) override { Write("BeforeInsert"); }
  // The record is not written, so the entry does not show which one was inserted.
  void OnAfterInsert(TRecords*, TRecord*) override { Write("AfterInsert"); }
  void OnBeforeSort(TRecords*) override { Write("BeforeSort"); }
  void OnAfterSort(TRecords*) override { Write("AfterSort"); }
  void OnDestroy(TRecords*) override { Write("RecordsDestroy"); }

private:
  // Empty args leave out the parentheses altogether, as in "r:Open".
  void Write(const std::string& event, const std::string& args = {}) {
    // The hook gets the bare event name, without recorder name or arguments. If it throws, the
    // entry is not written and the exception reaches whoever raised the event.
    if (OnEvent) OnEvent(event);
    // Recorders that share one log append in call order, which lets a test check the order between
    // subscribers.
    fLog->push_back(fName + ":" + event + (args.empty() ? "" : "(" + args + ")"));
  }

  std::string fName;
  EventLog* fLog;
};

// Answers no listener interface.
class TDeafSubscriber : public TInterfacedObject {};

}  // namespace velmoran::testing
