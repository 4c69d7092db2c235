// TDataRecord: exclusive server locks on a record group (the record, its masters while it
// is master-dependent, and on request its master-dependent details), taken and released in
// one request, with the server's refusals turned into messages that name the holder.
#include <string>
#include <utility>
#include <vector>

#include "client/records/contracts/client_messages.h"

#include "client/records/classes/data_class.h"
#include "client/records/grantees/grantees.h"
#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "client/records/relations/data_record_detail_relations.h"
#include "common/base/date_time.h"
#include "common/model/record_lock_info.h"

namespace velmoran {

namespace {


// The records of one lock or unlock, in the order they were collected. Its errors carry the
// native class name of the record the operation was called on, whichever record raised.
class TLockGroup {
public:
  TLockGroup(TRecordSession* session, bool lock, std::string callerClassName)
      : fLock(lock), fCallerClassName(std::move(callerClassName)) {
    if (RefPtr<IGrantee> user = session->GetLoggedUser()) fUserName = user->GetName();
  }

  void Collect(TDataRecord* record, bool withDetails) {
    Test(record);
    if (withDetails) CollectDetails(record);
  }
  void Test(TDataRecord* record) {
    if (record->IsFinalized())
      throw EClientError(fCallerClassName, "InternalProtect", -1, esWarning,
                         Format(SRecordFinalizedCannotLock, {Variant(record->GetCaption()), Variant(ClassLabel(record))}));
    if (record->IsNew() || record->IsNewDeleted()) return;
    if (fLock && record->IsExclusivelyLocked()) return;
    if (!fLock && record->IsModified()) return;
    if (record->DataClass()->IsMemoryClass()) return;
    IRecordLockInfo* entry = fEntries->Add();
    entry->SetCls(record->DataClass()->GetName());
    entry->SetID(record->ID());
    entry->SetUser(fUserName);
    fRecords.push_back(record);
  }
  TRecordLockInfos* Entries() const { return fEntries.get(); }
  const std::vector<TDataRecord*>& Records() const { return fRecords; }
  const std::string& UserName() const { return fUserName; }

  static std::string ClassLabel(TDataRecord* record) { return record->DataClass()->GetLabel(); }

  // Depth first: each record of each master-dependent detail list, then its own details.
  // A record whose detail relations were never made has none to lock: they are not made
  // here.
  void CollectDetails(TDataRecord* record) {
    if (!record->GetDetailRelationsCreated()) return;
    TDataRecordDetailRelations* relations = record->GetDetailRelations();
    for (int32_t k = 0; k < relations->Count(); ++k) {
      TDataRecordDetailRelation* relation = relations->Get(k);
      if (!relation->IsMasterDependent()) continue;
      TDataRecords* details = relation->Records();
      if (!details) continue;
      for (int32_t i = 0; i < details->Count(); ++i) Collect(details->Get<TDataRecord>(i), true);
    }
  }

private:
  bool fLock;
  std::string fCallerClassName;
  std::string fUserName;
  RefPtr<TRecordLockInfos> fEntries{New<TRecordLockInfos>()};
  std::vector<TDataRecord*> fRecords;  // not counted: each is held by its list or the caller
};

// The holder of a lock as the message shows it: a known user's name and label, else the
// server's value as it came.
std::string UserText(TRecordSession* session, const std::string& user) {
  if (TGrantees* users = session->GranteeList(1))
    if (TGrantee* found = users->GetByID(user))
      return Format("%s (%s)", {Variant(found->GetName()), Variant(found->GetLabel())});
  return user;
}

}  // namespace

bool TDataRecord::ExclusiveLock(bool lockDetails) { return InternalProtect(lockDetails, true, false); }

void TDataRecord::ExclusiveUnlock() { InternalProtect(true, false, false); }

bool TDataRecord::InternalProtect(bool lockDetails, bool lock, bool force) {
  TLockGroup group(fRecordSession, lock, ClassName());
  group.Test(this);
  if (lock)
    for (TDataRecord* record = this; record->IsMasterDependent();) {
      record = record->MasterRecord();
      if (!record) break;
      group.Test(record);
    }
  if (lockDetails) group.CollectDetails(this);

  TRecordLockInfos* entries = group.Entries();
  const bool done =
      lock ? fRecordSession->op()->RecordsLock(entries) : fRecordSession->op()->RecordsUnlock(force, entries);
  if (done) {
    for (TDataRecord* record : group.Records()) record->SetExclusivelyLocked(lock);
    return true;
  }
  for (int32_t k = 0; k < entries->Count(); ++k) {
    IRecordLockInfo* entry = entries->Get(k);
    TDataRecord* record = nullptr;
    for (TDataRecord* sent : group.Records())
      if (sent->ID() == entry->GetID()) record = sent;
    // An answer on a record that was not sent says nothing about this group.
    if (!record) continue;
    const std::string status = entry->GetStatus();
    const Variant caption(record->GetCaption()), label(TLockGroup::ClassLabel(record));
    std::string message;
    if (status == "locked") {
      const Variant user(UserText(fRecordSession, entry->GetUser()));
      const Variant date(DateTimeToStr(entry->GetLockDate()));
      message = entry->GetUser() == group.UserName()
                    ? Format(SRecordLockedInOtherSession, {caption, label, user, date})
                    : Format(SRecordLocked, {caption, label, user, date});
    } else if (status == "modified") {
      message = Format(SRecordChanged, {caption, label, Variant(UserText(fRecordSession, entry->GetUser()))});
    } else if (status == "checked-out") {
      message = Format(SRecordCheckedOutCannotLock,
                       {caption, label, Variant(UserText(fRecordSession, entry->GetUser()))});
    } else if (status == "finalized") {
      message = Format(SRecordFinalizedCannotLock, {caption, label});
    } else {
      continue;
    }
    throw EExclusivelyLockError(ClassName(), "ExclusivelyLock", -1, esWarning, message);
  }
  return false;
}

}  // namespace velmoran
