/*
 * Keeps an ordered list of active records and a separate list of deleted ones, and loads, saves,
 * searches and sorts them. Enter, Leave and Release keep three things in step: the entries of
 * fList, the holds that records count for this list, and the find indices. Add, Insert, Append and
 * the loading methods all bring records in through Enter, while Remove takes them out through
 * Leave. Changes of order end in ReplaceOrder, except for Reverse, which only turns the entries
 * round. Many operations raise an event before and after their work, and an event guard covers
 * those that copy in bulk. The indices are a mere aid to FindRecord and can be dropped at any
 * moment.
 */
#include "common/model/records.h"

#include <algorithm>
#include <unordered_set>

#include "common/base/var_utils.h"
#include "common/containers/string_list.h"
#include "common/containers/topological_sort.h"
#include "common/model/class_fields.h"
#include "common/model/data.h"
#include "common/model/record_stream.h"
#include "common/model/record_value_match.h"
#include "common/services/cache.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Counts the list's event lock up for the lifetime of the guard (when asked to).
class TEventLockGuard {
public:
  // A null fList stands for "not asked", and then the destructor does nothing either. Guards may
  // nest, as when the list form of Append calls the record form.
  TEventLockGuard(TRecords& list, bool lock) : fList(lock ? &list : nullptr) {
    if (fList) fList->LockEvents_();
  }
  ~TEventLockGuard() {
    if (fList) fList->UnlockEvents();
  }
  TEventLockGuard(const TEventLockGuard&) = delete;
  TEventLockGuard& operator=(const TEventLockGuard&) = delete;

private:
  TRecords* fList;
};

// Sets a flag for the lifetime of the guard.
class TFlagGuard {
public:
  explicit TFlagGuard(bool& flag) : fFlag(flag) { fFlag = true; }
  // Sets false, not the former value, so two guards on one flag must not overlap: the inner one
  // would end the outer one's effect.
  ~TFlagGuard() { fFlag = false; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
  bool& fFlag;
};

bool IsTextCode(uint16_t type) noexcept { return type == varOleStr || type == varString || type == varUString; }

// A stable merge sort whose every step stays inside the array, whatever the comparison
// answers (a comparison from a script need not be consistent).
void MergeSort(std::vector<TRecord*>& items, const TRecords::TRecordComparison& comparison) {
  // Merges runs of 1, 2, 4 and so on. With 5 items and width 2, the runs at 0 and 2 are merged,
  // and item 4 is copied as it is because mid and hi are both cut to 5. The right item goes first
  // only when it is strictly less, which keeps equal items in order.
  const size_t n = items.size();
  std::vector<TRecord*> buffer(n);
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) buffer[k++] = comparison(items[j], items[i]) < 0 ? items[j++] : items[i++];
      while (i < mid) buffer[k++] = items[i++];
      while (j < hi) buffer[k++] = items[j++];
    }
    // Each pass leaves its result in the buffer. The swap makes it the input of the next pass and,
    // after the last one, the caller's result.
    items.swap(buffer);
  }
}

}  // namespace

TRecords::TRecords(TSessionBase* session, TClassFields* fields)
    : Tv8Object(session), fSession(session), fFields(fields) {}

TRecords::~TRecords() {
  // Listeners are told first, while the records are still in both lists.
  if (fEventDispatcher) {
    try {
      fEventDispatcher->DoDestroy(this);
    } catch (...) {
      // A destructor cannot pass the listener's error on.
    }
  }
  // Dropped before the records go, so that their leaving reaches no listener through it.
  fEventDispatcher.reset();
  fDeletingRecords = true;
  Release(fList);
  Release(fDeletedList);
}

// ---- Contents -----------------------------------------------------------------------------

TRecord* TRecords::At(const std::vector<RefPtr<TRecord>>& list, int32_t index) {
  // The negative test comes first because the cast would turn -1 into a huge index. The pointer
  // returned is borrowed from the list.
  if (index < 0 || static_cast<size_t>(index) >= list.size())
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return list[static_cast<size_t>(index)].get();
}

