// TDataRecords: the list of records of one server data class. A list is made for a data
// class, given a condition and a sorting, opened (one "/record/read" through the session),
// walked, edited, saved and closed. On top of the base list it keeps the data class, the
// read condition and sorting, the archive switch, the master relation of detail and lookup
// lists, the list's own transaction, the rights its records withhold, and the cache folder.
//
//   Open: nothing when open already. A memory class is never read (open, no event); a
//     master-dependent detail of a new master stays closed. Otherwise one read, with the
//     list's events locked: the master relation computes its rule first when it has not;
//     the list's condition travels inside one bracket, items with the logged-user
//     operator carry the logged user's ID; a detail or lookup list reads from its master
//     record's storage and never from the archive; security is asked for unless the
//     list's security is off or the logged user is an administrator. Every block of the
//     answer is loaded; a lookup list puts its relation's default-value record first.
//     Then the open event fires. A failing read, or a block that cannot be loaded, leaves
//     the list closed and empty, without open event.
//   Transactions: a master-dependent list uses its master record's; otherwise the list's
//     own, borrowed (SetTransaction, Assign) or started by StartTransaction and then
//     owned: only an owned one is committed or rolled back by the list.
//   Rights: each check answers true while the list's security is off; otherwise the data
//     class answers as a record of the class of classes.
//
// Where the operations live: construction, state, adding, rights, transactions and copying
// in data_records.cpp; reading in data_records_open.cpp. Two stand beside what they use,
// which lies above this folder: the attributes layout, which asks the class's script object,
// in client/records/classes/data_class_script_hooks.cpp, and Expand, which walks the detail
// relations, in client/records/relations/data_record_relation.cpp.
//
// The list names its records (TDataRecord) and its data class without including their
// headers: a unit that uses the members of either includes that header itself
// (client/records/core/data_record.h, client/records/classes/data_class.h).
//
// Ownership: counted. The list holds its data class, condition, sorting, options and its
// transaction; the master relation and the session are not counted.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/records/contracts/data_record_export_options.h"
#include "client/records/contracts/data_record_list.h"
#include "client/records/contracts/master_record_relation.h"
#include "client/records/core/data_records_options.h"
#include "client/records/core/own_transaction.h"
#include "client/records/contracts/record_session.h"
#include "common/model/condition.h"
#include "common/model/records.h"
#include "common/model/rights.h"
#include "common/model/sorting.h"

namespace velmoran {

class IDataClass;
class TDataClass;
class TDataRecord;
class TDataRecords;

// Walks the active records of a list in order: MoveNext advances and answers whether there
// was a next record, Current is the record reached (the index starts before the first
// record). As a C++ iterator (TDataRecords::begin and end) it serves range-for. The list is
// not counted: it must outlive the walk, and records added or removed meanwhile shift it.
class TDataRecordsEnumerator {
public:
  explicit TDataRecordsEnumerator(const TDataRecords* dataRecords, int32_t index = -1) noexcept
      : fDataRecords(dataRecords), fIndex(index) {}
  bool MoveNext();
  TDataRecord* Current() const;

  TDataRecord* operator*() const { return Current(); }
  TDataRecordsEnumerator& operator++() noexcept {
    ++fIndex;
    return *this;
  }
  bool operator==(const TDataRecordsEnumerator& other) const noexcept = default;

private:
  const TDataRecords* fDataRecords;  // not counted
  int32_t fIndex;
};

// Progress of ExportData and ImportData: after each exported record (the list, the record,
// its index and the number of records) and after each imported and saved one (the list and
// the record). An answer false stops the export or import there; an empty callback is not
// called.
using TDataRecordsExportEvent =
    std::function<bool(TDataRecords& records, TDataRecord& record, int32_t index, int32_t count)>;
using TDataRecordsImportEvent = std::function<bool(TDataRecords& records, TDataRecord& record)>;

class TDataRecords : public TRecords, public virtual IDataRecordList {
public:
  // The data class (never null) with the rights that every record of the list withholds;
  // name, label and record fields come from the class.
  TDataRecords(TRecordSession* session, IDataClass* dataClass, const TRights& dataDenyRights);
  TDataRecords(TRecordSession* session, IDataClass* dataClass, bool searchArchive = false);
  // Drops an owned transaction without ending it.
  ~TDataRecords() override;

