// TDataRecord: check-out, check-in, undoing a check-out, finalizing and packing versions of
// a document, the version accessors that depend on who checked the document out, and the
// record's versions list.
#include <sys/stat.h>
#include "client/records/contracts/client_messages.h"

#include <utility>
#include <vector>

#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "client/records/versions/record_versions.h"
#include "client/records/grantees/grantees.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/services/cache_folders.h"
#include "common/services/guid.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

// Answered when the class lacks the field asked for, or when nobody has the record checked out.
const std::string kNoID(32, '0');

constexpr const char* kPackNew = "Cannot Pack just created document";
constexpr const char* kPackCheckedOut = "Cannot Pack a checked-out document";
constexpr const char* kPackNothing = "Please select version you would like to Pack";
constexpr const char* kPackRights = "Insufficient rights to Pack document";

// Operation numbers of the check-out events.
constexpr uint16_t kOpCheckOut = 1;
constexpr uint16_t kOpCheckIn = 2;
// An undo is announced with kOpUndo before the request and kOpUndone after it, while check-out and
// check-in use one number for both events.
constexpr uint16_t kOpUndone = 3;
constexpr uint16_t kOpUndo = 4;

// A record that was created and deleted without being saved counts as not stored too.
bool IsStored(const TDataRecord& record) { return !record.IsNew() && !record.IsNewDeleted(); }

// Locks the events of a list while it lives (none without a list).
class TListEventsLocked {
public:
  explicit TListEventsLocked(IRecordList* list) : fList(list) {
    if (fList) fList->LockEvents_();
  }
  ~TListEventsLocked() {
    if (fList) fList->UnlockEvents();
  }
  // A copy would release the same lock a second time.
  TListEventsLocked(const TListEventsLocked&) = delete;
  TListEventsLocked& operator=(const TListEventsLocked&) = delete;

private:
  IRecordList* fList;
};

// The local copies of the record's files: each regular file that exists takes the row's
// LWT as its last-write time and becomes read-only (the owner's write bit and everyone
// else's taken away) or writable for the owner. Folders and links are left alone.
void SetLocalCopiesWritable(IDocumentFiles* files, bool writable) {
  ForEachDocumentFile(files, [writable](IDocumentFile& file) {
    if (file.IsFolder()) return;
    const std::string path = file.LocalPath();
    struct stat info {};
    // lstat does not follow a link, so a link fails the regular-file test and its target stays
    // untouched.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    const bool readOnly = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // A file that already has a write bit is skipped whole, so it also keeps its own last-write
    // time.
    if (writable && !readOnly) return;
    // Adds the owner's bit and masks off the file type: 0444 becomes 0644.
    if (writable) ::chmod(path.c_str(), (info.st_mode | S_IWUSR) & 07777);
    if (auto* row = dynamic_cast<TRecord*>(&file)) {
      const Variant lwt = row->GetValueByName("LWT");
      if (VarHasValue(lwt)) SetLastWriteTimeUTC(path, V2DateTime(lwt));
    }
    // The write bits go last, after the time has been set: 0664 becomes 0444.
    if (!writable) ::chmod(path.c_str(), info.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH) & 07777);
  });
}

// Whether the record's files have changes: a row added, changed or deleted at any depth.
bool FilesChanged(IDocumentFiles* files) {
  bool changed = false;
  // Deleted rows are found through the count kept by their list: here for the top level, and below
  // for the children of each visited row.
  if (auto* list = dynamic_cast<TRecords*>(files)) changed = list->DeletedCount() > 0;
  ForEachDocumentFile(files, [&changed](IDocumentFile& file) {
    // The walk cannot be stopped from here, so after the first change the remaining rows are
    // passed over.
    if (changed) return;
    if (auto* row = dynamic_cast<TRecord*>(&file)) changed = row->IsChanged();
    if (auto* children = dynamic_cast<TRecords*>(file.Children().get())) changed = changed || children->DeletedCount() > 0;
  });
  return changed;
}

