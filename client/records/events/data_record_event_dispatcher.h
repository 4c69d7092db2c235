// TDataRecordEventDispatcher: the dispatcher of data record lists, which adds the events
// of data records (client/records/data_record_event_listeners.h) to those of the base
// dispatcher. A record's own dispatcher and a list's dispatcher of the base kind carry the
// same events, so each operation is a class operation that tells the subscribers of any
// dispatcher it is given.
//
// Every operation reads the dispatcher's count once (GetCount: 0 while it is disabled or
// its owner's events are locked) and tells, from index 0 up, each subscriber that answers
// the event's interface; a subscriber that left meanwhile is skipped. An exception from a
// listener ends the pass and propagates.
//
// Not counted: the record or list that made it frees it.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>

#include "client/records/events/data_record_event_listeners.h"
#include "common/model/record_event_dispatcher.h"

namespace velmoran {

class TDataRecordEventDispatcher : public TRecordEventDispatcher {
public:
  using TRecordEventDispatcher::TRecordEventDispatcher;

  static void DoOnBeforePermanentAdd(const TEventDispatcher& d, TDataRecord* sender);
  static void DoOnAfterPermanentAdd(const TEventDispatcher& d, TDataRecord* sender);
  static void DoOnBeforePermanentChange(const TEventDispatcher& d, TDataRecord* sender);
  static void DoOnAfterPermanentChange(const TEventDispatcher& d, TDataRecord* sender);
  static void DoOnBeforePermanentDelete(const TEventDispatcher& d, TDataRecord* sender);
  static void DoOnAfterPermanentDelete(const TEventDispatcher& d, TDataRecord* sender);
  // operation: 1 check-out, 2 check-in, 4 before the undo of a check-out, 3 after it.
  static void DoOnBeforeCheckOut(const TEventDispatcher& d, TDataRecord* sender, uint16_t operation);
  static void DoOnAfterCheckOut(const TEventDispatcher& d, TDataRecord* sender, uint16_t operation);
  static void DoOnFilesAdd(const TEventDispatcher& d, TDataRecord* sender, TDocumentFiles* files,
                           TDocumentFile* file);
  static void DoOnFilesDelete(const TEventDispatcher& d, TDataRecord* sender, TDocumentFiles* files,
                              TDocumentFile* file);
  static void DoOnFilesClear(const TEventDispatcher& d, TDataRecord* sender, TDocumentFiles* files);
  static void DoOnFilesOpen(const TEventDispatcher& d, TDataRecord* sender, TDocumentFiles* files);
  static void OnUserAccessChanged(const TEventDispatcher& d, TDataRecord* sender, uint16_t prevStatus,
                                  uint16_t status);
};

}  // namespace velmoran
