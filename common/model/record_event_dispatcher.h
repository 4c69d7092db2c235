// TRecordEventDispatcher: the dispatcher of records and record lists, with one operation
// per event. Each operation tells, in subscriber order, every subscriber that answers the
// event's listener interface (common/model/record_event_listeners.h).
//
// Which subscribers a pass reaches:
//   - most events: GetCount, so none while the dispatcher is disabled or locked;
//   - DoUpdateStatusChanged: every subscriber, whatever the lock and the switch;
//   - DoClear and DoClose: every subscriber when forced, else as most events;
//   - both DoDestroy: as most events, but from the last subscriber to the first.
// The count is read once at the start of a pass. An exception from a listener ends the
// pass and propagates; the remaining subscribers are not told.
//
// Threads: one thread at a time; nothing is synchronised beyond TEventDispatcher.
#pragma once

#include <cstdint>
#include <string>

#include "common/model/event_dispatcher.h"
#include "common/model/record_event_listeners.h"

namespace velmoran {

class TRecordEventDispatcher : public TEventDispatcher {
public:
  using TEventDispatcher::TEventDispatcher;

  // Record events.
  void DoOnBeforeSave(TRecord* sender);
  void DoOnAfterSave(TRecord* sender);
  void DoBeforeEdit(TRecord* sender);
  void DoAfterEdit(TRecord* sender);
  void DoBeforeDelete(TRecord* sender);
  void DoAfterDelete(TRecord* sender);
  void DoBeforeCancel(TRecord* sender);
  void DoAfterCancel(TRecord* sender);
  void DoBeforeChange(TRecord* sender, int32_t fieldIdx, const std::string& fieldName);
  void DoAfterChange(TRecord* sender, int32_t fieldIdx, const std::string& fieldName);
  void DoCalcFields(TRecord* sender);
  void DoUpdateStatusChanged(TRecord* sender, TRecordStatus prevStatus, TRecordStatus status);
  void DoDestroy(TRecord* sender);

  // Record-list events.
  void DoOpen(TRecords* sender);
  void DoClose(TRecords* sender, bool forceEvent);
  void DoClear(TRecords* sender, bool forceEvent);
  void DoBeforeInsert(TRecords* sender);
  void DoAfterInsert(TRecords* sender, TRecord* newRecord);
  void DoBeforeSort(TRecords* sender);
  void DoAfterSort(TRecords* sender);
  void DoDestroy(TRecords* sender);

private:
  int32_t CountFor(bool forceEvent) const { return forceEvent ? GetRegisteredCount() : GetCount(); }
};

}  // namespace velmoran