  // --- Identity ---------------------------------------------------------------------------
  std::string ObjectType() const override { return "DATA"; }
  std::string KeyField() const override { return "ID"; }
  std::unique_ptr<TRecordEventDispatcher> CreateEventDispatcher() override;
  TDataClass* DataClass() const noexcept { return fDataClassObject; }
  // The attributes layout of the data class (its script object's "attributesLayout");
  // empty when the class has no script object.
  // As the script gives it; typed: the free AttributesLayout of the attributes layer, which records may not include.
  Variant AttributesLayout();
  TRecordSession* RecordSession() const noexcept { return fRecordSession; }
  const std::string& Name() const noexcept { return fName; }
  const std::string& Label() const noexcept { return fLabel; }
  void SetName(const std::string& value) { fName = value; }
  void SetLabel(const std::string& value) { fLabel = value; }
  bool SearchArchive() const noexcept { return fSearchArchive; }
  void SetSearchArchive(bool value) noexcept { fSearchArchive = value; }
  TDataRecordsOptions* Options() const noexcept { return fOptions.get(); }
  // The relation whose detail or lookup list this is; null without one. Not counted.
  IMasterRecordRelation* MasterRecordRelation() const noexcept { return fMasterRecordRelation; }
  void SetMasterRecordRelation(IMasterRecordRelation* value) noexcept { fMasterRecordRelation = value; }

  // --- Condition and sorting (made empty on first use) ------------------------------------
  RefPtr<ICondition> GetCondition();
  RefPtr<ISorting> GetSorting();
  // A copy of the value becomes the list's own; null drops the list's own.
  void SetCondition(ICondition* value);
  void SetSorting(ISorting* value);
  bool ConditionCreated() const noexcept { return fCondition != nullptr; }
  bool SortingCreated() const noexcept { return fSorting != nullptr; }

  // --- Reading ----------------------------------------------------------------------------
  void Open() override;
  // The base close, and the master relation's rule is computed again at the next open.
  void Close() override;
  // The list's own items of a read (subclasses add theirs); nothing here.
  virtual void BeforeOpen(RefPtr<ICondition>& condition, RefPtr<ISorting>& sorting) {}
  // With a master relation the master record's folder, then the relation's label; else
  // the cache root, then the data class's label. Names from the server stay confined.
  std::string CacheDir() override;
  // Each loaded record takes the storage name of its block of rows; the record finds that
  // storage of its class when it is first asked for (TDataRecord::GetStorage).
  void OnLoadedRecord(const std::string& source, int32_t index, TRecord* record) override;

  // --- Records ----------------------------------------------------------------------------
  // The record that the variant holds (an object or interface variant, or a script
  // handle, of a data record); null for anything else.
  static TDataRecord* FromVariant(const Variant& value);
  // Every detail list below every record, made and opened, down the whole tree.
  void Expand();
  // A new enumerator before the first record, the caller's own; begin and end walk the
  // active records in range-for (for (TDataRecord* r : list)).
  TDataRecordsEnumerator GetEnumerator() const noexcept { return TDataRecordsEnumerator(this); }
  TDataRecordsEnumerator begin() const noexcept { return TDataRecordsEnumerator(this, 0); }
  TDataRecordsEnumerator end() const noexcept { return TDataRecordsEnumerator(this, Count()); }
  RefPtr<TRecord> CreateRecord() override;
  // A new, empty TDataRecords of the same class, deny rights, master relation and archive
  // switch (the base class, also for a subclass).
  RefPtr<TRecords> CreateRecords() override;
  using TRecords::Add;
  // The base Add typed as a data record, under a name of its own: the inherited Add answers
  // RefPtr<TRecord>, and C++ has no covariant smart pointer.
  RefPtr<TDataRecord> AddRecord();
  // AddRecord; a document class's new record is then checked out (STATUS 1) or not (0), set
  // without marking the field changed but heard by the record's and the list's listeners.
  virtual RefPtr<TDataRecord> Add(bool checkedOut);
  void BeforeAdd() override;
  // The new record needs no server lock, takes its master-dependent values and marks a
  // master-dependent list's master modified.
  void AfterAdd(TRecord* record) override;
  // The first active record whose ID equals the value; null when none.
  TDataRecord* GetByID(const Variant& value) const;
  // The active record at the index, the deleted one at the index, the first and the last
  // active record, each as a data record (EListError for an index outside; null for an
  // empty list). The base's templates stay for another record type (Get<TGrantee>(i)).
  using TRecords::First;
  using TRecords::Get;
  using TRecords::GetDeleted;
  using TRecords::Last;
  TDataRecord* Get(int32_t index) const;
  TDataRecord* GetDeleted(int32_t index) const;
  TDataRecord* First() const;
  TDataRecord* Last() const;
  // Same data class only; takes name, label, options, the source's transaction (borrowed),
  // the records, condition and sorting.
  void Assign(TRecords* source) override;
  // Merges the source's records by ID, then takes its name and label.
  void Copy(TRecords* source) override;
  bool Saving() override { return fSaving > 0; }
  void SetSaving(bool value) noexcept { fSaving += value ? 1 : -1; }