// The values and change marks of the version fields, to put back when a check-in fails.
class TVersionFieldsSnapshot {
public:
  explicit TVersionFieldsSnapshot(TDataRecord& record) : fRecord(record) {
    for (TSystemField field : {TSystemField::VER, TSystemField::VERC, TSystemField::VERD, TSystemField::MAJOR,
                               TSystemField::MINOR, TSystemField::WVER, TSystemField::WVERC, TSystemField::WVERD,
                               TSystemField::STATUS}) {
      // Fields the class does not have are left out, so Restore touches only what was really
      // there.
      const int32_t index = record.DataClass()->FieldIndex(field);
      if (index >= 0)
        fFields.push_back({index, record.GetValueByIndex(index), record.GetValueIsChangedByIndex(index)});
    }
  }
  void Restore() {
    for (const TField& f : fFields) {
      fRecord.InternalSetValueByIndex(f.index, f.value, f.index == fRecord.DataClass()->FieldIndex(TSystemField::STATUS));
      // The mark is put back after the value, so whatever writing the value did to it is
      // overwritten.
      fRecord.SetValueIsChangedByIndex(f.index, f.changed);
    }
  }

private:
  struct TField {
    int32_t index;
    Variant value;
    bool changed;
  };
  TDataRecord& fRecord;
  std::vector<TField> fFields;
};

}  // namespace

// ---- Who has it checked out -------------------------------------------------------------------

std::string TDataRecord::VersionID() const {
  // The user holding the check-out works on WVER, while everyone else still sees VER. The answer
  // therefore changes with the logged user and with the check-out state, so callers that need the
  // working version must read it before the state is reset.
  const TSystemField field = IsCheckedOutByMe() ? TSystemField::WVER : TSystemField::VER;
  return fDataClass->FieldIndex(field) < 0 ? kNoID : V2Guid(SystemValue(field));
}

std::string TDataRecord::CheckedOutUserID() const {
  if (IsCheckedOut() && fDataClass->FieldIndex(TSystemField::WVERC) >= 0) return V2Guid(SystemValue(TSystemField::WVERC));
  return kNoID;
}

bool TDataRecord::IsCheckedOutByMe() const {
  if (!IsCheckedOut()) return false;
  // Without a logged user nobody counts as the holder, even if the record is checked out.
  RefPtr<IGrantee> user = fRecordSession->GetLoggedUser();
  return user && CheckedOutUserID() == user->GetID();
}

bool TDataRecord::WasCheckedOutByMe() const {
  const int32_t ver = fDataClass->FieldIndex(TSystemField::VER);
  // CheckIn writes VER through SetValueByIndex when the record is in edit, so a changed VER in a
  // record still in edit, with the check-out ended, shows a check-in that is waiting for its save.
  return IsEditing() && !IsCheckedOut() && ver >= 0 && GetValueIsChangedByIndex(ver);
}

RefPtr<IUser> TDataRecord::CheckoutUser() {
  if (!IsCheckedOut()) return nullptr;
  const std::string id = CheckedOutUserID();
  // The kept user is compared with the current ID on each call, so a check-out by somebody else is
  // noticed. A failed lookup is not kept and is tried again next time.
  if (fCheckOutUser && fCheckOutUser->GetID() == id) return fCheckOutUser;
  TGrantees* users = fRecordSession->GranteeList(1);
  RefPtr<IUser> found(dynamic_cast<IUser*>(users ? users->GetByID(id) : nullptr));
  if (found) fCheckOutUser = found;
  return found;
}

bool TDataRecord::CanCheckIn() { return IsCheckedOutByMe() && CheckRightSilent("w", true); }

bool TDataRecord::CanCheckOut() {
  return !IsCheckedOut() && !IsCheckedOutByMe() && !IsFinalized() && CheckRightSilent("w", true);
}

