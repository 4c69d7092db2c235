/*
 * Holds the details of record locks and a list of them that can be searched by ID, copied, and
 * turned into JSON text and back. The list owns its items: Add creates an empty one, and Assign
 * fills fresh items from another list through the interfaces, so the two lists share none.
 */
#include "common/model/record_lock_info.h"

#include "common/serialization/serialization_helpers.h"

namespace velmoran {

// Built once, on the first call. The session ID has no entry here, though Assign copies it.
const TPropertyTable& TRecordLockInfo::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TRecordLockInfo::fCls>("cls"),
      Property<&TRecordLockInfo::fID>("id"),
      Property<&TRecordLockInfo::fUser>("user"),
      Property<&TRecordLockInfo::fComp>("comp"),
      Property<&TRecordLockInfo::fIPAddress>("ipAddress"),
      Property<&TRecordLockInfo::fLockDate>("lockDate").DateTime(),
      Property<&TRecordLockInfo::fStatus>("status"),
  });
  return table;
}

// A null source resets every field instead of leaving the old lock in place.
void TRecordLockInfo::Assign(IRecordLockInfo* source) {
  if (!source) {
    fSessionID = 0;
    fUser.clear();
    fComp.clear();
    fIPAddress.clear();
    fCls.clear();
    fID.clear();
    fStatus.clear();
    fLockDate = 0;
    return;
  }
  fSessionID = source->GetSessionID();
  fUser = source->GetUser();
  fComp = source->GetComp();
  fIPAddress = source->GetIPAddress();
  fCls = source->GetCls();
  fID = source->GetID();
  fStatus = source->GetStatus();
  fLockDate = source->GetLockDate();
}

TObject* TRecordLockInfos::_Add() {
  auto* info = new TRecordLockInfo();  // the owning list frees it
  fList.Add(info);
  return info;
}

IRecordLockInfo* TRecordLockInfos::Add() { return static_cast<TRecordLockInfo*>(_Add()); }

// The first item with the ID wins; null when there is none.
IRecordLockInfo* TRecordLockInfos::Get(const std::string& id) {
  for (int32_t k = 0; k < fList.Count(); ++k)
    if (fList.Get(k)->GetID() == id) return fList.Get(k);
  return nullptr;
}

void TRecordLockInfos::Delete(const std::string& id) {
  // Runs backwards so that a deletion shifts only items already checked; with the same ID at 0 and
  // 1, both go.
  for (int32_t k = fList.Count() - 1; k >= 0; --k)
    if (fList.Get(k)->GetID() == id) fList.Delete(k);
}

void TRecordLockInfos::Assign(IRecordLockInfos* source) {
  // Must come before Clear, or assigning the list to itself would empty it.
  if (source == static_cast<IRecordLockInfos*>(this)) return;
  Clear();
  if (!source) return;
  for (int32_t k = 0; k < source->Count(); ++k) Add()->Assign(source->Get(k));
}

void TRecordLockInfos::FromString(const std::string& text) {
  // The old items are gone even if reading the text then throws.
  Clear();
  StringToObject(text, this, soPreferText | soJSON);
}

std::string TRecordLockInfos::ToString() {
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

}  // namespace velmoran
