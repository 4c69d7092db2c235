// TDataRecord: the record of a server data class. On top of the base record it knows its
// data class, the storage it was read from, its transaction, its detail relations, its
// options, its generator infos and its change-log id, checks the logged user's rights, and
// turns a local Save or Delete into the server's add, edit or delete request:
//
//   Save: when the class has details, no transaction is in force, the record is not a
//     master-dependent detail and one of its master-dependent detail lists has changes,
//     the record starts a transaction of its own. The base save then calls BeforeSave,
//     which sets the system values (an add: CDAT, MDAT, for documents VERD and WVERD; an
//     edit: MUSR, MDAT), the hash (classes with record integrity), builds the field
//     parameters and the change-log entry (classes that log changes) and sends
//     "/record/add" or "/record/edit" ("/document/..." for document classes) between the
//     before- and after-permanent events (an add or edit that leaves a document checked
//     in then gives the local copies of the files it holds their recorded times and makes
//     them read-only, whichever class sent the request); AfterSave saves the
//     master-dependent detail lists. Last, an own transaction is committed, or rolled back when any step raised.
//   Delete: checks "d" and finalization; a record of a master-dependent list is only
//     marked (its list deletes it on the server when the master is saved), any other
//     stored record is deleted on the server at once. The local delete raises the before-
//     and after-permanent-delete events, and the server delete raises them once more: an
//     immediate delete raises each twice, a deferred one at the local delete and once more
//     when the list deletes it on the server. A deleted document's cache folder goes with
//     it (left to the cache's cleaner when it cannot be removed).
//   A refused request leaves the record as it was after the system values were set: a
//     new record stays new, a stored one modified, changed flags and old values stay, so
//     the next save sends the same kind of request again. When a later step fails (a
//     detail list, the commit) and the record's own transaction is rolled back, the
//     record takes back its status and changed flags: the server kept nothing, so the
//     next save sends the add or edit again.
//
// Events are raised on the record's own dispatcher first and then on its list's.
//
// Where the operations live (client/records/record/ unless named): saving, deleting and the
// request parameters in data_record_save.cpp, data_record_delete.cpp and data_record_params.cpp;
// construction, identity and state in data_record_identity.cpp; defaults and attribute
// initialization in data_record_defaults.cpp; rights in data_record_rights.cpp (with
// record_security.*); the transaction, hash, cache folder and copying in
// data_record_transaction.cpp (with record_hash.* and core/record_cache_path.*); the generator
// infos in generator_info.*. No source bears this header's name: the record's declaration lies
// here, below its class, and its operations above it.
//
// Ownership: counted. The record holds its data class (one reference), options, detail
// relations and transaction; it owns its security object; it does not hold its list or
// its session.
//
// Threads: one thread at a time, except the record's security object: the task pool's
// threads check rights on records they share (a class record, such as the class of classes
// that every temporary class of an asynchronous select belongs to), so the object is made
// once, evaluated for a rights check and dropped under fSecurityLock. The object that
// Security() answers stays until ResetSecurity, which runs on the record's own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/binding/handles/script_callbacks.h"
#include "client/records/events/data_record_event_dispatcher.h"
#include "client/records/core/data_records_options.h"
#include "client/records/core/own_transaction.h"
#include "client/records/contracts/document_files_interface.h"
#include "common/contracts/transaction_contract.h"
#include "common/query/storage_interface.h"
#include "common/base/date_time.h"
#include "common/model/record.h"
#include "common/model/records.h"
#include "platform/mutex.h"