bool TDataRecord::CanCheckUndoOut() {
  // VersionMinor runs one ahead for the holder of a stored record, so a document stored as 1.0
  // reads as 1.1 to its holder and passes. A new document reads as 1.0 and is refused, as it has
  // no earlier version to return to.
  if (VersionMajor() == 1 && VersionMinor() == 0) return false;
  if (IsCheckedOutByMe() && CheckRightSilent("w", true)) return true;
  if (IsCheckedOut()) {
    RefPtr<IGrantee> user = fRecordSession->GetLoggedUser();
    // Somebody else's check-out can be undone by an administrator only, and the "w" right is not
    // asked for.
    return user && user->IsAdministrator();
  }
  return false;
}

// ---- Version accessors --------------------------------------------------------------------------

std::string TDataRecord::VersionCreatorID() const {
  const TSystemField field = IsCheckedOutByMe() ? TSystemField::WVERC : TSystemField::VERC;
  return fDataClass->FieldIndex(field) < 0 ? kNoID : V2Guid(SystemValue(field));
}

RefPtr<IUser> TDataRecord::VersionCreator() {
  if (!fDataClass->IsDocumentClass()) return nullptr;
  const std::string id = VersionCreatorID();
  // Kept and compared by ID as in CheckoutUser, because the creator changes when the record is
  // checked out or in.
  if (fVersionCreator && fVersionCreator->GetID() == id) return fVersionCreator;
  TGrantees* users = fRecordSession->GranteeList(1);
  RefPtr<IUser> found(dynamic_cast<IUser*>(users ? users->GetByID(id) : nullptr));
  if (found) fVersionCreator = found;
  return found;
}

TDateTime TDataRecord::VersionDate() const {
  const TSystemField field = IsCheckedOutByMe() ? TSystemField::WVERD : TSystemField::VERD;
  return fDataClass->FieldIndex(field) < 0 ? NoDate : V2DateTime(SystemValue(field));
}

TDateTime TDataRecord::VersionCreationDate() const {
  // Reads WVERD whoever holds the check-out, unlike VersionDate, which falls back to VERD for
  // other users.
  return fDataClass->FieldIndex(TSystemField::WVERD) < 0 ? NoDate : V2DateTime(SystemValue(TSystemField::WVERD));
}

int32_t TDataRecord::VersionMajor() const {
  // A class without MAJOR and MINOR fields answers version 1.0.
  if (fDataClass->FieldIndex(TSystemField::MAJOR) < 0) return 1;
  return V2Int(SystemValue(TSystemField::MAJOR), 0);
}

int32_t TDataRecord::VersionMinor() const {
  if (fDataClass->FieldIndex(TSystemField::MINOR) < 0) return 0;
  const int32_t minor = V2Int(SystemValue(TSystemField::MINOR), 0);
  // The holder sees the number the next check-in will give: with 2.3 stored, the holder reads 2.4
  // and others read 2.3. CheckIn relies on this for its default number.
  return IsStored(*this) && IsCheckedOutByMe() ? minor + 1 : minor;
}

TDataRecordVersions* TDataRecord::Versions() {
  // The list is kept only after Open returns, so a failed read leaves nothing behind and the next
  // call starts again. For a document not yet stored, Open reads nothing and the unopened list is
  // kept. Other classes get null.
  if (!fVersions && fDataClass->IsDocumentClass()) {
    RefPtr<TDataRecordVersions> versions(New<TDataRecordVersions>(fRecordSession, this));
    versions->Open();
    fVersions = RefPtr<TRecords>(versions.get());
  }
  return static_cast<TDataRecordVersions*>(fVersions.get());
}

// ---- Check-out ----------------------------------------------------------------------------------

