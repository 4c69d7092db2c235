/*
 * Keeps a record's data in three parallel arrays, the current values, the old values and the
 * changed flags, and moves them together through edit, save, cancel and delete. A tracked write
 * goes through SetValueByIndex, which may open an edit, keeps the first old value, stores the new
 * one, tells the holders and then moves the status and raises the events. FinishSave settles the
 * old values and flags, while Cancel writes them back into the current values. Writers of the
 * whole record, such as Clear, Assign and Load, report a single change with index -1 through a
 * scope guard. Removal goes through the owning list, which can change fRecords, so code that needs
 * the list afterwards reads the pointer first.
 */
#include "common/model/record.h"

#include <algorithm>

#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/containers/string_list.h"
#include "common/model/class_fields.h"
#include "common/model/data.h"
#include "common/model/record_stream.h"
#include "common/services/cache.h"
#include "common/services/crypto.h"
#include "platform/ascii_text.h"
#include "platform/confined_path.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Tells the record's holders of a change when the writes of the scope are done, also when
// one of them raises half way.
class TValuesChangedGuard {
public:
  // The notifier comes in as a member pointer because ValuesChanged is private: the TRecord
  // methods that make the guard may name it, this class may not.
  TValuesChangedGuard(TRecord& record, void (TRecord::*notify)(int32_t) noexcept)
      : fRecord(record), fNotify(notify) {}
  // Runs during stack unwinding too, where a second exception would end the program; the noexcept
  // in the pointer type rules that out.
  ~TValuesChangedGuard() { (fRecord.*fNotify)(-1); }
  TValuesChangedGuard(const TValuesChangedGuard&) = delete;
  TValuesChangedGuard& operator=(const TValuesChangedGuard&) = delete;

private:
  TRecord& fRecord;
  void (TRecord::*fNotify)(int32_t) noexcept;
};

}  // namespace

void TRecord::ValuesChanged(int32_t field) noexcept {
  // An empty first slot means there are no holders at all, since _Unhold refills it from
  // fMoreHolders.
  if (!fHolder) return;
  fHolder->RecordValuesChanged(this, field);
  // By index: a holder is told, it does not change the holders.
  for (size_t k = 0; k < fMoreHolders.size(); ++k) fMoreHolders[k]->RecordValuesChanged(this, field);
}

// The same list may enter more than once: holds by A, A and B give fHolder A and fMoreHolders {A,
// B}, and A then hears of each change twice.
void TRecord::_Hold(IRecordList* list) {
  if (!fHolder)
    fHolder = list;
  else
    fMoreHolders.push_back(list);
}

// Drops one entry, not every entry of the list; a list that holds nothing here is ignored.
void TRecord::_Unhold(IRecordList* list) noexcept {
  if (fHolder == list) {
    if (fMoreHolders.empty()) {
      fHolder = nullptr;
    } else {
      // The last entry moves to the front, which keeps the first slot filled but changes the
      // order: A with {B, C} becomes C with {B} when A lets go.
      fHolder = fMoreHolders.back();
      fMoreHolders.pop_back();
    }
    return;
  }
  const auto found = std::find(fMoreHolders.begin(), fMoreHolders.end(), list);
  if (found != fMoreHolders.end()) fMoreHolders.erase(found);
}

TRecord::TRecord(TSessionBase* session, TClassFields* fields, IRecordList* records)
    : Tv8Object(session), fSession(session), fRecords(records), fFields(fields) {
  // The arrays get their size here and keep it, and FieldCount() reports that size. Without a
  // field list the record has no fields and every index is refused.
  const auto count = static_cast<size_t>(fields ? fields->Count() : 0);
  fValues.resize(count);
  fOldValues.resize(count);
  fValueChanged.resize(count, false);
  // Copied once: attaching the record to another list later leaves both switches as they are.
  if (records) {
    fReadOnly = records->ReadOnly();
    fAutoEdit = records->AutoEdit();
  }
}

TRecord::~TRecord() {
  if (fEventDispatcher) {
    try {
      fEventDispatcher->DoDestroy(this);
    } catch (...) {
      // A destructor cannot pass the listener's error on.
    }
  }
}