namespace velmoran {

// The record's class and companions: declared here, specified in their own headers
// (client/records/classes/data_class.h, client/records/record/, client/records/list/, ...),
// which a unit that uses their members includes.
class TDataClass;
class TDataRecordVersion;
class TRecordSession;
class IDataClass;
class IGrantee;
class IUser;
class IAttributes;
class ILogAttributes;
class TLogAttributes;
class IParameters;
class ICondition;
class IDataRecordList;
class IGenerator;
class TDataRecordDetailRelations;
class TDataRecordLookupRelations;
class TDataRecordRelation;
class TDataRecordLookupRelation;
class TDataRecords;
class TSecurity;
class TRightInfos;
struct TRights;
class TSystemGeneratorInfos;
class TDocumentFiles;
class TLogChanges;
class TDataRecordVersions;
// Declared ahead as their headers declare them (client/records/core/data_class_flags.h,
// client/records/contracts/data_record_export_options.h, common/base/enum_type_info.h).
enum class TSystemField : uint8_t;
enum TDataRecordExportOption : uint8_t;
template <class E>
class TSet;
using TDataRecordExportOptions = TSet<TDataRecordExportOption>;

class TDataRecord : public TRecord {
public:
  // The ordinary constructor: takes the data class with a reference, its normalized
  // fields and, when a data record list is given, shares the list's options.
  TDataRecord(TRecordSession* session, IDataClass* dataClass, IRecordList* records);
  ~TDataRecord() override;

  // True with the record in r when the value holds a data record.
  static bool IsRecordObject(const Variant& v, TDataRecord*& r);
  static TDataRecord* FromVariant(const Variant& v);

  // --- TRecord hooks -----------------------------------------------------------------------
  // Recomputes the logged user's access status (CalcUserAccessStatus).
  void CalcFields() override;
  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "DATA"; }
  std::string KeyField() const override { return "ID"; }
  std::unique_ptr<TRecordEventDispatcher> CreateEventDispatcher() override;
  void BeforeEdit() override;
  void BeforeSave(bool& allowSave) override;
  void AfterSave(TRecordStatus prevStatus) override;
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override;
  void AfterDelete(IRecordList* records) override;
  void AfterDataChange(int32_t fieldIdx, const std::string& fieldName) override;
  void Edit() override;
  void Save() override;
  bool IsModified() const override;
  bool IsChanged() const override;

  // --- Server requests (overridden by records that the server stores differently) --------
  virtual void ServerRecordAdd(IParameters* attributes, ILogAttributes* changeLog);
  virtual void ServerRecordEdit(IParameters* attributes, bool unlock, bool checkIn, ILogAttributes* changeLog);
  virtual void ServerRecordDelete(ILogAttributes* changeLog);
  // The server delete: before-permanent-delete, the request, after-permanent-delete; only
  // for a stored record of a class the server keeps.
  virtual void DeleteRecord();
  // The server delete of a record that a list kept deleted: the record has left that list,
  // so the list gives the transaction it deletes in (null: none); the record borrows it for
  // the request when it has none in force.
  void DeleteRecordIn(ITransaction* transaction);

  // The fields taken into a request's parameters, in field order: kind in kinds, sharing
  // an attribute with include and none with exclude, level 0; with onlyModified only the
  // fields changed to another value. An empty text travels as no value.
  void AttributesToParams(IParameters* attributes, bool onlyModified, TDataClassField::Kinds kinds,
                          TClassFieldAttributes include, TClassFieldAttributes exclude);
  // Adds each value field (not calculated) changed to another value, with its old value.
  void GetChangedAttributes(ILogAttributes* changedAttributes);

