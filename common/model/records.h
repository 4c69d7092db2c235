// TRecords: the base of every record list of the client (server data records, document
// files, storages, applications, class dependencies). It holds its records in an ordered
// list of active records and keeps a second list of deleted records that a subclass
// applies to the server later. It creates records through the virtual CreateRecord,
// loads them from tabular data (IData) or from a stream (common/model/record_stream.h),
// finds them by field values, sorts them (by a comparison or by their dependencies) and
// raises the list events (common/model/record_event_dispatcher.h). It talks to no server
// itself: subclasses override Open, CreateRecord, ObjectType, KeyField and the hooks.
//
// Ownership. The list holds one counted reference per entry; the records live while
// referenced. A record names one owning list (TRecord::Records), through which its events,
// event lock, delete and cache folder go:
//   - a record created for the list, and a record inserted or appended itself with
//     attaching, is owned by this list; a record appended without attaching is only held;
//   - a record held by several lists is owned by the one that attached it last; the lists
//     that attached it before stay behind that one in the record;
//   - when an entry leaves the list (removed, deleted, cleared, the list freed), the record
//     is told: when this list owned it, the list that attached it before and still holds
//     it becomes the owner again, else the record is detached (owner null). A record that
//     leaves one list is therefore never detached from another list still holding it;
//   - the deleted records are held the same way; they are normally detached already.
//
// Access by index outside the list raises EListError ("List index out of bounds (n)");
// Remove and Delete by index ignore an index outside the list. Find compares texts as
// Unicode text whatever their variant kind (8-bit, OLE or Unicode string).
//
// The event lock (LockEvents_, UnlockEvents, SetLockEvents and the lockEvents arguments)
// is one counter shared by the list and its records; while it is above 0 neither the
// list's nor its records' dispatchers deliver (status changes and forced events excepted).
//
// Threads: a list and its records are used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/base/types.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"
#include "common/model/data_interface.h"
#include "common/model/record.h"
#include "common/model/record_event_dispatcher.h"
#include "common/model/record_find_index.h"
#include "common/model/record_list_link.h"
#include "platform/stream.h"