// Compares addresses, not contents, and walks the whole list in the worst case. For a record held
// twice it gives the first entry.
int32_t TRecords::IndexOf(TRecord* record) {
  for (size_t k = 0; k < fList.size(); ++k)
    if (fList[k].get() == record) return static_cast<int32_t>(k);
  return -1;
}

// The list turns strong before its records, and in JSMakeWeak it turns weak after them, so it is
// strong while theirs change. Deleted records are not touched.
void TRecords::JSMakeStrong(bool recursive) noexcept {
  MakeStrong();
  if (recursive)
    for (const RefPtr<TRecord>& record : fList) record->JSMakeStrong();
}

void TRecords::JSMakeWeak(bool recursive) noexcept {
  if (recursive)
    for (const RefPtr<TRecord>& record : fList) record->JSMakeWeak();
  MakeWeak();
}

void TRecords::Release(std::vector<RefPtr<TRecord>>& entries) noexcept {
  const bool active = &entries == &fList;
  std::vector<RefPtr<TRecord>> leaving;
  // The entries are taken out and the indices emptied before a record is told anything, so code
  // that looks at the list from there finds it empty instead of half cleared.
  leaving.swap(entries);
  if (active)
    for (const std::unique_ptr<TRecordFindIndex>& index : fFindIndices) index->Clear();
  while (!leaving.empty()) {
    // Only entries of fList were held through Enter; AddDeleted takes a reference without a hold,
    // so there is nothing to give back for fDeletedList.
    if (active) leaving.back()->_Unhold(this);
    leaving.back()->_LeftList(this);
    leaving.pop_back();
  }
}

void TRecords::Enter(size_t at, const RefPtr<TRecord>& record) {
  // The hold is taken before the entry exists and given back if the insertion fails, so holds and
  // entries stay equal in number.
  record->_Hold(this);
  try {
    fList.insert(fList.begin() + static_cast<std::ptrdiff_t>(at), record);
  } catch (...) {
    record->_Unhold(this);
    throw;
  }
  try {
    for (const std::unique_ptr<TRecordFindIndex>& index : fFindIndices) index->Add(record.get());
  } catch (...) {
    // The record is already in the list and stays there. An index that missed it would give wrong
    // answers, so all of them go.
    DropFindIndices();  // made again by later finds
  }
}

void TRecords::Leave(size_t at) noexcept {
  // Keeps the record alive to the end of the method, since the list's entry may have been its last
  // reference. The index must be valid. Calling _LeftList is left to the caller, which knows
  // whether another entry remains.
  const RefPtr<TRecord> record = std::move(fList[at]);
  fList.erase(fList.begin() + static_cast<std::ptrdiff_t>(at));
  record->_Unhold(this);
  for (const std::unique_ptr<TRecordFindIndex>& index : fFindIndices) index->Remove(record.get());
}

void TRecords::RecordValuesChanged(TRecord* record, int32_t field) noexcept {
  try {
    for (const std::unique_ptr<TRecordFindIndex>& index : fFindIndices) index->ValuesChanged(record, field);
  } catch (...) {
    // The value has changed already and this method may not throw, so indices that cannot follow
    // the change are given up.
    DropFindIndices();  // made again by later finds
  }
}

// Raises no event itself. Add puts its events around this call, while Load, LoadFromStream and
// Assign add their records without insert events.
void TRecords::AppendCreated(const RefPtr<TRecord>& record) {
  record->_AttachTo(this);
  Enter(fList.size(), record);
}

// Removes the first entry only and does nothing for a record that is not in the list.
void TRecords::Remove(TRecord* record) {
  const int32_t index = IndexOf(record);
  if (index >= 0) Remove(index);
}

void TRecords::Remove(int32_t index) {
  if (index < 0 || index >= Count()) return;
  // This reference is needed because _LeftList is called after the list has dropped its own.
  const RefPtr<TRecord> record = fList[static_cast<size_t>(index)];
  Leave(static_cast<size_t>(index));
  // A record the list holds twice stays attached while one entry remains.
  if (IndexOf(record.get()) < 0) record->_LeftList(this);
}

void TRecords::AddDeleted(TRecord* record) { fDeletedList.emplace_back(record); }

void TRecords::ClearDeleted() { Release(fDeletedList); }