  // --- Identity and state (what saving reads) ----------------------------------------------
  TDataClass* DataClass() const noexcept { return fDataClass; }
  TRecordSession* RecordSession() const noexcept { return fRecordSession; }
  // Records as TDataRecords, seen through its contract IDataRecordList: core/ lies below list/
  // and may not include the list's header. Null without a list.
  IDataRecordList* DataRecords() const;
  // The rights the record's list withholds from every record; none without a list.
  TRights DataDenyRights() const;
  std::string ID() const;
  std::string GetCaption() const;
  std::string GetHash() const;
  void SetHash(const std::string& value);
  std::string GetCreatorID() const;
  std::string GetOwnerID() const;
  std::string GetModifierID() const;
  // The users in CUSR and MUSR and the user or group in OUSR, from the session's lists
  // (data_record_grantees.cpp); null when unknown. Each is kept once found, for as long as
  // the field still holds its id.
  RefPtr<IUser> GetCreator();
  RefPtr<IUser> GetModifier();
  RefPtr<IGrantee> GetOwner();
  // Writes the grantee's id into OUSR (an ordinary change) when the class has the field and
  // keeps the grantee as the owner; null only forgets the kept owner.
  void SetOwner(IGrantee* grantee);
  TDateTime GetCreationDate() const;
  TDateTime GetModificationDate() const;
  // The document's version id: WVER while the logged user has it checked out, else VER;
  // 32 zeros when the class lacks the field.
  std::string VersionID() const;
  // STATUS as integer (0 when not a number or absent).
  uint16_t RecordStatus() const;
  bool IsFinalized() const { return (RecordStatus() & 8) != 0; }
  bool IsCheckedOut() const { return (RecordStatus() & 1) != 0; }
  // A stored record checked out by a user other than the logged one (WVERC).
  bool IsCheckedOutByAnother() const;
  // Raises EAccessDenied "Finalized data can not be changed!" for a finalized record.
  bool CheckFinalized() const;
  bool IsExclusivelyLocked() const noexcept { return fExclusivelyLocked; }
  void SetExclusivelyLocked(bool value) noexcept { fExclusivelyLocked = value; }
  const std::string& LogChangeID() const noexcept { return fLogChangeID; }
  bool IsMasterDependent() const;
  TDataRecord* MasterRecord() const;
  bool IsDetailsChanged() const;
  bool IsDetailsModified() const;
  // The same tests without what only the server would still see (a detail deleted from a
  // master-dependent list): the record's own change, a document file changed locally, or a
  // master-dependent detail list changed locally.
  bool IsChangedLocally();
  bool IsModifiedLocally();
  bool IsDetailsChangedLocally() const;
  bool IsDetailsModifiedLocally() const;
  // A document whose files list, when the record already has one, holds added, deleted or
  // changed rows (TDocumentFiles::IsChanged); no list is made or read for the test. False for
  // other classes.
  bool IsFilesChanged() const;
  // A document whose files (or a file below a folder) differ from what the server has,
  // checked out or not; false for other classes.
  bool IsFilesChangedLocally();
  // The value of the field at the index of a system field; Null when the class lacks it.
  Variant SystemValue(TSystemField field) const;
  // Writes it without marking the field changed (InternalSetValueByIndex; notify: the
  // record's and the list's listeners hear it); nothing when the class lacks the field.
  void SetSystemValue(TSystemField field, const Variant& value, bool notify);

  // --- Exclusive locks (client/records/record/data_record_locks.cpp) -----------------------
  // Locks the record, its masters while it is master-dependent and, with lockDetails, its
  // master-dependent details in one request; true when the server locked them. A refusal
  // raises EExclusivelyLockError naming the record, its class and the holder; an answer
  // that refuses without a known status answers false.
  virtual bool ExclusiveLock(bool lockDetails);
  // Unlocks the record and its master-dependent details (modified ones stay locked).
  virtual void ExclusiveUnlock();

  // --- State, read marks and identity (data_record_state.cpp) -----------------------------
  // Not finalized and the right "f"; a document moreover stored and not checked out.
  virtual bool CanFinalize();
  // Finalizes a stored record on the server (STATUS bit 8); nothing for a new, finalized
  // or checked-out record or a memory class.
  void Finalize();
  // ACSSTAT: 0 unread, 1 read, 2 changed since read; 1 when the class lacks ACSSTAT.
  uint16_t AccessStatus() const;
  void MarkAsRead();
  void MarkAsUnRead();
  void CalcUserAccessStatus();
  // A new record takes the first ID from its own upwards that the server does not know.
  void EnsureUniqueID();
  // The record's change log, made and opened on first use; null unless the class logs
  // changes and has a log class.
  TLogChanges* GetLogChanges();
  bool GetLogChangesCreated() const noexcept { return fLogChanges != nullptr; }
  // Drops the change log so that the next use reads it again.
  void ResetLogChanges();