namespace velmoran {

class TClassFields;

// {1787FC5F-FE87-44C3-B515-9C143C8136CC}
inline constexpr const char* IID_IzeqRecords = "{1787FC5F-FE87-44C3-B515-9C143C8136CC}";
// The marker through which record lists are held; _obj yields the list.
class IzeqRecords : public virtual IBaseInterface {};

class TRecords : public Tv8Object,
                 public virtual IEventDispatcherOwner,
                 public virtual IzeqRecords,
                 public IRecordList {
public:
  // (left, right) -> below 0, 0 or above 0.
  using TRecordComparison = std::function<int32_t(TRecord* left, TRecord* right)>;
  // The records a record depends on (records of this list; null entries are skipped).
  using TGetDependencies = std::function<std::vector<TRecord*>(TRecord* record)>;
  using TGetName = std::function<std::string(TRecord* record)>;
  using TGetDependencyNames = std::function<std::vector<std::string>(TRecord* record)>;

  // Empty, writable, auto-edit on, not open; takes a reference on the field list.
  TRecords(TSessionBase* session, TClassFields* fields);
  // Raises the destroy event (listener errors are swallowed here), then lets go of the
  // records, the active ones from the last to the first, then the deleted ones.
  ~TRecords() override;

  // --- Virtual operations -----------------------------------------------------------------
  bool GetLockEvents() override { return fLockEvents > 0; }
  // The open event; marks the list open. Subclasses fetch their data first.
  virtual void Open();
  // Optionally clears the cache folder, then closes silently, clears and opens again.
  virtual void Refresh(bool clearCache);
  // When open: marks it closed, clears and raises the close event.
  virtual void Close();
  virtual void ClearDeleted();
  // Drops the deleted record at the index (it leaves the list); an index outside the
  // deleted records does nothing.
  void RemoveDeleted(int32_t index);
  virtual void ClearCache(bool force);
  virtual void BeforeAdd() {}
  virtual void AfterAdd(TRecord* record) {}
  // Before a loaded row (or stream element) becomes a record; load = false skips it.
  virtual void OnLoadingRecord(const std::string& source, int32_t index, bool& load) {}
  virtual void OnLoadedRecord(const std::string& source, int32_t index, TRecord* record) {}
  // Before a record is written to a stream; save = false leaves it out.
  virtual void OnSavingRecord(int32_t index, TRecord* record, bool& save) {}
  virtual RefPtr<TRecords> CreateRecords() = 0;
  // A new record for this list (not yet in it).
  virtual RefPtr<TRecord> CreateRecord() = 0;
  // The dispatcher made on the first subscription.
  virtual std::unique_ptr<TRecordEventDispatcher> CreateEventDispatcher();
  virtual std::string ObjectType() const = 0;
  virtual std::string KeyField() const = 0;
  // Replaces the records by copies of the source's (active and deleted), events locked.
  virtual void Assign(TRecords* source);
  // Merges the source's records into the records of the same key, adding missing ones.
  virtual void Copy(TRecords* source);
  // A new record at the end: every field changed, defaults set, editing, status usNew.
  virtual RefPtr<TRecord> Add();
  // With makeCopy: Add, then the source assigned into the new record. Otherwise the record
  // itself, owned by this list when attach is set.
  virtual RefPtr<TRecord> Append(TRecord* record, bool makeCopy, bool lockEvents, bool attach);
  // The record's own Delete, run as a record of this list; an index outside is ignored.
  virtual void Delete(int32_t index);
  virtual void DeleteAll();
  // Lets go of every active record and raises the clear event; nothing when empty. The
  // deleted records are kept.
  virtual void Clear();
  std::string CacheDir() override { return {}; }
  void LockEvents_() override { ++fLockEvents; }
  void UnlockEvents() override { --fLockEvents; }
  // Appends one record per data row, mapped by field name; the column "ACL" becomes the
  // ACL text. Records are usUnmodified; no insert events; the list is not cleared first.
  virtual void Load(IData* data);
  virtual void LoadFromStream(TStream& stream, TDataSerializationFormat format);
  virtual void SaveToStream(TStream& stream, TDataSerializationFormat format, bool meta, TClassFieldAttributes filter);

  // --- Contents ---------------------------------------------------------------------------
  int32_t Count() const noexcept { return static_cast<int32_t>(fList.size()); }
  int32_t DeletedCount() const noexcept { return static_cast<int32_t>(fDeletedList.size()); }
  bool HasData() const noexcept { return !fList.empty(); }
  // The record at the index; EListError outside the list. A record that is not a T
  // gives null.
  template <class T = TRecord>
  T* Get(int32_t index) const {
    return As<T>(At(fList, index));
  }
  template <class T = TRecord>
  T* GetDeleted(int32_t index) const {
    return As<T>(At(fDeletedList, index));
  }
  template <class T = TRecord>
  T* First() const {
    return fList.empty() ? nullptr : As<T>(fList.front().get());
  }
  template <class T = TRecord>
  T* Last() const {
    return fList.empty() ? nullptr : As<T>(fList.back().get());
  }
  template <class T = TRecord>
  std::vector<RefPtr<T>> ToArray() const {
    std::vector<RefPtr<T>> out;
    out.reserve(fList.size());
    for (const RefPtr<TRecord>& r : fList) out.emplace_back(As<T>(r.get()));
    return out;
  }
  int32_t IndexOf(TRecord* record) override;
  // The first record whose key field equals the value exactly; null when none.
  TRecord* GetByID(const Variant& value) const { return FindRecord(KeyField(), value, false); }
  // The first active record whose field equals the value; with several field names
  // joined by commas the value is an array holding one value per name. Null when none.
  template <class T = TRecord>
  T* Find(const std::string& fields, const Variant& value, bool caseInsensitive) const {
    return As<T>(FindRecord(fields, value, caseInsensitive));
  }

  // --- Insertion and removal ----------------------------------------------------------------
  // With makeCopy a new usNew record holding the source's values; otherwise the record
  // itself, owned by this list. atIndex from 0 to Count, else EListError.
  RefPtr<TRecord> Insert(int32_t atIndex, TRecord* record, bool makeCopy, bool lockEvents);
  // Every record of the other list through Append (attach set), no insert events.
  void Append(TRecords* records, bool makeCopy, bool lockEvents);
  // Takes the record out of the active records; no events, no status change.
  void Remove(TRecord* record) override;
  void Remove(int32_t index);
  void AddDeleted(TRecord* record) override;

  // --- Order ------------------------------------------------------------------------------
  // A stable sort; a comparison that answers inconsistently cannot make it leave the list.
  void Sort(const TRecordComparison& comparison, bool fireSortEvent);
  void Reverse();
  // Each record after the records it depends on. A cycle fails and leaves the order.
  void TopologicalSort(const TGetDependencies& getDependencies);
  // The same by names: a record after the records whose names it depends on. Records
  // sharing a name with an earlier one, which the sorter cannot place, follow the sorted
  // ones in list order.
  void NamedTopologicalSort(const TGetName& getName, const TGetDependencyNames& getDependencyNames);

  // --- State ------------------------------------------------------------------------------
  TSessionBase* Session() const noexcept { return fSession; }
  TClassFields* __Fields() const noexcept { return fFields.get(); }
  bool IsOpened() const noexcept { return fDataFetched; }
  void SetOpened(bool value) noexcept { fDataFetched = value; }
  bool ReadOnly() override { return fReadOnly; }
  void SetReadOnly(bool value) noexcept { fReadOnly = value; }
  bool AutoEdit() override { return fAutoEdit; }
  void SetAutoEdit(bool value) noexcept { fAutoEdit = value; }
  bool ShareData() const noexcept { return fShareData; }
  bool AssignCopyingData() override { return fAssignCopyingData; }
  bool DeletingRecords() const noexcept { return fDeletingRecords; }
  // Counted strong and weak requests on the list's script object (Tv8Object::MakeStrong);
  // with recursive also on every active record's: the records after the list when making
  // strong, before it when making weak. The deleted records are left alone.
  void JSMakeStrong(bool recursive) noexcept;
  void JSMakeWeak(bool recursive) noexcept;
  // The list inside a script-facing Variant (an interface or object reference); null when
  // it holds none.
  static TRecords* FromVariant(const Variant& value) noexcept {
    return dynamic_cast<TRecords*>(Tv8Object::FromVariant(value));
  }

  // --- Events -----------------------------------------------------------------------------
  void Subscribe(IInterface* sync, bool highPriority);
  void Unsubscribe(IInterface* sync);
  TRecordEventDispatcher* EventDispatcher() const noexcept { return fEventDispatcher.get(); }
  TRecordEventDispatcher* ListEventDispatcher() override { return fEventDispatcher.get(); }
  void SetLockEvents(bool value) override { fLockEvents += value ? 1 : -1; }

protected:
  // Appends a record made for this list (owned by it) without events.
  void AppendCreated(const RefPtr<TRecord>& record);

private:
  TRecord* FindRecord(const std::string& fields, const Variant& value, bool caseInsensitive) const;
  template <class T>
  static T* As(TRecord* record) {
    if constexpr (std::is_same_v<T, TRecord>)
      return record;
    else
      return dynamic_cast<T*>(record);
  }
  static TRecord* At(const std::vector<RefPtr<TRecord>>& list, int32_t index);
  // Lets go of the entries (from the last to the first), telling each record.
  void Release(std::vector<RefPtr<TRecord>>& entries) noexcept;
  // The new order replaces the active records (the same records; a record the list held
  // twice may come once).
  void ReplaceOrder(const std::vector<TRecord*>& order);
  template <class F>
  void RaiseEvent(F&& raise) {
    if (fEventDispatcher) raise(*fEventDispatcher);
  }

  // The find indices (one per list of fields, the last few made) are kept with the list:
  // told of every entry it takes and lets go and of every change of a value of a record
  // it holds. An index is made by the second find of its fields: a single find scans,
  // cheaper than making the index.
  // The record enters the list at the index / the entry at the index leaves it.
  void Enter(size_t at, const RefPtr<TRecord>& record);
  void Leave(size_t at) noexcept;
  void DropFindIndices() noexcept {
    fFindIndices.clear();
    fFindIndexWanted.clear();
  }
  void RecordValuesChanged(TRecord* record, int32_t field) noexcept override;
  static constexpr size_t kMaxFindIndices = 4;

  std::vector<RefPtr<TRecord>> fList;
  std::vector<RefPtr<TRecord>> fDeletedList;
  mutable std::vector<std::unique_ptr<TRecordFindIndex>> fFindIndices;
  mutable std::vector<std::vector<int32_t>> fFindIndexWanted;  // fields of finds that scanned
  TSessionBase* fSession;  // not counted
  RefPtr<TClassFields> fFields;
  std::unique_ptr<TRecordEventDispatcher> fEventDispatcher;
  int32_t fLockEvents = 0;
  bool fDataFetched = false;
  bool fReadOnly = false;
  bool fAutoEdit = true;
  const bool fShareData = false;
  bool fAssignCopyingData = false;
  bool fDeletingRecords = false;
};

}  // namespace velmoran