void TRecords::RemoveDeleted(int32_t index) {
  if (index < 0 || index >= DeletedCount()) return;
  // The reference outlives the erased entry, so that the record can still be told that it left.
  RefPtr<TRecord> leaving = fDeletedList[static_cast<size_t>(index)];
  fDeletedList.erase(fDeletedList.begin() + index);
  leaving->_LeftList(this);
}

// ---- Open state and cache -----------------------------------------------------------------

void TRecords::Open() {
  // The flag is set after the event, so during DoOpen a listener still sees the former state, and
  // an error that gets out of RaiseEvent leaves the flag as it was.
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoOpen(this); });
  fDataFetched = true;
}

void TRecords::Refresh(bool clearCache) {
  // The cache goes first, so that what Open sets off cannot be answered from the old data.
  if (clearCache) ClearCache(false);
  fDataFetched = false;
  Clear();
  Open();
}

void TRecords::Close() {
  // Makes a second Close do nothing. Otherwise listeners get DoClear, if there were records, and
  // then DoClose.
  if (!fDataFetched) return;
  fDataFetched = false;
  Clear();
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoClose(this, false); });
}

void TRecords::ClearCache(bool force) {
  const std::string dir = CacheDir();
  // Without a cache directory there is nothing to delete, and the cache is not asked at all.
  if (!dir.empty()) Cache().DeleteData(dir, force);
}

// ---- Events -------------------------------------------------------------------------------

std::unique_ptr<TRecordEventDispatcher> TRecords::CreateEventDispatcher() {
  return std::make_unique<TRecordEventDispatcher>(this);
}

void TRecords::Subscribe(IInterface* sync, bool highPriority) {
  // Made at the first subscription, so a list that nobody listens to has no dispatcher.
  if (!fEventDispatcher) fEventDispatcher = CreateEventDispatcher();
  fEventDispatcher->Subscribe(sync, highPriority);
}

void TRecords::Unsubscribe(IInterface* sync) {
  if (fEventDispatcher) fEventDispatcher->Unsubscribe(sync);
}

// ---- Adding and removing ------------------------------------------------------------------

RefPtr<TRecord> TRecords::Add() {
  // Nothing has changed yet if BeforeAdd or a listener stops the insertion by an error.
  BeforeAdd();
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoBeforeInsert(this); });
  fDataFetched = true;
  RefPtr<TRecord> record = CreateRecord();
  // Every field counts as changed in a record that was never saved. The record then gets its
  // defaults, its edit lock and its status before it enters the list, so DoAfterInsert listeners
  // meet it complete.
  for (int32_t k = 0; k < record->FieldCount(); ++k) record->SetValueIsChangedByIndex(k, true);
  record->InitDefaultValues();
  record->fEditLock = 1;
  record->StoreStatus(usNew);
  AppendCreated(record);
  AfterAdd(record.get());
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterInsert(this, record.get()); });
  return record;
}

RefPtr<TRecord> TRecords::Insert(int32_t atIndex, TRecord* record, bool makeCopy, bool lockEvents) {
  if (!record) throw EArgumentException("Records.Insert: no record given");
  // An index equal to Count() is allowed and inserts at the end.
  if (atIndex < 0 || atIndex > Count())
    throw EListError("List index out of bounds (" + std::to_string(atIndex) + ")");
  TEventLockGuard lock(*this, lockEvents);
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoBeforeInsert(this); });
  RefPtr<TRecord> inserted(record);
  if (makeCopy) {
    fDataFetched = true;
    inserted = CreateRecord();
    inserted->Assign(record);
    // Set after Assign, so that these values stand whatever Assign took from the source.
    inserted->fEditLock = 1;
    inserted->StoreStatus(usNew);
  }
  Enter(static_cast<size_t>(atIndex), inserted);
  inserted->_AttachTo(this);
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterInsert(this, inserted.get()); });
  return inserted;
}