  // --- Check-in, check-out and versions (client/records/versions/record_check_out.cpp) ----
  // A document class's record has one current version (VER, VERC, VERD, MAJOR, MINOR) and,
  // while a user works on it, one working version (WVER, WVERC, WVERD; STATUS bit 1).
  // CheckOut makes the working version (stored records through "/document/checkout"),
  // CheckIn turns it into the current one with a number not lower than the current one
  // (-1 keeps VersionMajor or VersionMinor), UndoCheckOut drops it. A refused check-in
  // leaves the record checked out with the values it had.
  void CheckOut();
  void CheckIn(int32_t versionMajor, int32_t versionMinor, const std::string& comment);
  void UndoCheckOut();
  // Finalizes the versions (null: the current one) of a stored document that is not
  // checked out; for other classes Finalize().
  void Finalize(const TStringArray* versionIDs);
  // Packs the given versions on the server; administrators only.
  void Pack(const std::vector<RefPtr<TDataRecordVersion>>& versions);
  bool CanCheckIn();
  bool CanCheckOut();
  bool CanCheckUndoOut();
  // WVERC while checked out, else 32 zeros.
  std::string CheckedOutUserID() const;
  bool IsCheckedOutByMe() const;
  bool IsCheckedOutNOTByMe() const { return IsCheckedOutByAnother(); }
  // In edit, no longer checked out and VER marked changed: the next save checks in.
  bool WasCheckedOutByMe() const;
  // The user who checked the record out; null when not checked out or unknown.
  RefPtr<IUser> CheckoutUser();
  // The document's versions (client/records/versions/record_versions.h), made and opened
  // on first use; null for other classes.
  TDataRecordVersions* Versions();
  bool VersionsCreated() const noexcept { return fVersions != nullptr; }
  std::string VersionCreatorID() const;
  RefPtr<IUser> VersionCreator();
  TDateTime VersionDate() const;
  TDateTime VersionCreationDate() const;
  // MAJOR (1 without the field) and MINOR (0 without it), the minor number plus one while
  // the logged user has the stored record checked out: what a check-in with -1 stores.
  int32_t VersionMajor() const;
  int32_t VersionMinor() const;

  // --- Options and companions --------------------------------------------------------------
  // The options, made empty on first use.
  TDataRecordsOptions* GetOptions();
  TDataRecordsOptions* OptionsOrNull() const noexcept { return fOptions.get(); }
  // Generates the empty auto-generated values through the generator infos.
  void GenerateAutoGeneratedValues();
  TSystemGeneratorInfos* GetGeneratorInfos();
  bool GeneratorInfosCreated() const noexcept { return fGeneratorInfos != nullptr; }
  // The generator infos hold an entry.
  bool HasAutoGeneratedFields();
  // The session's generator that the auto-generated field of that name names; null for
  // another field or an unknown name.
  RefPtr<IGenerator> GetGeneratorByFieldName(const std::string& fieldName);
  RefPtr<IGenerator> GetGeneratorByName(const std::string& generatorName);
  // The notes of the record, made (not opened) on first use and kept; null for a memory
  // class or a session that makes none.
  TRecords* GetRemarks();
  bool GetRemarksCreated() const noexcept { return fRemarks != nullptr; }
  // The relation that makes the record's list a detail or lookup list; null without one.
  TDataRecordRelation* GetMasterRecordRelation() const;

  // --- Defaults, master values and attributes --------------------------------------------
  void InitDefaultValues() override;
  virtual void InitMasterDependentValues();
  // Made on first use and set up from the class's dependencies.
  TDataRecordDetailRelations* GetDetailRelations();
  bool GetDetailRelationsCreated() const noexcept { return fDetailRelations != nullptr; }
  // The index of the field of that name; an unknown name raises EListError.
  int32_t CheckedFieldIndex(const std::string& name) const;
  void InitializeAttributes(IAttributes* attributes, bool copyExact);
  void InitializeAttributes(TDataRecord* source, bool copyExact);
  void InitializeAttributesFromCondition(ICondition* condition, TConditionOperators operators);
  void CopyAttributes(IAttributes* attributes, bool copyExact);