// ---- Field access -------------------------------------------------------------------------

void TRecord::CheckIndex(int32_t index) const {
  if (index < 0 || index >= FieldCount())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

int32_t TRecord::IndexOfField(const std::string& name) const {
  return fFields ? fFields->IndexOfName(name) : -1;
}

std::string TRecord::NameOfField(int32_t index) const {
  CheckIndex(index);
  return (*fFields)[index]->GetName();
}

int32_t TRecord::CheckedIndex(const std::string& name, const char* method) const {
  const int32_t index = IndexOfField(name);
  // The index comes from the field list but is used on the arrays, so one beyond their size is
  // refused like an unknown name.
  if (index < 0 || index >= FieldCount())
    throw EClientError(ClassName(), method, -1, esError, "Field " + name + " Does not exist in records.");
  return index;
}

// The reference points into fValues, so a later write to the field shows through it;
// GetValueByName returns a copy.
const Variant& TRecord::GetValueByIndex(int32_t index) const {
  CheckIndex(index);
  return fValues[static_cast<size_t>(index)];
}

Variant TRecord::GetValueByName(const std::string& name) const {
  return fValues[static_cast<size_t>(CheckedIndex(name, "GetValueByName"))];
}

Variant TRecord::GetOldValueByName(const std::string& name) const {
  return fOldValues[static_cast<size_t>(CheckedIndex(name, "GetOldValueByName"))];
}

bool TRecord::GetValueIsChangedByName(const std::string& name) const {
  return fValueChanged[static_cast<size_t>(CheckedIndex(name, "GetValueIsChangedByName"))];
}

bool TRecord::GetValueIsChangedByIndex(int32_t index) const {
  CheckIndex(index);
  return fValueChanged[static_cast<size_t>(index)];
}

void TRecord::SetValueIsChangedByIndex(int32_t index, bool value) {
  CheckIndex(index);
  fValueChanged[static_cast<size_t>(index)] = value;
}

bool TRecord::IsValueEmpty(int32_t index) const {
  return VarIsNullOrEmptyOrClear(GetValueByIndex(index));
}

std::vector<uint8_t> TRecord::GetValueHash(int32_t index) const {
  return GetHashBytes(GetValueByIndex(index));
}

bool TRecord::SetValueByIndex(int32_t index, const Variant& value, bool trackChanges, bool calcFields,
                              bool beforeChange, bool afterChange) {
  CheckIndex(index);
  const auto slot = static_cast<size_t>(index);
  if (fReadOnly) return false;
  // Compared before anything else happens, so writing an equal value neither opens an edit nor
  // raises an event.
  if (TVarUtils::IsSame(fValues[slot], value)) return false;
  // Raised while the old value is still in place; an exception from here ends the call before the
  // edit is opened or the value stored.
  if (beforeChange) BeforeDataChange(index, NameOfField(index));
  if (fAutoEdit && !IsEditing()) Edit();
  // Only the first change in an edit keeps the old value: going from 5 to 7 to 9 leaves 5 in
  // fOldValues, which is what Cancel has to bring back.
  if (trackChanges && IsEditing() && !fValueChanged[slot]) {
    fOldValues[slot] = fValues[slot];
    fValueChanged[slot] = true;
  }
  fValues[slot] = value;
  // The holders are told before the status change, the calculation and the after-change event, so
  // listeners find the lists already informed.
  ValuesChanged(index);
  // Only an unmodified record moves to modified; a new one has to stay new until it is saved.
  if (trackChanges && fStatus == usUnmodified && IsEditing()) SetStatus(usModified);
  if (calcFields) CalcFieldsSafe();
  if (afterChange) AfterDataChange(index, NameOfField(index));
  return true;
}

bool TRecord::SetValueByName(const std::string& name, const Variant& value) {
  return SetValueByIndex(CheckedIndex(name, "SetValueByName"), value);
}

// Skips the read-only check, the edit and the old value. The event is raised directly, so
// overrides of AfterDataChange do not run.
void TRecord::InternalSetValueByIndex(int32_t index, const Variant& value, bool fireEvent) {
  CheckIndex(index);
  fValues[static_cast<size_t>(index)] = value;
  ValuesChanged(index);
  if (fireEvent) RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterChange(this, index, NameOfField(index)); });
}