RefPtr<TRecord> TRecords::Append(TRecord* record, bool makeCopy, bool lockEvents, bool attach) {
  if (!record) throw EArgumentException("Records.Append: no record given");
  TEventLockGuard lock(*this, lockEvents);
  if (makeCopy) {
    // Add raises both insert events before Assign runs, so unless events are locked, a
    // DoAfterInsert listener sees the default values and not the copied ones. The attach argument
    // has no effect on this path.
    RefPtr<TRecord> copy = Add();
    copy->Assign(record);
    return copy;
  }
  RefPtr<TRecord> held(record);
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoBeforeInsert(this); });
  Enter(fList.size(), held);
  // With attach false the list holds the record but does not become its owner.
  if (attach) held->_AttachTo(this);
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterInsert(this, held.get()); });
  return held;
}

void TRecords::Append(TRecords* records, bool makeCopy, bool lockEvents) {
  if (!records) return;
  TEventLockGuard lock(*this, lockEvents);
  // Taken first, so that a list appended to itself doubles once.
  const std::vector<RefPtr<TRecord>> source = records->fList;
  // Each inner Append takes the event lock by itself, whatever lockEvents says; the outer guard
  // only extends the lock over the whole run.
  for (const RefPtr<TRecord>& record : source) Append(record.get(), makeCopy, true, true);
}

void TRecords::Delete(int32_t index) {
  if (index < 0 || index >= Count()) return;
  const RefPtr<TRecord> record = fList[static_cast<size_t>(index)];
  // Saved before _AttachTo makes this list the owner. Both values are needed to restore the former
  // ownership if the record is still here afterwards.
  IRecordList* owner = record->Records();
  const std::vector<IRecordList*> earlier = record->fEarlierOwners;
  // Deleted as a record of this list: its removal hands it back to its owner.
  record->_AttachTo(this);
  record->Delete();
  if (IndexOf(record.get()) >= 0) {
    // Not deleted (refused, or deleted before): owned as before.
    record->fRecords = owner;
    record->fEarlierOwners = earlier;
  }
}

void TRecords::DeleteAll() {
  // Runs from the end so that a removal does not shift the entries still to come. The second test
  // is for a deletion that takes others along: if 5 records shrink to 2 at k = 4, then 3 and 2 are
  // skipped and 1 and 0 deleted. A record that refuses stays, and the loop goes on.
  for (int32_t k = Count() - 1; k >= 0; --k)
    if (k < Count()) Delete(k);
}

// Lets the records go without deleting them: their status is not set and fDeletedList is
// untouched. An empty list raises no event.
void TRecords::Clear() {
  if (fList.empty()) return;
  {
    // The inner block ends the flag before DoClear, so listeners find it false and the list empty.
    TFlagGuard deleting(fDeletingRecords);
    Release(fList);
  }
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoClear(this, false); });
}

// ---- Loading and copying ------------------------------------------------------------------

void TRecords::Load(IData* data) {
  // Null data adds nothing but still marks the list as fetched. Records already present stay,
  // since there is no Clear here.
  if (data) {
    const int32_t fieldCount = fFields ? fFields->Count() : 0;
    // Holds the data column of each field, or -1 when the data lacks it. The fields ID, Name with
    // the columns Name, X, ID give 2, 0.
    std::vector<int32_t> columns(static_cast<size_t>(fieldCount), -1);
    int32_t aclColumn = -1;
    const TStrings* names = data->GetFields();
    const int32_t columnCount = names ? names->Count() : 0;
    for (int32_t c = columnCount - 1; c >= 0; --c) {
      // From the last column down, so that the first of a repeated name wins.
      const std::string& name = names->Get(c);
      const int32_t field = fFields ? fFields->IndexOfName(name) : -1;
      if (field >= 0) columns[static_cast<size_t>(field)] = c;
      if (AsciiSameText(name, "ACL")) aclColumn = c;
    }
    const std::string source = data->GetSource();
    const int32_t rows = data->GetRecordsCount();
    const std::vector<Variant>& values = data->GetValues();
    // A full table is read directly, row after row: with 4 columns, row 2 and column 1 are at 2 *
    // 4 + 1 = 9. When the size does not fit, each value is asked of the data object.
    const bool flat = values.size() == static_cast<size_t>(rows) * static_cast<size_t>(columnCount);
    auto valueAt = [&](int32_t row, int32_t column) -> Variant {
      if (flat) return values[static_cast<size_t>(row) * static_cast<size_t>(columnCount) + static_cast<size_t>(column)];
      return data->GetValue(row, column);
    };
    for (int32_t r = 0; r < rows; ++r) {
      bool load = true;
      // The hook may refuse a row. The number it gets is the row in the data, not the position in
      // this list.
      OnLoadingRecord(source, r, load);
      if (!load) continue;
      RefPtr<TRecord> record = CreateRecord();
      // Values go straight into fValues, without type conversion, so the bound must be kept here.
      // A field without a column keeps what CreateRecord gave it.
      const int32_t slots = std::min(fieldCount, record->FieldCount());
      for (int32_t k = 0; k < slots; ++k)
        if (const int32_t c = columns[static_cast<size_t>(k)]; c >= 0) record->fValues[static_cast<size_t>(k)] = valueAt(r, c);
      if (aclColumn >= 0) record->SetAcl(TVarUtils::VariantToAnsiString(valueAt(r, aclColumn)));
      record->StoreStatus(usUnmodified);
      AppendCreated(record);
      // Calculated after the record has joined the list, so that a calculation can reach the list;
      // the loaded hook then sees the results.
      record->CalcFieldsSafe();
      OnLoadedRecord(source, r, record.get());
    }
  }
  fDataFetched = true;
}