  // --- Lookups (client/records/relations/record_lookups.cpp) ------------------------------
  // The lookup relations, made on first use.
  TDataRecordLookupRelations* GetLookupInfos();
  bool GetLookupInfosCreated() const noexcept { return fLookupInfos != nullptr; }
  // The relation of the field; null for a field that is no lookup field (and by name for
  // an unknown name); an index outside the fields raises EListError.
  TDataRecordLookupRelation* GetLookupInfo(int32_t fieldIndex);
  TDataRecordLookupRelation* GetLookupInfo(const std::string& fieldName);
  // The selectable records of the lookup field, opened unless the options say not to; a
  // field that is no lookup field fails an assertion (EAssertionFailed).
  virtual TDataRecords* GetLookupData(int32_t fieldIndex);
  TDataRecords* GetLookupData(const std::string& fieldName);
  // The looked-up record of the field; null when none or for a field that is no lookup.
  virtual TDataRecord* GetLookupValue(int32_t fieldIndex);
  TDataRecord* GetLookupValue(const std::string& fieldName);
  // The field takes the record's key and its sub-fields the record's values (all null
  // without a record); a record of another class than the lookup's raises EClientError.
  virtual void SetLookupValue(int32_t fieldIndex, TDataRecord* lookupRecord);
  void SetLookupValue(const std::string& fieldName, TDataRecord* lookupRecord);
  // The label of a static-lookup field's value; empty without one.
  virtual std::string GetStaticLookupText(int32_t fieldIndex);
  std::string GetStaticLookupText(const std::string& fieldName);
  // Applies the looked-up record again, so that the sub-fields take its current values.
  void RefreshLookupDetails(const std::string& fieldName);

  // --- Rights ------------------------------------------------------------------------------
  // The record's own ACL evaluation; null for a class without security.
  virtual TSecurity* Security();
  virtual void ResetSecurity();
  bool DisableSecurity() const noexcept { return fDisableSecurity > 0; }
  void SetDisableSecurity(bool value) noexcept { fDisableSecurity += value ? 1 : -1; }
  bool CheckRightSilent(const std::string& right, bool ignoreUnknownRights) override;
  bool CheckRight(const std::string& right, bool ignoreUnknownRights) override;
  // rights: codes separated by commas.
  bool CheckAnyRight(const std::string& rights, bool ignoreUnknownRights) override;
  bool CheckAnyRight(const std::vector<std::string>& rights, bool ignoreUnknownRights);

  // --- Transaction -------------------------------------------------------------------------
  // The list's transaction when it holds one, else the record's own; null when none.
  RefPtr<ITransaction> GetTransaction() const;
  // Takes the value (not owned) only while no transaction is in force.
  void SetTransaction(ITransaction* value);
  bool InTransaction() const { return GetTransaction() != nullptr; }
  int64_t TransactionID() const;
  // Acquires and starts a transaction of its own when none is in force and the class is
  // not a memory class; answers the record's own transaction (null otherwise).
  RefPtr<ITransaction> StartTransaction();
  // Only for the record's own transaction: ends it and drops it.
  void CommitTransaction();
  void RollbackTransaction();
  bool TransactionOwner() const noexcept { return fTransactionOwner; }
  // The keeper of what the transaction in force must give back when it is rolled back
  // (client/records/core/own_transaction.h), when this record, or the list or record
  // above it, started it itself; null without one or for a borrowed one.
  TTransactionChanges* OwnTransactionChanges();

  // --- Loading, hash, cache folder and copying --------------------------------------------
  void Load(IData* data, int32_t index) override;
  // Reads the record's files again (their cached copies cleared) when they were read;
  // nothing else.
  virtual void Refresh();
  virtual void Replace(TDataRecord* withRecord, bool takeOverDetails);
  // 64 upper-case hexadecimal digits over the value fields' digests; empty when no field
  // contributes.
  std::string CalcRecordHash() const;
  bool CheckIntegrity() const;
  std::string CacheDir() override;
  // The folder the record's files are fetched into; the record's CacheDir here.
  virtual std::string FilesCacheDir();
  // The record's top-level files (data_record_files.cpp): made once through the document
  // files factory of the session's options when the class has files (for a document
  // version: its document's class) and the logged user holds "fa" (a silent check); null
  // otherwise, without a factory, or when the factory makes none (the next call asks again).
  RefPtr<IDocumentFiles> Files();
  bool FilesCreated() const noexcept { return fFiles != nullptr; }
  // The source's values, state, caches (owner, creator, modifier), lock flag, transaction
  // (not owned), options, detail and lookup records, generator infos, notes, change log and,
  // for documents, files and versions; each companion the source lacks is emptied here.
  void Assign(TRecord* source) override;
  // The base copy, then the source's detail records and, for documents, its files.
  void Copy(TRecord* source) override;
  // The storage the record was read from: the one the block of rows named (Load, or the
  // list that loaded it; record_storage.h), found when first asked for, so that a read sends
  // nothing more. A record that was not read, or whose block named no storage of its class,
  // answers the class's primary storage, kept once found. Every request about the record's
  // companions (notes, versions, files, details) names this storage.
  RefPtr<IStorage> GetStorage();
  IStorage* Storage() { return GetStorage().get(); }
  // The storage name of the block of rows the record was loaded from.
  void SetStorageSource(const std::string& source) {
    fStorage = nullptr;
    fStorageSource = source;
  }

