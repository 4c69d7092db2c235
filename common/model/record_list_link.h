// IRecordList: what a record asks of the list that holds it (implemented by the record
// list, common/model/records.h). The record keeps the list as a plain pointer, not
// counted: the list owns its records, and tells a record that leaves it (_LeftList), which
// detaches the record or hands it back to a list that attached it before.
#pragma once

#include <cstdint>
#include <string>

namespace velmoran {

class TRecord;
class TRecordEventDispatcher;

class IRecordList {
public:
  // The event lock shared by the list and its records.
  virtual bool GetLockEvents() = 0;
  virtual void SetLockEvents(bool value) = 0;
  virtual void LockEvents_() = 0;
  virtual void UnlockEvents() = 0;
  // The list's own dispatcher; null until its first subscription.
  virtual TRecordEventDispatcher* ListEventDispatcher() = 0;
  // Handed to records created for the list.
  virtual bool ReadOnly() = 0;
  virtual bool AutoEdit() = 0;
  // True while the list assigns or copies records (they then skip their all-fields change).
  virtual bool AssignCopyingData() = 0;
  // The record's index among the active records, -1 when absent.
  virtual int32_t IndexOf(TRecord* record) = 0;
  // Takes the record out of the active records (detaching it); no events.
  virtual void Remove(TRecord* record) = 0;
  // Keeps the record among the deleted records.
  virtual void AddDeleted(TRecord* record) = 0;
  // The list's cache folder; empty when it has none.
  virtual std::string CacheDir() = 0;
  // A record the list holds (TRecord::_Hold) has changed the value of the field (-1: of
  // any field); told once per entry of the record, after the change.
  virtual void RecordValuesChanged(TRecord* record, int32_t field) noexcept {}

protected:
  ~IRecordList() = default;
};

}  // namespace velmoran