void TDataRecord::CheckOut() {
  // Repeating one's own check-out does nothing, while one held by another user is an error. The
  // state and right checks run before the first event, so a refused check-out is not announced.
  if (!fDataClass->IsDocumentClass() || IsCheckedOutByMe()) return;
  if (IsCheckedOut()) throw EClientError(ClassName(), "CheckOut", -1, esWarning, SDocumentAlreadyCheckedOut);
  CheckFinalized();
  CheckRight("w", false);
  RaiseDataEvent(Records(), [](const TEventDispatcher& d, TDataRecord* r) {
    TDataRecordEventDispatcher::DoOnBeforeCheckOut(d, r, kOpCheckOut);
  });
  const bool stored = IsStored(*this);
  // A document that is not stored has no server row to check out, so its own ID serves as the
  // working version and no request is sent.
  std::string workingVersion = ID();
  if (stored) {
    workingVersion = AsciiLowerCase(NewGuid());
    RefPtr<IData> row = fRecordSession->op()->DocumentCheckOut(GetTransaction().get(), fDataClass, ID(), VersionID(),
                                                               workingVersion, GetCaption());
    if (row && row->GetRecordsCount() > 0) {
      const TStrings* columns = row->GetFields();
      if (columns && columns->IndexOf("WVER") >= 0) {
        const std::string answered = V2Guid(row->GetValueByName(0, "WVER"));
        // The server's WVER wins over the ID proposed here, and the proposed one stays when the
        // answer has no such column or an empty value.
        if (!answered.empty()) workingVersion = answered;
      }
      for (int32_t k = 0; columns && k < FieldCount(); ++k) {
        // Fields the user has already changed keep their values, and only untouched ones take the
        // server's.
        if (GetValueIsChangedByIndex(k)) continue;
        const int32_t column = columns->IndexOf(NameOfField(k));
        if (column >= 0) InternalSetValueByIndex(k, row->GetValue(0, column), true);
      }
      SetCalculatingFields(true);
      try {
        CalcFields();
      } catch (...) {
        // The flag must be cleared on failure as well, or the record would stay marked as
        // calculating.
        SetCalculatingFields(false);
        throw;
      }
      SetCalculatingFields(false);
    }
  }
  // Set after the server's row has been copied, so these values replace any the row brought for
  // the same fields.
  SetSystemValue(TSystemField::WVER, Variant(workingVersion), false);
  if (RefPtr<IGrantee> user = fRecordSession->GetLoggedUser())
    SetSystemValue(TSystemField::WVERC, Variant(user->GetID()), false);
  SetSystemValue(TSystemField::WVERD, Variant::FromDate(NowUTCTime()), false);
  // Sets the bit of value 1 and keeps the others, so 4 becomes 5. CheckIn and UndoCheckOut take
  // the same bit away. It is set last, when the working fields are already filled in.
  SetSystemValue(TSystemField::STATUS, Variant(int32_t{RecordStatus() | 1}), true);
  if (stored) {
    // Done only after the request has succeeded, so a refused check-out leaves the local files
    // read-only.
    SetLocalCopiesWritable(fFiles.get(), true);
    RefreshOpenVersions();
  }
  RaiseDataEvent(Records(), [](const TEventDispatcher& d, TDataRecord* r) {
    TDataRecordEventDispatcher::DoOnAfterCheckOut(d, r, kOpCheckOut);
  });
}

// ---- Check-in -----------------------------------------------------------------------------------