  // --- What the record's script object offers (data_record_script.cpp) -------------------
  // Calls the script method "edit" of the record's script object with the callbacks: the
  // script decides what editing means. A record without a script object raises the
  // binding's error.
  void ShowEditor(TSuccessCallback<bool> on_success_, TErrorCallback on_error_);
  // The attributes layout of the record's data class; empty when the class has no script
  // object that gives one. (The record's commands and file commands, "commands" and
  // "fileCommands" of its script object, are made where commands are:
  // client/application/commands/record_commands.h.)
  // As the script gives it; typed: the free AttributesLayout of the attributes layer, which records may not include.
  Variant AttributesLayout();

  // --- Export and import as a folder (data_record_export.cpp) -------------------------------
  // Writes the record folder: "attributes.json", with dreoExportFiles the files of a document
  // record, with dreoExportDetails one list folder per detail relation. An existing folder is
  // replaced only when it is empty or holds an earlier export; anything else is refused.
  void ExportData(const std::string& directory, TDataRecordExportOptions options);
  // Fills the record from a record folder (it is not saved); a folder without
  // "attributes.json" changes nothing.
  void ImportData(const std::string& directory, bool overwriteSystemFields, bool ignoreAllExceptions);

protected:
  // The bootstrap constructor of a data class that exists before its own class does (the
  // class of classes): self is the object under construction, which becomes its own data
  // class without a reference on itself; the fields are its record fields; the list (the
  // class of classes is made with none) is the base record's, its options are not shared.
  // Takes self before the form (session, fields, list): a base's constructor cannot ask the
  // object whether it is a data class, so the caller hands it over as one.
  TDataRecord(TDataClass* self, TRecordSession* session, TClassFields* fields, IRecordList* records);
  // The record's own ACL evaluation over the rights (with classIsParent under the data class's
  // current evaluation), made once and kept; a thread that finds it made takes that one.
  TSecurity* SecurityWith(bool classIsParent, TRightInfos* availableRights);

public:
  // saveAsync's save, taken apart around its server exchange (data_record_save.cpp).
  // BeginSaveAsync, on the record's thread, does what the save does before the exchange and
  // answers the request as data (the values sent, the change-log entry, the transaction,
  // the session): nil when nothing is left to send. A save that cannot be taken apart (a
  // document's files, details saved with it, a save inside a transaction that keeps what it
  // saves, a detail saved with its master, a memory or custom class) is done at once there
  // and answers nil. The exchange (SendSaveAsync) runs on any thread, on the request alone;
  // EndSaveAsync, back on the record's thread after it succeeded, does the rest: the changed
  // flag and the old value are cleared only of the fields whose value still equals the one
  // sent, and the record stays modified when the script changed another since.
  struct TSaveRequest;
  std::shared_ptr<TSaveRequest> BeginSaveAsync();
  static void SendSaveAsync(const TSaveRequest& request);
  void EndSaveAsync(const TSaveRequest& request);

protected:
  // The current time in UTC; one value per operation.
  virtual TDateTime NowUTCTime() const;
  // An open versions list reads the versions again (a check-in, a check-out or a class's edit
  // made or dropped one); nothing while the list is not made or not open.
  void RefreshOpenVersions() {
    if (fVersions && fVersions->IsOpened()) fVersions->Refresh(true);
  }

private:
  // Assign's part for the notes, the change log and a document's files and versions.
  void AssignCompanions(TDataRecord& from);
  void SaveOnServer();
  void AddOnServer(TDateTime now);
  void EditOnServer(TDateTime now);
  // The add and the edit before and after their exchange.
  struct TServerSave;
  TServerSave BeginAddOnServer(TDateTime now);
  void EndAddOnServer(const TServerSave& save);
  TServerSave BeginEditOnServer(TDateTime now);
  void EndEditOnServer(const TServerSave& save);
  // Whether saveAsync can send this save's exchange from the pool.
  bool SavesApart();
  // The change-log entry of an add, edit or delete (a new log id); null unless the class
  // logs changes.
  RefPtr<TLogAttributes> NewChangeLog();
  // Raises a data record event on the record's dispatcher and then on the list's.
  using TDataRecordEvent = void (*)(const TEventDispatcher&, TDataRecord*);
  void RaiseDataEvent(IRecordList* list, TDataRecordEvent event) {
    if (TRecordEventDispatcher* own = EventDispatcher()) event(*own, this);
    if (list)
      if (TRecordEventDispatcher* d = list->ListEventDispatcher()) event(*d, this);
  }
  // Not a detail of a master-dependent list, or one whose list is applying its changes:
  // the record's own save reaches the server now.
  bool SavesNow() const;
  // Right, before-permanent-delete, the request, after-permanent-delete.
  void ServerDelete();
  bool ReachesServerOnDelete() const;
  // The lock or unlock of the record group; see ExclusiveLock.
  bool InternalProtect(bool lockDetails, bool lock, bool force);
  // The effective rights that the record's security object grants the logged user, the
  // object made when missing; none without one. Evaluated under fSecurityLock, since the
  // evaluation keeps what it found in the object.
  TRights SecurityRights();