void TRecord::EnsureValueType(Variant& value, TFieldDataType fieldType, bool preferString) {
  TData::EnsureValueType(value, fieldType, preferString);
}

void TRecord::Clear() {
  const TValuesChangedGuard changed(*this, &TRecord::ValuesChanged);
  for (size_t k = 0; k < fValues.size(); ++k) {
    fValues[k] = Variant::Null();
    fOldValues[k] = Variant::Null();
    fValueChanged[k] = false;
  }
}

// Changed flags and current values are not touched. Surplus entries are ignored, and slots without
// an entry keep what they have.
void TRecord::PutBackOldValues(const std::vector<Variant>& values) {
  for (size_t k = 0; k < fOldValues.size() && k < values.size(); ++k) fOldValues[k] = values[k];
}

void TRecord::ResetOldValues() {
  for (size_t k = 0; k < fValues.size(); ++k) {
    fOldValues[k] = Variant::Null();
    fValueChanged[k] = false;
  }
}

// ---- Events -------------------------------------------------------------------------------

void TRecord::BeforeDataChange(int32_t fieldIdx, const std::string& fieldName) {
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoBeforeChange(this, fieldIdx, fieldName); });
}

void TRecord::AfterDataChange(int32_t fieldIdx, const std::string& fieldName) {
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterChange(this, fieldIdx, fieldName); });
}

std::unique_ptr<TRecordEventDispatcher> TRecord::CreateEventDispatcher() {
  return std::make_unique<TRecordEventDispatcher>(this);
}

void TRecord::Subscribe(IInterface* sync, bool highPriority) {
  // Once made, the dispatcher stays until the record is destroyed, even when the last listener
  // unsubscribes.
  if (!fEventDispatcher) fEventDispatcher = CreateEventDispatcher();
  fEventDispatcher->Subscribe(sync, highPriority);
}

void TRecord::Unsubscribe(IInterface* sync) {
  if (fEventDispatcher) fEventDispatcher->Unsubscribe(sync);
}

void TRecord::SetLockEvents(bool value) {
  if (fRecords) fRecords->SetLockEvents(value);
}

void TRecord::LockEvents_() {
  if (fRecords) fRecords->LockEvents_();
}

void TRecord::UnlockEvents() {
  if (fRecords) fRecords->UnlockEvents();
}

// ---- State --------------------------------------------------------------------------------

void TRecord::SetModified(bool value) {
  if (!value)
    SetStatus(usUnmodified);
  else if (fStatus != usNew)
    SetStatus(usModified);
}

void TRecord::SetStatus(TRecordStatus status) {
  if (status == fStatus) return;
  const TRecordStatus prev = fStatus;
  // Stored before the event, so a listener that reads Status() sees the new one; the previous
  // status travels as an argument.
  fStatus = status;
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoUpdateStatusChanged(this, prev, status); });
}

void TRecord::CalcFieldsSafe() {
  // A calculation that writes fields through SetValueByIndex comes back here, and this check ends
  // the recursion.
  if (CalculatingFields()) return;
  SetCalculatingFields(true);
  try {
    CalcFields();
    RaiseEvent([&](TRecordEventDispatcher& d) { d.DoCalcFields(this); });
  } catch (...) {
    // The count must come down on failure too, or every later calculation of this record would be
    // skipped.
    SetCalculatingFields(false);
    throw;
  }
  SetCalculatingFields(false);
}

void TRecord::CheckMustFields() {
  std::string message;
  for (int32_t k = 0; k < FieldCount(); ++k) {
    const TClassField* field = (*fFields)[k];
    if (field->GetLevel() == 0 && !field->IsCalculated() && field->IsMust() && IsValueEmpty(k))
      message += "Field " + field->GetName() + " is missing a value\r\n";
  }
  if (!message.empty()) throw EClientError(ClassName(), "CheckMustFields", -1, esError, message);
}

RefPtr<TRecord> TRecord::Detach() {
  // Taken before the list lets go, because the list's reference may be the last one.
  RefPtr<TRecord> self(this);
  if (IRecordList* list = fRecords) RemoveFromList(list);
  return self;
}