void TRecords::SaveToStream(TStream& stream, TDataSerializationFormat format, bool meta,
                            TClassFieldAttributes filter) {
  std::unique_ptr<TSerializationContext> context = CreateRecordStreamContext(format, true);
  TRecordStreamContextGuard guard(*context);
  context->Clear();
  context->Prepare(stream, nullptr);
  context->SetSignature({"4.0", ClassName()});
  // The binary form gets the block even when meta is false, because its reader refuses a stream
  // without field names.
  if (meta || format == dsfBinary) WriteRecordStreamMeta(*context, fFields.get(), format, true);
  const TRecordValueWriter writer(fFields.get(), format, filter);
  // The count announced is that of the active records, whatever OnSavingRecord leaves out.
  TElement list = context->WriteListBegin(nullptr, "records", Count(), {saList});
  // Walks a copy, so that a hook which changes the list disturbs neither the loop nor the life of
  // the records.
  const std::vector<RefPtr<TRecord>> records = fList;
  int32_t written = 0;
  for (const RefPtr<TRecord>& record : records) {
    bool save = true;
    // The number passed is the count written so far. With three records and the second refused,
    // the hook sees 0, 1, 1.
    OnSavingRecord(written, record.get(), save);
    if (!save) continue;
    TElement element = context->WriteListElementBegin(list, "r", written, {saCollectionItem});
    writer.Write(*context, element, *record);
    context->WriteListElementEnd(element);
    ++written;
  }
  context->WriteListEnd(list);
  context->Write(stream, nullptr);
}

void TRecords::LoadFromStream(TStream& stream, TDataSerializationFormat format) {
  // The old contents go before the stream is looked at, so after a failed read the list holds only
  // the records finished until then.
  Clear();
  std::unique_ptr<TSerializationContext> context = CreateRecordStreamContext(format, false);
  TRecordStreamContextGuard guard(*context);
  const RefPtr<TDummySerialization> dummy(New<TDummySerialization>());
  context->Clear();
  context->Prepare(stream, dummy.get());
  context->Read(stream, dummy.get());
  TSerializationSignature signature;
  context->GetSignature(signature);  // not compared with anything
  const TRecordStreamMeta meta = ReadRecordStreamMeta(*context, format, true);
  int32_t count = 0;
  // A stream without "records" is no error: the list stays empty and counts as fetched.
  if (TElement list = context->ReadListBegin(nullptr, "records", count)) {
    TRecordValueReader reader(fFields.get(), format, meta.Fields);
    for (int32_t i = 0; i < count; ++i) {
      // In the binary form a missing element ends the records: with 5 announced and 3 present, the
      // loop stops at i = 3 without an error. The by-name forms try the remaining numbers.
      TElement element = context->ReadListElementBegin(list, i);
      // The binary form may announce more records than it holds (some left out).
      if (!element) {
        if (format == dsfBinary) break;
        continue;
      }
      bool load = true;
      OnLoadingRecord(meta.Source, i, load);
      RefPtr<TRecord> record;
      if (load) {
        record = CreateRecord();
        // Comes before Read, so that a field the stream leaves out keeps its default.
        record->InitDefaultValues();
        reader.Read(*context, element, *record);
      } else {
        reader.Skip(*context, element);
      }
      // Closes the element for refused records too, which Skip has read to the same place.
      reader.CheckEnd(context->ReadListElementEnd(list), "a record");
      if (!record) continue;
      AppendCreated(record);
      record->CalcFieldsSafe();
      OnLoadedRecord(meta.Source, i, record.get());
    }
    if (!context->ReadListEnd(nullptr) && format == dsfBinary)
      throw ESerializationError("Records: the list holds more records than the " + std::to_string(count) + " announced");
  }
  fDataFetched = true;
}