  TDataClass* fDataClass;              // one reference held, none when it is the record itself
  bool fOwnDataClass = false;          // the record is its own data class
  TRecordSession* fRecordSession;      // not counted
  RefPtr<IStorage> fStorage;
  std::optional<std::string> fStorageSource;  // the block's storage name until GetStorage finds it
  RefPtr<ITransaction> fTransaction;
  bool fTransactionOwner = false;
  // What the own transaction's rollback gives back: the records saved and the detail lists
  // that deleted in it.
  TTransactionChanges fTransactionChanges{static_cast<TRecord*>(this)};
  RefPtr<TDataRecordDetailRelations> fDetailRelations;
  RefPtr<TDataRecordLookupRelations> fLookupInfos;
  std::unique_ptr<TSystemGeneratorInfos> fGeneratorInfos;  // made on first use
  std::string fLogChangeID;
  bool fExclusivelyLocked = false;
  RefPtr<TLogChanges> fLogChanges;  // made on first use, dropped by an edit
  RefPtr<TRecords> fRemarks;        // made on first use
  // Guards the security object (see Threads above).
  mutable TMutex fSecurityLock;
  std::unique_ptr<TSecurity> fSecurity GUARDED_BY(fSecurityLock);
  RefPtr<TDataRecordsOptions> fOptions;
  RefPtr<IDocumentFiles> fFiles;
  int32_t fDisableSecurity = 0;
  // The after-permanent-delete events are still to be raised by AfterDelete.
  bool fAfterPermanentDeletePending = false;
  // The grantees of CUSR, MUSR and OUSR once found (data_record_grantees.cpp).
  RefPtr<IUser> fCreator;
  RefPtr<IUser> fModifier;
  RefPtr<IGrantee> fOwner;
  // Check-in and check-out: the user who checked the record out and the version's creator
  // once found; the versions list (a TDataRecordVersions) once made.
  RefPtr<IUser> fCheckOutUser;
  RefPtr<IUser> fVersionCreator;
  RefPtr<TRecords> fVersions;
};

// The data class as the interface it implements, and the class object behind the interface,
// for units that hold a data class without its header (defined in
// client/records/classes/data_class.cpp, where the class is complete); null stays null, and an
// interface that no TDataClass implements answers null.
IDataClass* AsDataClassInterface(TDataClass* dataClass) noexcept;
TDataClass* AsDataClassObject(IDataClass* dataClass) noexcept;

}  // namespace velmoran
