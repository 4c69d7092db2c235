/*
 * Passes data record events from a dispatcher to those of its subscribers that implement the
 * matching listener interface. Each public operation names one interface and wraps its arguments
 * in a lambda, while the shared Tell template walks the subscribers and makes the calls. Nothing
 * is stored here: the dispatcher, the sender and the files come from the caller. The calls are
 * synchronous, so an operation returns only after its last listener has.
 */
#include "client/records/events/data_record_event_dispatcher.h"

namespace velmoran {

namespace {

// Tells every subscriber of the pass that answers L; the count is read once.
template <class L, class F>
void Tell(const TEventDispatcher& d, F&& tell) {
  // Fixes the length of the pass: a listener that subscribes another one while being told does not
  // lengthen the loop.
  const int32_t count = d.GetCount();
  for (int32_t k = 0; k < count; ++k) {
    // The reference keeps the subscriber alive while it is told.
    const RefPtr<IInterface> sync = d.GetSyncs(k);
    // A cast from IInterface to an unrelated or virtually derived interface has to be resolved at
    // run time. It yields null both for an empty reference and for a subscriber without L, so one
    // test covers the two cases.
    if (L* listener = dynamic_cast<L*>(sync.get())) tell(listener);
  }
}

}  // namespace

// L is named explicitly since it cannot be deduced from the lambda. Capturing by reference is
// enough, as Tell runs the lambda before this method returns.
void TDataRecordEventDispatcher::DoOnBeforePermanentAdd(const TEventDispatcher& d, TDataRecord* sender) {
  Tell<IOnBeforePermanentAdd>(d, [&](IOnBeforePermanentAdd* l) { l->OnBeforePermanentAdd(sender); });
}

void TDataRecordEventDispatcher::DoOnAfterPermanentAdd(const TEventDispatcher& d, TDataRecord* sender) {
  Tell<IOnAfterPermanentAdd>(d, [&](IOnAfterPermanentAdd* l) { l->OnAfterPermanentAdd(sender); });
}

void TDataRecordEventDispatcher::DoOnBeforePermanentChange(const TEventDispatcher& d, TDataRecord* sender) {
  Tell<IOnBeforePermanentChange>(d, [&](IOnBeforePermanentChange* l) { l->OnBeforePermanentChange(sender); });
}

void TDataRecordEventDispatcher::DoOnAfterPermanentChange(const TEventDispatcher& d, TDataRecord* sender) {
  Tell<IOnAfterPermanentChange>(d, [&](IOnAfterPermanentChange* l) { l->OnAfterPermanentChange(sender); });
}

void TDataRecordEventDispatcher::DoOnBeforePermanentDelete(const TEventDispatcher& d, TDataRecord* sender) {
  Tell<IOnBeforePermanentDelete>(d, [&](IOnBeforePermanentDelete* l) { l->OnBeforePermanentDelete(sender); });
}

void TDataRecordEventDispatcher::DoOnAfterPermanentDelete(const TEventDispatcher& d, TDataRecord* sender) {
  Tell<IOnAfterPermanentDelete>(d, [&](IOnAfterPermanentDelete* l) { l->OnAfterPermanentDelete(sender); });
}

// The operation code is forwarded unchanged, so listeners must tell the cases apart themselves.
// One that pairs both events has to match 4 here with 3 in the after event for an undo.
void TDataRecordEventDispatcher::DoOnBeforeCheckOut(const TEventDispatcher& d, TDataRecord* sender,
                                                    uint16_t operation) {
  Tell<IOnBeforeCheckOut>(d, [&](IOnBeforeCheckOut* l) { l->OnBeforeCheckOut(sender, operation); });
}

void TDataRecordEventDispatcher::DoOnAfterCheckOut(const TEventDispatcher& d, TDataRecord* sender,
                                                   uint16_t operation) {
  Tell<IOnAfterCheckOut>(d, [&](IOnAfterCheckOut* l) { l->OnAfterCheckOut(sender, operation); });
}

void TDataRecordEventDispatcher::DoOnFilesAdd(const TEventDispatcher& d, TDataRecord* sender, TDocumentFiles* files,
                                              TDocumentFile* file) {
  Tell<IOnFilesAdd>(d, [&](IOnFilesAdd* l) { l->OnFilesAdd(sender, files, file); });
}

void TDataRecordEventDispatcher::DoOnFilesDelete(const TEventDispatcher& d, TDataRecord* sender,
                                                 TDocumentFiles* files, TDocumentFile* file) {
  Tell<IOnFilesDelete>(d, [&](IOnFilesDelete* l) { l->OnFilesDelete(sender, files, file); });
}

// No single file is passed, because the event concerns the whole list.
void TDataRecordEventDispatcher::DoOnFilesClear(const TEventDispatcher& d, TDataRecord* sender,
                                                TDocumentFiles* files) {
  Tell<IOnFilesClear>(d, [&](IOnFilesClear* l) { l->OnFilesClear(sender, files); });
}

void TDataRecordEventDispatcher::DoOnFilesOpen(const TEventDispatcher& d, TDataRecord* sender,
                                               TDocumentFiles* files) {
  Tell<IOnFilesOpen>(d, [&](IOnFilesOpen* l) { l->OnFilesOpen(sender, files); });
}

// Both statuses are forwarded without comparing them. For example, prevStatus 0 with status 1
// reports a record going from unread to read.
void TDataRecordEventDispatcher::OnUserAccessChanged(const TEventDispatcher& d, TDataRecord* sender,
                                                     uint16_t prevStatus, uint16_t status) {
  Tell<IOnUserAccessChanged>(d,
                             [&](IOnUserAccessChanged* l) { l->OnUserAccessChanged(sender, prevStatus, status); });
}

}  // namespace velmoran
