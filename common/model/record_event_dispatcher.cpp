/*
 * Passes record and record-list events on to the subscribers that answer the matching listener
 * interface. An operation picks a subscriber count and hands it, with a lambda carrying the
 * event's arguments, to NotifyAscending or NotifyDescending, whose template argument names the
 * interface asked for. The count decides who hears the event, and the choice of helper decides the
 * order. No state is kept between calls, so the caller itself raises both halves of a before/after
 * pair.
 */
#include "common/model/record_event_dispatcher.h"

namespace velmoran {

// A listener has no return value to answer with, so only an exception gets back to the caller.
// Listeners told before the one that threw get no second call to undo what they did.
void TRecordEventDispatcher::DoOnBeforeSave(TRecord* sender) {
  NotifyAscending<IOnBeforeSaveSync>(GetCount(), [&](IOnBeforeSaveSync* l) { l->OnBeforeSave(sender); });
}

void TRecordEventDispatcher::DoOnAfterSave(TRecord* sender) {
  NotifyAscending<IOnAfterSaveSync>(GetCount(), [&](IOnAfterSaveSync* l) { l->OnAfterSave(sender); });
}

void TRecordEventDispatcher::DoBeforeEdit(TRecord* sender) {
  NotifyAscending<IOnBeforeEditSync>(GetCount(), [&](IOnBeforeEditSync* l) { l->OnBeforeEdit(sender); });
}

void TRecordEventDispatcher::DoAfterEdit(TRecord* sender) {
  NotifyAscending<IOnAfterEditSync>(GetCount(), [&](IOnAfterEditSync* l) { l->OnAfterEdit(sender); });
}

void TRecordEventDispatcher::DoBeforeDelete(TRecord* sender) {
  NotifyAscending<IOnBeforeDeleteSync>(GetCount(), [&](IOnBeforeDeleteSync* l) { l->OnBeforeDelete(sender); });
}

void TRecordEventDispatcher::DoAfterDelete(TRecord* sender) {
  NotifyAscending<IOnAfterDeleteSync>(GetCount(), [&](IOnAfterDeleteSync* l) { l->OnAfterDelete(sender); });
}

void TRecordEventDispatcher::DoBeforeCancel(TRecord* sender) {
  NotifyAscending<IOnBeforeCancelSync>(GetCount(), [&](IOnBeforeCancelSync* l) { l->OnBeforeCancel(sender); });
}

void TRecordEventDispatcher::DoAfterCancel(TRecord* sender) {
  NotifyAscending<IOnAfterCancelSync>(GetCount(), [&](IOnAfterCancelSync* l) { l->OnAfterCancel(sender); });
}

// The index and the name go through as given and are not checked against each other. The name
// stays the caller's string, so a listener that needs it later must copy it.
void TRecordEventDispatcher::DoBeforeChange(TRecord* sender, int32_t fieldIdx, const std::string& fieldName) {
  NotifyAscending<IOnBeforeChangeSync>(
      GetCount(), [&](IOnBeforeChangeSync* l) { l->OnBeforeChange(sender, fieldIdx, fieldName); });
}

void TRecordEventDispatcher::DoAfterChange(TRecord* sender, int32_t fieldIdx, const std::string& fieldName) {
  NotifyAscending<IOnAfterChangeSync>(
      GetCount(), [&](IOnAfterChangeSync* l) { l->OnAfterChange(sender, fieldIdx, fieldName); });
}

void TRecordEventDispatcher::DoCalcFields(TRecord* sender) {
  NotifyAscending<IOnCalcFieldsSync>(GetCount(), [&](IOnCalcFieldsSync* l) { l->OnCalcFields(sender); });
}

// The two statuses are not compared here: a call with the same status twice is still passed on.
void TRecordEventDispatcher::DoUpdateStatusChanged(TRecord* sender, TRecordStatus prevStatus, TRecordStatus status) {
  // Status changes pass the lock and the enabled switch.
  NotifyAscending<IOnStatusChangedSync>(
      GetRegisteredCount(), [&](IOnStatusChangedSync* l) { l->OnStatusChanged(sender, prevStatus, status); });
}

// With subscribers A, B and C added in that order, C is told first and A last. The static type of
// the sender picks between this overload and the one for lists, and each asks for a different
// interface.
void TRecordEventDispatcher::DoDestroy(TRecord* sender) {
  NotifyDescending<IOnRecordDestroySync>(GetCount(), [&](IOnRecordDestroySync* l) { l->OnDestroy(sender); });
}

void TRecordEventDispatcher::DoOpen(TRecords* sender) {
  NotifyAscending<IOnOpenSync>(GetCount(), [&](IOnOpenSync* l) { l->OnOpen(sender); });
}

// With five subscribers and the events locked, a forced call reaches all five and an unforced one
// none. The listener is not told which of the two it was.
void TRecordEventDispatcher::DoClose(TRecords* sender, bool forceEvent) {
  NotifyAscending<IOnCloseSync>(CountFor(forceEvent), [&](IOnCloseSync* l) { l->OnClose(sender); });
}

void TRecordEventDispatcher::DoClear(TRecords* sender, bool forceEvent) {
  NotifyAscending<IOnClearSync>(CountFor(forceEvent), [&](IOnClearSync* l) { l->OnClear(sender); });
}

void TRecordEventDispatcher::DoBeforeInsert(TRecords* sender) {
  NotifyAscending<IOnBeforeInsertSync>(GetCount(), [&](IOnBeforeInsertSync* l) { l->OnBeforeInsert(sender); });
}

void TRecordEventDispatcher::DoAfterInsert(TRecords* sender, TRecord* newRecord) {
  NotifyAscending<IOnAfterInsertSync>(GetCount(),
                                      [&](IOnAfterInsertSync* l) { l->OnAfterInsert(sender, newRecord); });
}

void TRecordEventDispatcher::DoBeforeSort(TRecords* sender) {
  NotifyAscending<IOnSortSync>(GetCount(), [&](IOnSortSync* l) { l->OnBeforeSort(sender); });
}

// The count is read anew for this half, so a lock taken after DoBeforeSort silences it and a
// subscriber may see a sort begin without seeing it end.
void TRecordEventDispatcher::DoAfterSort(TRecords* sender) {
  NotifyAscending<IOnSortSync>(GetCount(), [&](IOnSortSync* l) { l->OnAfterSort(sender); });
}

void TRecordEventDispatcher::DoDestroy(TRecords* sender) {
  NotifyDescending<IOnRecordsDestroySync>(GetCount(), [&](IOnRecordsDestroySync* l) { l->OnDestroy(sender); });
}

}  // namespace velmoran