void TRecords::Assign(TRecords* source) {
  // For the list itself, the Clear below would destroy what is to be copied.
  if (!source || source == this) return;
  fSession = source->fSession;
  Clear();
  fDataFetched = source->fDataFetched;
  {
    // Covers the copying only. DoClear came before it, and DoOpen follows once the lock is gone,
    // so listeners hear of the new contents once.
    TEventLockGuard lock(*this, true);
    TFlagGuard copying(fAssignCopyingData);
    for (const RefPtr<TRecord>& from : source->fList) {
      RefPtr<TRecord> record = CreateRecord();
      record->Assign(from.get());
      AppendCreated(record);
    }
    for (const RefPtr<TRecord>& from : source->fDeletedList) {
      RefPtr<TRecord> record = CreateRecord();
      record->Assign(from.get());
      // A deleted record belongs to no list.
      record->_LeftList(this);
      fDeletedList.push_back(record);
    }
  }
  if (fDataFetched) RaiseEvent([&](TRecordEventDispatcher& d) { d.DoOpen(this); });
}

void TRecords::Copy(TRecords* source) {
  if (!source || source == this) return;
  TEventLockGuard lock(*this, true);
  TFlagGuard copying(fAssignCopyingData);
  const std::vector<RefPtr<TRecord>> records = source->fList;
  for (const RefPtr<TRecord>& from : records) {
    // Merges by ID and removes nothing. With IDs 1, 2 here and 2, 3 in the source, record 2 is
    // edited and copied over, 3 goes into a new record, and 1 stays as it is.
    RefPtr<TRecord> into(GetByID(from->GetID()));
    if (into)
      into->Edit();
    else
      into = Add();
    into->Copy(from.get());
  }
}

// ---- Finding ------------------------------------------------------------------------------

