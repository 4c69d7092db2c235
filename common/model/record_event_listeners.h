// The listener interfaces of record and record-list events. A subscriber of a record's or
// list's dispatcher answers any number of them; each event reaches only the subscribers
// answering its interface. Subscribers written elsewhere (the session, the records of data
// classes, script-side objects) match the events by these identifiers, which therefore
// stay exactly as they are even where they differ in a single digit.
//
// Before-sort and after-sort share one interface with two methods.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"
#include "common/model/record_status.h"

namespace velmoran {

// Only pointers to these types appear in the signatures, so declarations are enough here. A
// listener that calls into its sender needs the full type.
class TRecord;
class TRecords;

// {5D43EAC0-2C05-41BC-AC4E-8669575ECF4E}
inline constexpr const char* IID_IOnBeforeSaveSync = "{5D43EAC0-2C05-41BC-AC4E-8669575ECF4E}";
// IInterface is a virtual base of each listener interface, so a class that answers several events
// holds one IInterface part and converts to it without ambiguity. The price is that static_cast
// cannot go from IInterface down to a listener.
class IOnBeforeSaveSync : public virtual IInterface {
public:
  virtual void OnBeforeSave(TRecord* sender) = 0;
};

// {73B5922E-8C91-41B2-A9AD-648643FF7509}
inline constexpr const char* IID_IOnAfterSaveSync = "{73B5922E-8C91-41B2-A9AD-648643FF7509}";
class IOnAfterSaveSync : public virtual IInterface {
public:
  virtual void OnAfterSave(TRecord* sender) = 0;
};

// {FFA29516-A8A6-464F-BCD3-3B18382AD4AF}
inline constexpr const char* IID_IOnBeforeEditSync = "{FFA29516-A8A6-464F-BCD3-3B18382AD4AF}";
// The identifier ends in AF and that of the after-edit interface in AE. Swapping the two would
// still compile, and would cross the events for subscribers that match by identifier.
class IOnBeforeEditSync : public virtual IInterface {
public:
  virtual void OnBeforeEdit(TRecord* sender) = 0;
};

// {FFA29516-A8A6-464F-BCD3-3B18382AD4AE}
inline constexpr const char* IID_IOnAfterEditSync = "{FFA29516-A8A6-464F-BCD3-3B18382AD4AE}";
class IOnAfterEditSync : public virtual IInterface {
public:
  virtual void OnAfterEdit(TRecord* sender) = 0;
};

// {73B5922E-8C91-C1B2-AADD-000043FF7509}
inline constexpr const char* IID_IOnBeforeDeleteSync = "{73B5922E-8C91-C1B2-AADD-000043FF7509}";
// The identifier differs from the after-delete one only in the last digit of its first group (E
// here, 3 there), and from the one for opening a list only near its end (7509 here, 7519 there).
class IOnBeforeDeleteSync : public virtual IInterface {
public:
  virtual void OnBeforeDelete(TRecord* sender) = 0;
};

// {73B59223-8C91-C1B2-AADD-000043FF7509}
inline constexpr const char* IID_IOnAfterDeleteSync = "{73B59223-8C91-C1B2-AADD-000043FF7509}";
class IOnAfterDeleteSync : public virtual IInterface {
public:
  virtual void OnAfterDelete(TRecord* sender) = 0;
};

// {1235922E-8C91-C1B2-AD0D-120043FF7509}
inline constexpr const char* IID_IOnBeforeCancelSync = "{1235922E-8C91-C1B2-AD0D-120043FF7509}";
class IOnBeforeCancelSync : public virtual IInterface {
public:
  virtual void OnBeforeCancel(TRecord* sender) = 0;
};

// {1235922E-8C91-C1B2-AD0D-121143FF7509}
inline constexpr const char* IID_IOnAfterCancelSync = "{1235922E-8C91-C1B2-AD0D-121143FF7509}";
class IOnAfterCancelSync : public virtual IInterface {
public:
  virtual void OnAfterCancel(TRecord* sender) = 0;
};

// {DACC88EF-772A-4177-A78B-8F8121D811D4}
inline constexpr const char* IID_IOnBeforeChangeSync = "{DACC88EF-772A-4177-A78B-8F8121D811D4}";
class IOnBeforeChangeSync : public virtual IInterface {
public:
  // The new value is not among the arguments: a listener learns which field is about to change,
  // not what it will become.
  virtual void OnBeforeChange(TRecord* sender, int32_t fieldIdx, const std::string& fieldName) = 0;
};

// {73B5922E-8C91-C1B2-AD0D-000043FF7509}
inline constexpr const char* IID_IOnAfterChangeSync = "{73B5922E-8C91-C1B2-AD0D-000043FF7509}";
// The identifier is one digit away from that of IOnRecordsDestroySync: the fourth group is AD0D
// here and ADDD there.
class IOnAfterChangeSync : public virtual IInterface {
public:
  // Neither the old nor the new value is passed. A listener that has to compare them must have
  // noted the old one earlier, for instance in OnBeforeChange.
  virtual void OnAfterChange(TRecord* sender, int32_t fieldIdx, const std::string& fieldName) = 0;
};

// {9EBBEA70-6941-48C9-8170-3DC7EB365D39}
inline constexpr const char* IID_IOnCalcFieldsSync = "{9EBBEA70-6941-48C9-8170-3DC7EB365D39}";
class IOnCalcFieldsSync : public virtual IInterface {
public:
  // No field is named, so the listener gets the record as a whole and works out for itself which
  // values to calculate.
  virtual void OnCalcFields(TRecord* sender) = 0;
};

// {73B5922E-8C91-C1B2-AD0D-008543FF7509}
inline constexpr const char* IID_IOnStatusChangedSync = "{73B5922E-8C91-C1B2-AD0D-008543FF7509}";
class IOnStatusChangedSync : public virtual IInterface {
public:
  // The previous status comes first; both have the same type, so a swapped pair compiles
  // unnoticed. This call also arrives while events are locked or disabled, so a listener cannot
  // count on having seen the other events of the same operation.
  virtual void OnStatusChanged(TRecord* sender, TRecordStatus prevStatus, TRecordStatus status) = 0;
};

// {73B5922E-8C91-C1B2-ADDD-000043FF4859}
inline constexpr const char* IID_IOnRecordDestroySync = "{73B5922E-8C91-C1B2-ADDD-000043FF4859}";
class IOnRecordDestroySync : public virtual IInterface {
public:
  // IOnRecordsDestroySync has a method of the same name that takes a list. A class that derives
  // from both must override both overloads, or it stays abstract.
  virtual void OnDestroy(TRecord* sender) = 0;
};

// {73B5922E-8C91-C1B2-AADD-000043FF7519}
inline constexpr const char* IID_IOnOpenSync = "{73B5922E-8C91-C1B2-AADD-000043FF7519}";
class IOnOpenSync : public virtual IInterface {
public:
  virtual void OnOpen(TRecords* sender) = 0;
};

// {1231232E-8C91-C1B2-AADD-000043FF7519}
inline constexpr const char* IID_IOnCloseSync = "{1231232E-8C91-C1B2-AADD-000043FF7519}";
class IOnCloseSync : public virtual IInterface {
public:
  // A forced close arrives here even while events are locked, and nothing in the call tells it
  // from an ordinary one.
  virtual void OnClose(TRecords* sender) = 0;
};

// {1231232E-8C91-C1B2-AADD-000043FF7520}
inline constexpr const char* IID_IOnClearSync = "{1231232E-8C91-C1B2-AADD-000043FF7520}";
class IOnClearSync : public virtual IInterface {
public:
  virtual void OnClear(TRecords* sender) = 0;
};

// {73B5922E-8C91-1234-AD0D-120043FF7509}
inline constexpr const char* IID_IOnBeforeInsertSync = "{73B5922E-8C91-1234-AD0D-120043FF7509}";
class IOnBeforeInsertSync : public virtual IInterface {
public:
  virtual void OnBeforeInsert(TRecords* sender) = 0;
};

// {73B5922E-8C91-C1B2-AD0D-120043FF7509}
inline constexpr const char* IID_IOnAfterInsertSync = "{73B5922E-8C91-C1B2-AD0D-120043FF7509}";
class IOnAfterInsertSync : public virtual IInterface {
public:
  // The record comes as a plain pointer, so the call hands over no counted reference; a listener
  // that keeps the record must take its own.
  virtual void OnAfterInsert(TRecords* sender, TRecord* newRecord) = 0;
};

// {A74F8032-B3E8-4480-B211-023C1E90E29C}
inline constexpr const char* IID_IOnSortSync = "{A74F8032-B3E8-4480-B211-023C1E90E29C}";
// One identifier covers both halves, so a class interested in only one of them still has to define
// the other, if only with an empty body.
class IOnSortSync : public virtual IInterface {
public:
  virtual void OnBeforeSort(TRecords* sender) = 0;
  virtual void OnAfterSort(TRecords* sender) = 0;
};

// {73B5922E-8C91-C1B2-ADDD-000043FF7509}
inline constexpr const char* IID_IOnRecordsDestroySync = "{73B5922E-8C91-C1B2-ADDD-000043FF7509}";
class IOnRecordsDestroySync : public virtual IInterface {
public:
  virtual void OnDestroy(TRecords* sender) = 0;
};

}  // namespace velmoran