void TRecord::_AttachTo(IRecordList* list) {
  if (!list || list == fRecords) return;
  // Keeps a list from standing in the chain twice: with owner B and earlier {A}, attaching A again
  // gives owner A and earlier {B}.
  std::erase(fEarlierOwners, list);
  if (fRecords) fEarlierOwners.push_back(fRecords);
  fRecords = list;
}

void TRecord::_LeftList(IRecordList* list) noexcept {
  // A list that is not the owner only drops out of the chain; ownership does not move.
  if (list != fRecords) {
    std::erase(fEarlierOwners, list);
    return;
  }
  if (fEarlierOwners.empty()) {
    fRecords = nullptr;
    return;
  }
  // The latest earlier owner comes back first: when C leaves with {A, B} behind it, B becomes the
  // owner and {A} remains.
  fRecords = fEarlierOwners.back();
  fEarlierOwners.pop_back();
}

// ---- Life cycle ---------------------------------------------------------------------------

void TRecord::Edit() {
  BeforeEdit();
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoBeforeEdit(this); });
  // Edits are counted: after two Edit calls, two saves or cancels are needed before IsEditing()
  // turns false. An exception from BeforeEdit leaves the count as it was.
  ++fEditLock;
  AfterEdit();
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterEdit(this); });
}

void TRecord::Save() {
  if (fReadOnly) return;
  // Checked before any status change, so a missing value leaves the record exactly as it was.
  CheckMustFields();
  // Read before SetModified below can change it, so that AfterSave learns the status the record
  // really had.
  const TRecordStatus prevStatus = fStatus;
  const bool changed = IsChanged();
  // An unchanged record counts as modified while it is saved.
  if (!changed) SetModified(true);
  bool allowSave = true;
  BeforeSave(allowSave);
  // A refusal leaves the edit lock, old values and changed flags alone, so the edit simply goes
  // on.
  if (allowSave) {
    FinishSave(prevStatus, nullptr);
  } else if (!changed) {
    SetModified(false);
  }
}

void TRecord::FinishSave(TRecordStatus prevStatus, const std::vector<Variant>* sent) {
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoOnBeforeSave(this); });
  if (fEditLock > 0) --fEditLock;
  if (!sent) {
    ResetOldValues();
    // This also ends the new state: usNew becomes usUnmodified.
    SetModified(false);
  } else {
    // Saved are the values sent; a field changed since keeps its flag, its old value becomes
    // the one sent, and the record (on the server now, new no more) stays modified.
    bool changedSince = false;
    // Example: a field goes from 5 to 7, 7 is sent, and the script sets 8 meanwhile. The old value
    // becomes 7, the flag stays and the record ends as modified. Had it stayed 7, the flag and old
    // value would be cleared.
    for (size_t k = 0; k < fValues.size(); ++k) {
      if (k < sent->size() && TVarUtils::IsSame(fValues[k], (*sent)[k])) {
        fOldValues[k] = Variant::Null();
        fValueChanged[k] = false;
      } else if (fValueChanged[k]) {
        // The server holds what was sent: the next save compares with that.
        if (k < sent->size()) fOldValues[k] = (*sent)[k];
        changedSince = true;
      }
    }
    SetStatus(changedSince ? usModified : usUnmodified);
  }
  AfterSave(prevStatus);
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoOnAfterSave(this); });
}

void TRecord::RemoveFromList(IRecordList* list) {
  list->Remove(this);
  // A list that does not tell the record itself; one that does may have handed the
  // record back to a list that attached it before.
  if (fRecords == list) _LeftList(list);
}