TRecord* TRecords::FindRecord(const std::string& fields, const Variant& value, bool caseInsensitive) const {
  // An empty list answers before the names are checked, so an unknown field raises only when there
  // are records.
  if (fList.empty()) return nullptr;
  if (fields.empty()) throw Exception("Fields value cannot be empty in Locate");
  std::vector<int32_t> indices;
  std::vector<Variant> values;
  // Only an array value makes the text a list of names; otherwise the whole text is one field
  // name. Too few values raise an error, while surplus ones are ignored.
  if (value.IsArray()) {
    TStringList names;
    TData::SetCommaText(names, fields);
    for (int32_t k = 0; k < names.Count(); ++k) {
      const int32_t index = fFields ? fFields->IndexOfName(names.Get(k)) : -1;
      if (index < 0) throw Exception("Field " + names.Get(k) + " Does not exits.");
      indices.push_back(index);
    }
    if (value.ArrayCount() < indices.size())
      throw EArgumentException("Locate: " + std::to_string(indices.size()) + " fields but " +
                               std::to_string(value.ArrayCount()) + " values");
    for (size_t k = 0; k < indices.size(); ++k) values.push_back(value.Element(k));
  } else {
    const int32_t index = fFields ? fFields->IndexOfName(fields) : -1;
    if (index < 0) throw Exception("Field " + fields + " Does not exist.");
    indices.push_back(index);
    values.push_back(value);
  }
  const bool searchable = !caseInsensitive && std::all_of(values.begin(), values.end(), TRecordFindIndex::Searchable);
  if (searchable) {
    const TRecordFindIndex* found = nullptr;
    for (const std::unique_ptr<TRecordFindIndex>& index : fFindIndices)
      if (index->Fields() == indices) found = index.get();
    if (!found) {
      // An index is built at the second find over the same fields. The first one just notes the
      // fields and scans, so a single search does not pay for an index. The order of the fields
      // counts: "A,B" and "B,A" are noted apart.
      const auto wanted = std::find(fFindIndexWanted.begin(), fFindIndexWanted.end(), indices);
      if (wanted != fFindIndexWanted.end()) {
        fFindIndexWanted.erase(wanted);
        auto index = std::make_unique<TRecordFindIndex>(fList, indices);
        // The new index is complete before the oldest one makes room for it, so a failed build
        // costs none of those in use.
        if (fFindIndices.size() >= kMaxFindIndices) fFindIndices.erase(fFindIndices.begin());
        fFindIndices.push_back(std::move(index));
        found = fFindIndices.back().get();
      } else {
        if (fFindIndexWanted.size() >= kMaxFindIndices) fFindIndexWanted.erase(fFindIndexWanted.begin());
        fFindIndexWanted.push_back(indices);
      }
    }
    // An index is not used while a record lacks one of its fields: the scan raises there.
    if (found && found->Complete()) return found->Find(fList, values);
  }
  // The scan: a text searched exactly meets every text by its bytes (what
  // RecordValuesMatch decides for two texts of any kinds), in line.
  std::vector<std::string_view> texts(values.size());
  std::vector<uint8_t> exact(values.size());
  // One more than the highest field index: the indices 4 and 1 give 5.
  size_t needed = 0;  // the values a record must have for the fast path
  for (size_t k = 0; k < values.size(); ++k) {
    exact[k] = !caseInsensitive && IsTextCode(values[k].Type());
    if (exact[k]) texts[k] = values[k].StringView();
    needed = std::max(needed, static_cast<size_t>(indices[k]) + 1);
  }
  // A scan is bound by the memory of the records, each its own heap object with its values
  // behind a second pointer: the values of a record a few places ahead are fetched while
  // this one is compared, and the record further ahead before them.
  constexpr size_t kAhead = 8;
  const size_t count = fList.size();
  const size_t first = static_cast<size_t>(indices.front());
  for (size_t at = 0; at < count; ++at) {
    // Only hints to the processor, reaching 16 and 8 records ahead. The two bounds matter, though,
    // since fList is really read there.
    if (at + 2 * kAhead < count) __builtin_prefetch(&fList[at + 2 * kAhead]->fValues);
    if (at + kAhead < count) {
      const std::vector<Variant>& ahead = fList[at + kAhead]->fValues;
      if (ahead.size() > first) __builtin_prefetch(ahead.data() + first);
    }
    const RefPtr<TRecord>& entry = fList[at];
    const TRecord& record = *entry;
    bool match = true;
    if (record.fValues.size() < needed) {
      // Raises where the record lacks a field the find reaches.
      for (size_t k = 0; k < indices.size() && match; ++k)
        match = RecordValuesMatch(record.GetValueByIndex(indices[k]), values[k], caseInsensitive);
    } else {
      for (size_t k = 0; k < indices.size() && match; ++k) {
        const Variant& v = record.fValues[static_cast<size_t>(indices[k])];
        // Two texts compare by their bytes without a copy. Other pairs go the general way, where
        // the number 5 still matches the text "5".
        match = exact[k] && IsTextCode(v.Type()) ? v.StringView() == texts[k]
                                                 : RecordValuesMatch(v, values[k], caseInsensitive);
      }
    }
    // The first match in list order wins. The pointer is borrowed, so a caller that may remove the
    // record needs its own reference.
    if (match) return entry.get();
  }
  return nullptr;
}

// ---- Order --------------------------------------------------------------------------------

void TRecords::ReplaceOrder(const std::vector<TRecord*>& order) {
  // The order must name every record of the list at least once: a record left out would go without
  // its _LeftList call. With an equal count the entries only change places, so holds and indices
  // remain right.
  std::vector<RefPtr<TRecord>> sorted(order.begin(), order.end());
  if (sorted.size() != fList.size()) {
    // An entry of a record held twice has gone: the entries are taken again.
    size_t held = 0;
    try {
      // The new holds are taken before the old ones are given back, so a record that stays is held
      // throughout. The counter tells how many to undo if one fails.
      for (; held < sorted.size(); ++held) sorted[held]->_Hold(this);
    } catch (...) {
      while (held > 0) sorted[--held]->_Unhold(this);
      throw;
    }
    for (const RefPtr<TRecord>& record : fList) record->_Unhold(this);
    DropFindIndices();
  }
  // Cannot fail, so the list has either its old order or the new one. The old references go with
  // the local vector.
  fList.swap(sorted);
}

