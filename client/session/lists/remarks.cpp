/*
 * Reads, adds and deletes the notes of one data record through the logged-in session. Opening the
 * list fetches its rows; adding a note fills its fields locally, and the server hears of it from
 * the hook that runs before a save. Deletion works the same way, from its own hook. These server
 * calls carry the record's transaction, data class and ID. List and notes each hold a plain
 * pointer to the record, so the record's end has to be announced through RecordGone; opening,
 * saving or deleting then raises.
 */
#include "client/session/lists/remarks.h"

#include <utility>

#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantees.h"
#include "client/records/core/record_cache_path.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/typed_lists.h"
#include "common/base/date_time.h"
#include "common/base/var_utils.h"
#include "common/contracts/session_contract.h"
#include "common/model/class_fields.h"
#include "common/services/environment.h"
#include "common/services/guid.h"
#include "common/services/program_files.h"
#include "platform/mutex.h"

namespace velmoran {

namespace {

// The fields of every list of notes, read once per process.
TClassFields* RemarkFields() {
  static TMutex lock;
  // Never freed (a deliberate leak): the shared fields are not released among the destructors at
  // exit, where the lists that use them may still be going.
  static RefPtr<TClassFields>* shared PT_GUARDED_BY(lock) = new RefPtr<TClassFields>();
  // Held across both the test and the load, so concurrent first callers build one set of fields.
  // The raw pointer stays valid after the lock is released because the static reference is kept.
  TMutexLock guard(lock);
  if (!*shared) {
    // Filled in a local first and published last: an exception while loading leaves the shared
    // pointer empty, and the next call tries again.
    RefPtr<TClassFields> fields(new TClassFields("$REMARK", true));
    fields->LoadFromFile(ProgramFilesDir() + kRemarkFieldsFile);
    fields->SetDataClass("$REMARK");
    *shared = fields;
  }
  return shared->get();
}

// The folder of a record's notes: the record's cache folder + "Remarks/"; a note's folder
// lies below it, named "ID" followed by the note's ID.
std::string RemarksFolder(TDataRecord* record) {
  return CacheSubFolder(record ? record->CacheDir() : Environment().CacheRootDir(), "Remarks");
}

}  // namespace

// --- TRemark

TRemark::TRemark(TSessionTypedLists* session, TClassFields* fields, TRemarks* records, TDataRecord* dataRecord)
    : TRecord(session, fields, records), fDataRecord(dataRecord) {}

// A cast to a reference throws std::bad_cast for a session of another type, so callers have no
// null to check.
TSessionTypedLists& TRemark::OwnSession() const { return dynamic_cast<TSessionTypedLists&>(*Session()); }

// The new note shares the fields and the data record but belongs to no list.
RefPtr<TRecord> TRemark::CreateRecord() {
  return RefPtr<TRecord>(New<TRemark>(&OwnSession(), __Fields(), nullptr, fDataRecord));
}

std::string TRemark::GetRemarkAsText() const {
  const Variant value = GetValueByName("NOTE");
  // Bytes are returned unconverted; a value of another type goes through V2Str.
  if (value.IsArray() && value.ElementType() == varByte) return value.Bytes();
  return V2Str(value);
}

void TRemark::SetRemarkAsText(const std::string& text) { SetValueByName("NOTE", Variant::FromBytes(text)); }

TDateTime TRemark::GetRemarkDate() const { return V2DateTime(GetValueByName("DAT")); }

std::string TRemark::GetCreatorID() const { return V2Str(GetValueByName("CUSR")); }

std::string TRemark::CacheDir() {
  return CacheSubFolder(RemarksFolder(fDataRecord), "ID" + V2Str(GetValueByName("ID")));
}

// Only a successful lookup is kept. While the user is not found, each call searches again; once
// found, a later change of CUSR no longer alters the answer.
RefPtr<IGrantee> TRemark::GetCreator() {
  if (!fCreator) {
    TGrantees* users = OwnSession().RecordGateway().GranteeList(1);
    if (TGrantee* user = users ? users->GetByID(GetCreatorID()) : nullptr) fCreator = RefPtr<IGrantee>(user);
  }
  return fCreator;
}

void TRemark::BeforeEdit() {
  // The server keeps no change of a stored note: refused before anything changes.
  if (!IsNew()) throw Exception("A stored note cannot be changed.");
  TRecord::BeforeEdit();
}

void TRemark::RecordGone() noexcept {
  // The flag tells a lost record from one never given: a null record alone makes a save send
  // nothing, while the flag makes it raise.
  fRecordGone = true;
  fDataRecord = nullptr;
}

void TRemark::BeforeSave(bool& allowSave) {
  TRecord::BeforeSave(allowSave);
  // Tested before allowSave, so a lost record raises even when the base has already refused the
  // save.
  if (fRecordGone) RecordGoneError("note");
  if (!allowSave || !IsNew() || !fDataRecord) return;
  // Date and text are sent, but neither the local ID nor the creator. The call runs before the
  // save goes on, so an exception here stops it.
  OwnSession().LoginState().op()->RemarkAdd(fDataRecord->GetTransaction().get(),
                                            AsDataClassInterface(fDataRecord->DataClass()), V2Str(fDataRecord->GetID()),
                                            GetRemarkDate(), GetRemarkAsText());
}

void TRemark::BeforeDelete(bool& allowDelete, bool& keepDeleted) {
  TRecord::BeforeDelete(allowDelete, keepDeleted);
  if (fRecordGone) RecordGoneError("note");
  if (!allowDelete || !fDataRecord) return;
  RefPtr<IGrantee> user = OwnSession().RecordGateway().GetLoggedUser();
  // Without a logged-in user the deletion is refused as well.
  if (!user || GetCreatorID() != user->GetID()) throw Exception("You can delete only the notes you created!");
  OwnSession().LoginState().op()->RemarkDelete(fDataRecord->GetTransaction().get(),
                                               AsDataClassInterface(fDataRecord->DataClass()),
                                               V2Str(fDataRecord->GetID()), GetRemarkDate());
}

// --- TRemarks

TRemarks::TRemarks(TSessionTypedLists* session, TDataRecord* dataRecord)
    : TRecords(session, RemarkFields()), fOwner(session), fDataRecord(dataRecord) {}

RefPtr<TRecords> TRemarks::CreateRecords() { return RefPtr<TRecords>(New<TRemarks>(fOwner, fDataRecord)); }

RefPtr<TRecord> TRemarks::CreateRecord() {
  return RefPtr<TRecord>(New<TRemark>(fOwner, __Fields(), this, fDataRecord));
}

// A null source passes the type test and is left to the base.
void TRemarks::Assign(TRecords* source) {
  if (source && !dynamic_cast<TRemarks*>(source))
    throw Exception(source->ClassName() + " cannot be assigned to TRemarks");
  TRecords::Assign(source);
}

std::string TRemarks::CacheDir() { return RemarksFolder(fDataRecord); }

void TRemarks::RecordGone() noexcept {
  // A repeated call ends here, so the notes are told once.
  if (std::exchange(fRecordGone, true)) return;
  fDataRecord = nullptr;
  for (int32_t i = 0; i < Count(); ++i)
    if (TRemark* note = GetRemark(i)) note->RecordGone();
}

void TRemarks::Open() {
  // Comes before the IsOpened test, so a list that is already open raises too once its record is
  // gone.
  if (fRecordGone) RecordGoneError("note list");
  if (IsOpened() || !fDataRecord) return;
  RefPtr<IData> rows = fOwner->LoginState().op()->RemarksRead(fDataRecord->GetTransaction().get(),
                                                              AsDataClassInterface(fDataRecord->DataClass()),
                                                              fDataRecord->Storage(), V2Str(fDataRecord->GetID()));
  // No rows still leads to an open, empty list. If the read throws, the list is not marked open
  // and a later Open reads again.
  if (rows) Load(rows.get());
  TRecords::Open();
}

void TRemarks::AfterAdd(TRecord* record) {
  TRecords::AfterAdd(record);
  // The unchecked cast relies on this list holding TRemark records, which is what CreateRecord
  // makes.
  auto* remark = static_cast<TRemark*>(record);
  remark->SetValueByName("ID", Variant(NewGuid()));
  remark->SetValueByName("DAT", Variant::FromDate(NowUTC()));
  RefPtr<IGrantee> user = fOwner->RecordGateway().GetLoggedUser();
  remark->SetValueByName("CUSR", Variant(user ? user->GetID() : std::string()));
  remark->SetValueByName("NOTE", Variant::FromBytes(std::string_view()));
  // Its creator is known without looking it up among the session's users.
  remark->fCreator = user;
}

}  // namespace velmoran