void TDataRecord::CheckIn(int32_t versionMajor, int32_t versionMinor, const std::string& comment) {
  CheckRight("w", false);
  // A record the user does not hold is left alone without an error.
  if (!CanCheckIn() || !IsCheckedOutByMe()) return;
  RaiseDataEvent(Records(), [](const TEventDispatcher& d, TDataRecord* r) {
    TDataRecordEventDispatcher::DoOnBeforeCheckOut(d, r, kOpCheckIn);
  });
  const int32_t currentMajor = VersionMajor(), currentMinor = VersionMinor();
  // -1 keeps the number the accessors give, and the minor is already one ahead for a stored
  // record: 2.3 checked in with -1, -1 becomes 2.4.
  if (versionMajor == -1) versionMajor = currentMajor;
  if (versionMinor == -1) versionMinor = currentMinor;
  // Equal numbers are accepted: at a current 2.4, both 2.4 and 3.0 pass and 2.3 is refused.
  if (versionMajor < currentMajor || (versionMajor == currentMajor && versionMinor < currentMinor))
    throw EClientError(ClassName(), "CheckIn", -1, esWarning, SNewVersionMustBeLarger);

  // Changed files have to travel with a save, so a record not in edit is put into edit and saved
  // below together with its version fields.
  const bool putIntoEdit = !IsEditing() && !IsNew() && FilesChanged(fFiles.get());
  if (putIntoEdit) Edit();
  // Read after Edit(), so it covers both kinds of edit. A record the caller already had in edit
  // only gets its fields changed here, and the caller's own save sends them. A stored record
  // outside edit is sent at once by DocumentCheckIn.
  const bool editing = IsEditing();
  const bool sendsNow = !editing && IsStored(*this);
  // Taken while the record is still checked out, so it names WVER.
  const std::string workingVersion = VersionID();
  // The request goes first, so that a refusal leaves the record checked out as it was.
  if (sendsNow)
    fRecordSession->op()->DocumentCheckIn(GetTransaction().get(), fDataClass, ID(), workingVersion, versionMajor,
                                          versionMinor, comment);
  // Must be taken before the block below, which overwrites every field it remembers.
  TVersionFieldsSnapshot before(*this);
  {
    // Holds back the list's events while the version fields are half moved, until the block ends.
    TListEventsLocked locked(Records());
    // In edit the values go in through SetValueByIndex like a user's changes, and otherwise
    // straight into the record. Fields the class lacks are skipped. The order of the calls
    // matters: VER, VERC and VERD take the working values before those are cleared, and STATUS
    // comes last as the only one that notifies.
    const auto set = [&](TSystemField field, const Variant& value, bool notify) {
      const int32_t index = fDataClass->FieldIndex(field);
      if (index < 0) return;
      if (editing)
        SetValueByIndex(index, value);
      else
        InternalSetValueByIndex(index, value, notify);
    };
    set(TSystemField::VER, SystemValue(TSystemField::WVER), false);
    set(TSystemField::VERC, SystemValue(TSystemField::WVERC), false);
    set(TSystemField::VERD, SystemValue(TSystemField::WVERD), false);
    set(TSystemField::MAJOR, Variant(versionMajor), false);
    set(TSystemField::MINOR, Variant(versionMinor), false);
    set(TSystemField::WVER, Variant::Null(), false);
    set(TSystemField::WVERC, Variant::Null(), false);
    set(TSystemField::WVERD, Variant::Null(), false);
    set(TSystemField::STATUS, Variant(int32_t{RecordStatus() & ~1}), true);
  }
  // Only an edit begun here is saved here. An edit the caller began stays open, with the new
  // version fields among its changes.
  if (putIntoEdit) {
    try {
      Save();
    } catch (...) {
      // The server kept nothing: the record stays checked out, in edit, with its changes.
      before.Restore();
      throw;
    }
  } else if (sendsNow) {
    // Only the directly sent check-in makes the local copies read-only at this point.
    SetLocalCopiesWritable(fFiles.get(), false);
  }
  // Nobody holds the record now, so the remembered user is dropped.
  fCheckOutUser = nullptr;
  ResetLogChanges();
  RefreshOpenVersions();
  RaiseDataEvent(Records(), [](const TEventDispatcher& d, TDataRecord* r) {
    TDataRecordEventDispatcher::DoOnAfterCheckOut(d, r, kOpCheckIn);
  });
}

// ---- Undoing a check-out ----------------------------------------------------------------------