void TRecords::Sort(const TRecordComparison& comparison, bool fireSortEvent) {
  if (!comparison) return;
  const bool events = fireSortEvent && fEventDispatcher;
  if (events) fEventDispatcher->DoBeforeSort(this);
  try {
    // Sorts bare pointers beside the list, so an error from the comparison leaves the old order.
    // The list's entries keep the records alive meanwhile, so the comparison must not remove any.
    std::vector<TRecord*> order;
    order.reserve(fList.size());
    for (const RefPtr<TRecord>& r : fList) order.push_back(r.get());
    MergeSort(order, comparison);
    ReplaceOrder(order);
  } catch (...) {
    // Raised on failure as well, so that each DoBeforeSort has its DoAfterSort.
    if (events) fEventDispatcher->DoAfterSort(this);
    throw;
  }
  if (events) fEventDispatcher->DoAfterSort(this);
}

void TRecords::Reverse() {
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoBeforeSort(this); });
  // The same entries in another order need no change to holds or indices.
  std::reverse(fList.begin(), fList.end());
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterSort(this); });
}

void TRecords::TopologicalSort(const TGetDependencies& getDependencies) {
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoBeforeSort(this); });
  try {
    // Nodes are compared by address, so a record held twice can come back once, which is the
    // shorter order that ReplaceOrder treats apart.
    TTopologicalSort<TRecord*> sorter([](TRecord* const& a, TRecord* const& b) { return a == b; });
    sorter.ReserveNodes(Count());
    for (const RefPtr<TRecord>& r : fList) sorter.AddNode(r.get());
    if (getDependencies) {
      for (const RefPtr<TRecord>& r : fList)
        for (TRecord* dependency : getDependencies(r.get()))
          if (dependency) sorter.AddDependency(r.get(), dependency);
    }
    std::vector<TRecord*> order;
    sorter.Sort(order);
    // Reached only when the sorter has finished; an error before this line leaves the order as it
    // was.
    ReplaceOrder(order);
  } catch (...) {
    RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterSort(this); });
    throw;
  }
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterSort(this); });
}

void TRecords::NamedTopologicalSort(const TGetName& getName, const TGetDependencyNames& getDependencyNames) {
  // With fewer than two records, or no way to name them, it returns before any event.
  if (Count() < 2 || !getName) return;
  TNamedTopologicalSort<TRecord*> sorter;
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoBeforeSort(this); });
  try {
    sorter.ReserveNodes(Count());
    // Each name is asked for once and found again by position below, so the callbacks must not
    // change the list.
    std::vector<std::string> names;
    names.reserve(fList.size());
    for (const RefPtr<TRecord>& r : fList) {
      names.push_back(getName(r.get()));
      sorter.AddNode(names.back(), r.get());
    }
    if (getDependencyNames) {
      for (size_t k = 0; k < fList.size(); ++k)
        for (const std::string& dependency : getDependencyNames(fList[k].get()))
          if (!dependency.empty()) sorter.AddDependency(names[k], dependency);
    }
    std::vector<TRecord*> order;
    sorter.Sort(order);
    // A name given twice holds only its last record: the others keep their turn after
    // the sorted ones, so that no record leaves the list.
    const std::unordered_set<TRecord*> placed(order.begin(), order.end());
    // If records 1, 2, 3 are named A, B, A, the sorter returns 2 and 3, and 1 is put after them.
    for (const RefPtr<TRecord>& r : fList)
      if (!placed.contains(r.get())) order.push_back(r.get());
    ReplaceOrder(order);
  } catch (...) {
    RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterSort(this); });
    throw;
  }
  RaiseEvent([&](TRecordEventDispatcher& d) { d.DoAfterSort(this); });
}

}  // namespace velmoran