void TRecord::Delete() {
  if (IsDeleted()) return;
  // Keeps the record alive for the steps after the list has dropped its reference.
  RefPtr<TRecord> hold(this);
  bool allowDelete = true;
  bool keepDeleted = false;
  BeforeDelete(allowDelete, keepDeleted);
  // A refusal by the hook returns before any event is raised or any state changes.
  if (!allowDelete) return;
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoBeforeDelete(this); });
  // Read now, because StoreStatus below overwrites the status.
  const bool wasNew = IsNew();
  IRecordList* list = fRecords;
  if (list) RemoveFromList(list);
  StoreStatus(usDeleted);
  AfterDelete(list);
  // RaiseEvent would not do here: fRecords is by now null or an earlier owner, so the list the
  // record left is addressed through the saved pointer.
  if (fEventDispatcher) fEventDispatcher->DoAfterDelete(this);
  if (list)
    if (TRecordEventDispatcher* d = list->ListEventDispatcher()) d->DoAfterDelete(this);
  // A record that was still new is not kept among the deleted ones, even when the hook asks for
  // it.
  if (keepDeleted && list && !wasNew) list->AddDeleted(this);
}

void TRecord::Cancel() {
  RefPtr<TRecord> hold(this);
  // With nothing to take back, only one edit level is released, without hooks or events.
  if (fStatus != usNew && fStatus != usModified) {
    if (fEditLock > 0) --fEditLock;
    return;
  }
  BeforeCancel();
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoBeforeCancel(this); });
  if (fEditLock > 0) --fEditLock;
  {
    // The inner block ends the guard early, so the holders are told before AfterCancel and the
    // events run.
    const TValuesChangedGuard changed(*this, &TRecord::ValuesChanged);
    for (size_t k = 0; k < fValues.size(); ++k) {
      // Unflagged fields must be skipped: their old value is not a saved one, and copying it would
      // wipe the current value.
      if (!fValueChanged[k]) continue;
      fValues[k] = fOldValues[k];
      fOldValues[k] = Variant::Null();
      fValueChanged[k] = false;
    }
  }
  const bool wasNew = fStatus == usNew;
  // A cancelled new record ends as deleted, and the block below takes it out of its list.
  StoreStatus(wasNew ? usNewDeleted : usUnmodified);
  AfterCancel();
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterCancel(this); });
  if (wasNew && fRecords) {
    // Raised while the record is still in the list, so that RaiseEvent reaches the list's
    // listeners as well.
    RaiseEvent([&](TRecordEventDispatcher& d) { d.DoBeforeDelete(this); });
    IRecordList* list = fRecords;
    RemoveFromList(list);
    if (fEventDispatcher) fEventDispatcher->DoAfterDelete(this);
    if (TRecordEventDispatcher* d = list->ListEventDispatcher()) d->DoAfterDelete(this);
  }
}

// ---- Copies and loading -------------------------------------------------------------------

void TRecord::Assign(TRecord* source) {
  if (!source || source == this) return;
  fSession = source->fSession;
  StoreStatus(source->fStatus);
  // Fields are matched by position, so when the counts differ, the surplus slots of this record
  // keep their contents.
  const size_t count = std::min(fValues.size(), source->fValues.size());
  {
    const TValuesChangedGuard changed(*this, &TRecord::ValuesChanged);
    for (size_t k = 0; k < count; ++k) {
      fValues[k] = source->fValues[k];
      fValueChanged[k] = source->fValueChanged[k];
      fOldValues[k] = source->fOldValues[k];
    }
  }
  // Index -1 with an empty name stands for the whole record; the call is left out while the list
  // copies data.
  if (!ListIsCopying()) AfterDataChange(-1, "");
}

void TRecord::Copy(TRecord* source) {
  if (!source || source == this) return;
  for (int32_t k = 0; k < FieldCount(); ++k) {
    const int32_t from = source->IndexOfField(NameOfField(k));
    // Fields the source does not have keep their value, old value and flag.
    if (from < 0 || from >= source->FieldCount()) continue;
    const auto slot = static_cast<size_t>(k);
    const Variant& value = source->fValues[static_cast<size_t>(from)];
    const bool differs = !TVarUtils::IsSame(fValues[slot], value);
    fValueChanged[slot] = differs;
    if (!differs) continue;
    fOldValues[slot] = fValues[slot];
    fValues[slot] = value;
    // Told field by field with the real index, unlike the single -1 that Assign reports.
    ValuesChanged(k);
    if (fStatus == usUnmodified && IsEditing()) SetStatus(usModified);
  }
  if (!ListIsCopying()) AfterDataChange(-1, "");
}