void TDataRecord::UndoCheckOut() {
  // Returns quietly when the user may not undo or the record is not stored, since there is no
  // server state to go back to.
  if (!CanCheckUndoOut() || !IsStored(*this)) return;
  RaiseDataEvent(Records(), [](const TEventDispatcher& d, TDataRecord* r) {
    TDataRecordEventDispatcher::DoOnBeforeCheckOut(d, r, kOpUndo);
  });
  // The working version goes with the request, also when an administrator undoes another
  // user's check-out (for whom VersionID names the current version).
  const std::string workingVersion =
      fDataClass->FieldIndex(TSystemField::WVER) < 0 ? VersionID() : V2Guid(SystemValue(TSystemField::WVER));
  fRecordSession->op()->DocumentUndoCheckOut(GetTransaction().get(), fDataClass, ID(), workingVersion);
  // The files are cleared while the record still counts as checked out. They are read again
  // further down, once STATUS is reset and VersionID names VER, and only if the list was open.
  if (auto* files = dynamic_cast<TRecords*>(fFiles.get())) files->ClearCache(true);
  SetSystemValue(TSystemField::WVER, Variant::Null(), false);
  SetSystemValue(TSystemField::WVERC, Variant::Null(), false);
  SetSystemValue(TSystemField::WVERD, Variant::Null(), false);
  SetSystemValue(TSystemField::STATUS, Variant(int32_t{RecordStatus() & ~1}), true);
  if (auto* files = dynamic_cast<TRecords*>(fFiles.get()); files && files->IsOpened()) files->Refresh(false);
  RefreshOpenVersions();
  fCheckOutUser = nullptr;
  RaiseDataEvent(Records(), [](const TEventDispatcher& d, TDataRecord* r) {
    TDataRecordEventDispatcher::DoOnAfterCheckOut(d, r, kOpUndone);
  });
}

// ---- Finalizing and packing versions ------------------------------------------------------------

void TDataRecord::Finalize(const TStringArray* versionIDs) {
  // Version IDs matter to document classes only, and other classes take the plain Finalize.
  if (!fDataClass->IsDocumentClass()) {
    Finalize();
    return;
  }
  if (IsFinalized() || fDataClass->IsMemoryClass()) return;
  if (!IsStored(*this)) throw EClientError(ClassName(), "Finalize", -1, esWarning, SCannotFinalizeNewDocument);
  if (IsCheckedOut()) throw EClientError(ClassName(), "Finalize", -1, esWarning, SCannotFinalizeCheckedOut);
  CheckRight("f", false);
  // Without a list the current version is finalized: a checked-out record was refused above, so
  // VersionID names VER here.
  const TStringArray ids = versionIDs ? *versionIDs : TStringArray{VersionID()};
  fRecordSession->op()->DocumentFinalize(GetTransaction().get(), fDataClass, ID(), ids);
  // Sets the bit of value 8 beside the others, so 0 becomes 8, and only after the server has
  // accepted.
  SetSystemValue(TSystemField::STATUS, Variant(int32_t{RecordStatus() | 8}), true);
}

void TDataRecord::Pack(const std::vector<RefPtr<TDataRecordVersion>>& versions) {
  // A finalized document is passed over quietly, while the conditions below are errors. The
  // administrator test comes last, so a user without that role who selected nothing is told about
  // the selection first.
  if (IsFinalized()) return;
  if (!IsStored(*this)) throw EClientError(ClassName(), "Pack", -1, esWarning, kPackNew);
  if (IsCheckedOut()) throw EClientError(ClassName(), "Pack", -1, esWarning, kPackCheckedOut);
  if (versions.empty()) throw EClientError(ClassName(), "Pack", -1, esWarning, kPackNothing);
  RefPtr<IGrantee> user = fRecordSession->GetLoggedUser();
  if (!user || !user->IsAdministrator()) throw EClientError(ClassName(), "Pack", -1, esWarning, kPackRights);
  TStringArray ids;
  // Null entries are skipped, and the rest are sent by ID in the order given.
  for (const RefPtr<TDataRecordVersion>& version : versions)
    if (version) ids.push_back(version->ID());
  fRecordSession->op()->DocumentPack(GetTransaction().get(), fDataClass, ID(), ids);
}

}  // namespace velmoran
