// TDataRecord: finalization, the logged user's read marks, the unique ID of a new record and
// the record's change log.
#include <algorithm>
#include <cctype>

#include "client/records/change_log/log_changes.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "common/base/var_utils.h"
#include "common/services/guid.h"

namespace velmoran {

namespace {

// How many IDs a new record tries before it gives up: the server answering a record for
// every candidate means something else is wrong.
constexpr int32_t kMaxUniqueIDAttempts = 100;

bool IsStored(const TDataRecord& record) { return !record.IsNew() && !record.IsNewDeleted(); }

std::string LowerCase(std::string text) {
  // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
  // unsigned char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

// ---- Finalization ---------------------------------------------------------------------------

bool TDataRecord::CanFinalize() {
  if (IsFinalized() || !CheckRightSilent("f", true)) return false;
  if (fDataClass->IsDocumentClass()) return !IsCheckedOut() && IsStored(*this);
  return true;
}

// Returns quietly when the record cannot be finalized in its present state, but raises when the
// right is missing. The status changes only after the server call returned, so a failed request
// leaves it as it was.
void TDataRecord::Finalize() {
  if (fDataClass->IsMemoryClass() || IsFinalized() || IsCheckedOut() || !IsStored(*this)) return;
  CheckRight("f", false);
  RefPtr<ITransaction> transaction = GetTransaction();
  if (fDataClass->IsDocumentClass())
    fRecordSession->op()->DocumentFinalize(transaction.get(), fDataClass, ID(), {VersionID()});
  else
    fRecordSession->op()->RecordFinalize(transaction.get(), fDataClass, ID());
  // Adds one bit and keeps the others: status 1 becomes 9.
  SetSystemValue(TSystemField::STATUS, Variant(int32_t{RecordStatus() | 8}), true);
}

// ---- Read marks -----------------------------------------------------------------------------

uint16_t TDataRecord::AccessStatus() const {
  // A class without the field reports 1, so MarkAsRead takes the record as read and sends nothing.
  if (fDataClass->FieldIndex(TSystemField::ACSSTAT) < 0) return 1;
  return static_cast<uint16_t>(V2Int(SystemValue(TSystemField::ACSSTAT), 0));
}

void TDataRecord::MarkAsRead() {
  if (ReadOnly() || !IsStored(*this) || !fDataClass->IsMonitoredUserAccess() || fDataClass->IsMemoryClass() ||
      AccessStatus() == 1)
    return;
  const TDateTime now = NowUTCTime();
  RefPtr<ITransaction> transaction = GetTransaction();
  fRecordSession->op()->RecordMarkAsRead(transaction.get(), fDataClass, ID(), now);
  // Taken before the recalculation below overwrites it, since the event carries both the old and
  // the new status.
  const uint16_t previous = AccessStatus();
  SetSystemValue(TSystemField::ACSDAT, Variant::FromDate(now), true);
  CalcUserAccessStatus();
  if (TRecordEventDispatcher* own = EventDispatcher())
    TDataRecordEventDispatcher::OnUserAccessChanged(*own, this, previous, AccessStatus());
}

void TDataRecord::MarkAsUnRead() {
  if (!IsStored(*this) || !fDataClass->IsMonitoredUserAccess() || fDataClass->IsMemoryClass() ||
      AccessStatus() != 1)
    return;
  // One less than the modification date, so CalcUserAccessStatus finds the access older than the
  // last change and gives 2, unless the monitoring period has run out, which still gives 1.
  const TDateTime accessDate = GetModificationDate() - 1;
  RefPtr<ITransaction> transaction = GetTransaction();
  fRecordSession->op()->RecordMarkAsRead(transaction.get(), fDataClass, ID(), accessDate);
  SetSystemValue(TSystemField::ACSDAT, Variant::FromDate(accessDate), true);
  CalcUserAccessStatus();
}

void TDataRecord::CalcUserAccessStatus() {
  if (!fDataClass->IsMonitoredUserAccess() || (fOptions && fOptions->DisableMonitoredUserAccess) ||
      fDataClass->FieldIndex(TSystemField::ACSSTAT) < 0)
    return;
  // The first matching case wins. A record that is not stored, or was last changed longer ago than
  // the period, gets 1 whatever its access date; a period of 0 or less switches that limit off.
  // Otherwise a missing access date gives 0, and with a modification at 10 an access at 10 gives 1
  // and one at 9 gives 2.
  int32_t status;
  const int32_t period = fDataClass->GetDefinition()->GetAccessMonitoringPeriod();
  const TDateTime modified = GetModificationDate();
  const Variant accessed = SystemValue(TSystemField::ACSDAT);
  if (!IsStored(*this))
    status = 1;
  else if (period > 0 && modified < NowUTCTime() - period)
    status = 1;
  else if (VarIsNullOrEmptyOrClear(accessed))
    status = 0;
  else
    status = V2DateTime(accessed) >= modified ? 1 : 2;
  SetSystemValue(TSystemField::ACSSTAT, Variant(status), true);
}

// ---- Identity -------------------------------------------------------------------------------

void TDataRecord::EnsureUniqueID() {
  if (!IsNew()) return;
  const std::string current = ID();
  std::string candidate = current;
  // Stops at the first candidate for which the server returns no record. The record's own ID is
  // tried first, then up to 99 increments; the hundredth hit raises, with the record's values
  // still unchanged.
  for (int32_t attempt = 0;; ++attempt) {
    RefPtr<IData> found = fRecordSession->op()->RecordRead(GetTransaction().get(), fDataClass, false, candidate);
    if (!found || found->GetRecordsCount() == 0) break;
    if (attempt + 1 >= kMaxUniqueIDAttempts)
      throw EClientError(ClassName(), "EnsureUniqueID", -1, esWarning,
                         Format("No free ID for a new record of %s after %d attempts from %s",
                                {Variant(fDataClass->GetName()), Variant(kMaxUniqueIDAttempts), Variant(current)}));
    candidate = LowerCase(IncrementHex(candidate));
  }
  if (fDataClass->FieldIndex(TSystemField::VER) >= 0) {
    SetSystemValue(TSystemField::VER, Variant(candidate), false);
    // WVER moves along only if it held the old ID; any other value is kept.
    if (V2Guid(SystemValue(TSystemField::WVER)) == current) SetSystemValue(TSystemField::WVER, Variant(candidate), false);
  }
  SetSystemValue(TSystemField::ID, Variant(candidate), false);
}

// ---- Change log -----------------------------------------------------------------------------

TLogChanges* TDataRecord::GetLogChanges() {
  if (!fLogChanges && fDataClass->IsLoggingChanges() && fDataClass->GetLogClass()) {
    // The field is set only after Open succeeded, so a failed open leaves it empty and the next
    // call tries again.
    RefPtr<TLogChanges> changes(New<TLogChanges>(fRecordSession, this));
    changes->Open();
    fLogChanges = changes;
  }
  return fLogChanges.get();
}

// The next GetLogChanges builds and opens a new list if the class still logs changes.
void TDataRecord::ResetLogChanges() { fLogChanges = nullptr; }

}  // namespace velmoran