void TRecord::Load(IData* data, int32_t index) {
  if (!data) throw Exception("TRecord.Load called with invalid IData");
  if (index < 0 || index >= data->GetRecordsCount())
    throw Exception("TRecord.Load called with invalid IData record index");
  {
    const TValuesChangedGuard changed(*this, &TRecord::ValuesChanged);
    for (int32_t k = 0; k < FieldCount(); ++k)
      fValues[static_cast<size_t>(k)] = data->GetValueByName(index, NameOfField(k));
  }
  // Emptied first, so that data without an ACL column does not leave the text of an earlier load
  // behind.
  fAcl.clear();
  if (TStrings* columns = data->GetFields()) {
    for (int32_t c = 0; c < columns->Count(); ++c)
      if (AsciiSameText(columns->Get(c), "ACL")) {
        fAcl = TVarUtils::VariantToAnsiString(data->GetValue(index, c));
        break;
      }
  }
  StoreStatus(usUnmodified);
  CalcFieldsSafe();
}

// ---- Streams ------------------------------------------------------------------------------

void TRecord::SaveToStream(TStream& stream, TDataSerializationFormat format, bool meta, TClassFieldAttributes filter) {
  std::unique_ptr<TSerializationContext> context = CreateRecordStreamContext(format, true);
  TRecordStreamContextGuard guard(*context);
  context->Clear();
  context->Prepare(stream, nullptr);
  context->SetSignature({"4.0", ClassName()});
  const bool withMeta = meta || format == dsfBinary;
  if (withMeta) WriteRecordStreamMeta(*context, fFields.get(), format, false);
  // The JSON forms without meta keep the values at the root.
  const bool inBlock = withMeta || format == dsfXML;
  // XML without meta therefore gets a record block but no field list, JSON without meta gets
  // neither, and binary gets both.
  TElement container = inBlock ? context->WriteBlockBegin(nullptr, "record", FieldCount(), {saCollection}) : nullptr;
  TRecordValueWriter(fFields.get(), format, filter).Write(*context, container, *this);
  if (inBlock) context->WriteBlockEnd(container, "record");
  context->Write(stream, nullptr);
}

void TRecord::LoadFromStream(TStream& stream, TDataSerializationFormat format) {
  // Clear has to come before the defaults, or it would wipe them.
  Clear();
  InitDefaultValues();
  std::unique_ptr<TSerializationContext> context = CreateRecordStreamContext(format, false);
  TRecordStreamContextGuard guard(*context);
  context->Clear();
  context->Prepare(stream, nullptr);
  context->Read(stream, nullptr);
  TSerializationSignature signature;
  context->GetSignature(signature);  // not compared with anything
  const TRecordStreamMeta meta = ReadRecordStreamMeta(*context, format, false);
  TRecordValueReader reader(fFields.get(), format, meta.Fields);
  // The counterpart of inBlock in SaveToStream, with the meta found in the stream in place of the
  // caller's switch.
  if (meta.Present || format == dsfXML || format == dsfBinary) {
    TElement element = context->GetChildElementInfo(nullptr, meta.Next, nullptr);
    TElement block = element ? context->ReadBlockBegin(element) : nullptr;
    if (block) {
      reader.Read(*context, block, *this);
      reader.CheckEnd(context->ReadBlockEnd(block), "the record");
    } else if (format == dsfBinary) {
      throw ESerializationError("Records: the record's values are missing");
    }
  } else {
    reader.Read(*context, nullptr, *this);
  }
  CalcFieldsSafe();
}

// ---- Cache --------------------------------------------------------------------------------

std::string TRecord::CacheDir() {
  if (!fRecords) return {};
  const std::string listDir = fRecords->CacheDir();
  // Without a list folder there is nothing to confine the key to, so no path is built. Otherwise a
  // key of 42 gives a folder named ID42.
  if (listDir.empty()) return {};
  // The key comes from the server: it must not lead out of the list's folder.
  return ConfinedPath(listDir, "ID" + V2Str(GetID())) + "/";
}

void TRecord::ClearCache(bool force) {
  const std::string dir = CacheDir();
  // An empty name means there is no cache folder, and then nothing is cleared.
  if (!dir.empty()) Cache().DeleteData(dir, force);
}

}  // namespace velmoran