  // --- IDataRecordList ----------------------------------------------------------------------
  RefPtr<ITransaction> GetTransaction() override;
  TDataRecordsOptions* GetOptions() override { return fOptions.get(); }
  bool IsMasterDependent() override;
  TDataRecord* GetMasterRecord() override;
  RefPtr<ICondition> GetMasterRule() override;
  std::string MasterRelationLabel() override;
  void DoEditMaster() override;
  TRights DataDenyRights() override { return fDataDenyRights; }
  void SetDataDenyRights(const TRights& value) { fDataDenyRights = value; }
  bool DisableSecurity() override { return fDisableSecurity > 0; }
  void SetDisableSecurity(bool value) noexcept { fDisableSecurity += value ? 1 : -1; }
  // Deleted records count as changes.
  bool IsChanged() override;
  bool IsModified() override;
  // The changes of active records only.
  bool IsChangedLocally() override;
  bool IsModifiedLocally() override;
  // Deletes the deleted records on the server (the last first), then saves the new and
  // modified ones in list order; stops at the first failure. A record leaves the deleted
  // records once the server deleted it; inside a transaction that the list, its master
  // record or a record or list above started itself, it comes back to them when that
  // transaction is rolled back (TransactionEnded), so the next save deletes it again; a
  // record saved in it becomes new or modified again (TDataRecord::Save). In a borrowed
  // transaction, or none, its delete or save counts as done at once.
  void ApplyChanges() override;
  TTransactionChanges* OwnTransactionChanges() override;
  void TransactionEnded(bool committed) override;
  // The list's own lock, or its master record's.
  bool GetLockEvents() override;

  // --- Rights -----------------------------------------------------------------------------
  virtual bool CheckRightSilent(const std::string& right, bool ignoreUnknownRights);
  virtual bool CheckRight(const std::string& right, bool ignoreUnknownRights);
  // rights: codes separated by commas.
  virtual bool CheckAnyRight(const std::string& rights, bool ignoreUnknownRights);
  // The first right of the codes that the class grants; none granted (no codes too) raises
  // EAccessDenied naming them.
  virtual bool CheckAnyRight(const std::vector<std::string>& rights, bool ignoreUnknownRights);

  // --- Export and import as folders (client/records/record/data_record_export.cpp) ----------
  // Checks the right "fe", then writes one record folder per record held, named by its ID,
  // into the directory (made when missing, never emptied).
  void ExportData(const std::string& directory, TDataRecordExportOptions options,
                  const TDataRecordsExportEvent& onExport = {});
  // Checks the right "fi", then imports each subfolder (in name order) as a new record, saved
  // in a transaction of its own. With ignoreAllExceptions failures are collected and raised
  // together at the end.
  void ImportData(const std::string& directory, bool ignoreAllExceptions, bool overwriteSystemFields,
                  const TDataRecordsImportEvent& onImport = {});

  // --- Transactions -----------------------------------------------------------------------
  bool InTransaction() { return GetTransaction() != nullptr; }
  int64_t TransactionID();
  // Acquires and starts a transaction of its own when none is in force and the class is
  // not a memory class; answers the list's own transaction (null otherwise).
  RefPtr<ITransaction> StartTransaction();
  // Only an owned transaction: ends it and drops it.
  void CommitTransaction();
  void RollbackTransaction();
  // Takes the value (never owned) only while no transaction is in force.
  void SetTransaction(ITransaction* value);
  bool TransactionOwner() const noexcept { return fTransactionOwner; }

private:
  // The read condition and sorting of Open.
  void PrepareRead(RefPtr<ICondition>& condition, RefPtr<ISorting>& sorting);
  void Read();

  TRecordSession* fRecordSession;  // not counted
  std::string fName;
  std::string fLabel;
  RefPtr<IDataClass> fDataClass;
  TDataClass* fDataClassObject;  // the same class as its object (DataClass); counted through fDataClass
  RefPtr<ITransaction> fTransaction;
  bool fTransactionOwner = false;
  // What the own transaction's rollback gives back: the records saved and the detail lists
  // that deleted in it.
  TTransactionChanges fTransactionChanges;
  // Deleted on the server inside an own transaction above, in the order sent, until it ends.
  std::vector<RefPtr<TRecord>> fDeletedInTransaction;
  TRights fDataDenyRights;
  RefPtr<TCondition> fCondition;
  RefPtr<TSorting> fSorting;
  bool fSearchArchive = false;
  int32_t fSaving = 0;
  int32_t fDisableSecurity = 0;
  RefPtr<TDataRecordsOptions> fOptions;
  IMasterRecordRelation* fMasterRecordRelation = nullptr;  // not counted
};

}  // namespace velmoran
