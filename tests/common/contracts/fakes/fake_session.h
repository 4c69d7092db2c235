// A recording fake of the session contract for tests. Transactions follow the nesting
// rules against an in-memory server (fakes/fake_transactions.h); ExecuteSQL and
// ExecuteSQLProcedure record what reached them; the event dispatcher delivers server
// messages to its subscribers; every other operation records its name in Calls() and
// returns an empty result.
//
// Thread-safe where the contract says so: transactions, the recordings and Calls().
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/model/condition.h"
#include "common/model/file_transfer.h"
#include "common/base/interfaced_object.h"
#include "common/model/named_properties.h"
#include "common/model/parameters.h"
#include "common/model/record_lock_info.h"
#include "common/model/server_message.h"
#include "common/contracts/session_contract.h"
#include "common/contracts/session_grantee.h"
#include "common/model/sorting.h"
#include "common/model/user_statistics.h"
#include "common/contracts/fakes/fake_transactions.h"

namespace velmoran::fakes {

// What reached ExecuteSQL or ExecuteSQLProcedure.
struct TSQLCall {
  std::string Kind;  // "sql" or "procedure"
  ITransaction* Transaction = nullptr;
  std::string Text;
  bool HasParams = false;
  std::vector<std::pair<std::string, Variant>> Params;
};

// Delivers server messages to the subscribers that answer IOnServerMessage, in the order
// of subscription. The session pointer is not counted (the session owns the dispatcher).
class TFakeSessionEventDispatcher : public TInterfacedObject, public virtual ISessionEventDispatcher {
public:
  explicit TFakeSessionEventDispatcher(ISession* session) : fSession(session) {}
  void Subscribe(IInterface* subscriber) override;
  void Unsubscribe(IInterface* subscriber) override;
  void DoServerMessage(IServerMessage* message) override;

private:
  ISession* fSession;
  std::mutex fLock;  // guards fSubscribers
  std::vector<RefPtr<IInterface>> fSubscribers;
};

class TFakeSession : public TInterfacedObject, public virtual ISession, public TSessionGranteeView {
public:
  TFakeSession();

  // Test controls. A login answers with loginSessionID and the grantee info.
  void SetLoginAnswer(int64_t loginSessionID, const TSessionGranteeInfo& info);
  TFakeTransactionServer& Server() noexcept { return fServer; }
  std::vector<std::string> Calls() const;
  TSQLCall LastSQL() const;

  int64_t ID() override { return fID; }
  int64_t CreatedAt() override { return fCreatedAt; }
  RefPtr<ITransactions> Transactions() override { return fTransactions; }
  RefPtr<ITransaction> AcquireTransaction() override;
  RefPtr<ISessionDiagnostics> GetDiagnostics() override { return fDiagnostics; }
  void SetDiagnostics(ISessionDiagnostics* observer) override { fDiagnostics = observer; }
  RefPtr<IData> ExecuteSQL(ITransaction* transaction, const TStorageArray& storages, const std::string& sql,
                           IParameters* parameters) override;
  RefPtr<IData> ExecuteSQLProcedure(ITransaction* transaction, const TStorageArray& storages,
                                    const std::string& procedureName, IParameters* parameters) override;
  RefPtr<ISessionEventDispatcher> GetEventDispatcher() override { return fDispatcher; }
  RefPtr<ISessionGrantee> Grantee() override { return RefPtr<ISessionGrantee>(this); }
  // Records the call; answers with the login answer (the rows stay empty).
  TDataArray GranteeLogin(const std::string& system, const std::string& userName, const std::string& password,
                          const std::string& computerName, const std::string& computerID,
                          const std::string& applicationType) override;

  std::string System() override { Record("System"); return {}; }
  RefPtr<INamedProperties> ServerInfo() override { Record("ServerInfo"); return {}; }
  TDateTime ServerTime() override { Record("ServerTime"); return {}; }
  RefPtr<IData> StoragesRead() override { Record("StoragesRead"); return {}; }
  RefPtr<IData> StoragesRead(const std::string& dataClassID) override { Record("StoragesRead"); return {}; }
  void StorageAdd(const std::string& id, const TStorageType& storageType, const std::string& name, const std::string& label, const std::string& description, bool replicateGrantees, bool readOnly, const std::string& options, const std::string& dataStorageName, const std::string& dataHostName, const std::string& dataUserName, const std::string& dataPassword, const std::string& dataCharacterSet, bool dataUTC, const std::string& dataDriver, const std::string& fileStorageName, const std::string& fileHostName, const std::string& fileUserName, const std::string& filePassword, const std::string& fileDriver) override { Record("StorageAdd"); }
  void StorageEdit(const std::string& id, const TStorageType& storageType, const std::string& name, const std::string& label, const std::string& description, bool replicateGrantees, bool readOnly, const std::string& options, const std::string& dataStorageName, const std::string& dataHostName, const std::string& dataUserName, const std::string& dataPassword, const std::string& dataCharacterSet, bool dataUTC, const std::string& dataDriver, const std::string& fileStorageName, const std::string& fileHostName, const std::string& fileUserName, const std::string& filePassword, const std::string& fileDriver) override { Record("StorageEdit"); }
  void StorageDelete(const std::string& id) override { Record("StorageDelete"); }
  bool StorageTestFileStorageConnection(const std::string& storageID) override { Record("StorageTestFileStorageConnection"); return {}; }
  bool StorageTestDataStorageConnection(const std::string& storageID) override { Record("StorageTestDataStorageConnection"); return {}; }
  bool StorageBackupDataStorage(const std::string& id, const std::string& targetPath) override { Record("StorageBackupDataStorage"); return {}; }
  bool StorageBackupFileStorage(const std::string& id, const std::string& targetPath) override { Record("StorageBackupFileStorage"); return {}; }
  RefPtr<ISchemaVerifies> DataClassStorageAttach(IDataClass* dataClass, IStorage* storage, bool createSchema, bool active, TStringArray* messages) override { Record("DataClassStorageAttach"); return {}; }
  bool DataClassStorageDetach(IDataClass* dataClass, IStorage* storage, bool deleteSchema, TStringArray* messages) override { Record("DataClassStorageDetach"); return {}; }
  RefPtr<ISchemaVerifies> DataClassStorageCreate(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds, TStringArray* messages) override { Record("DataClassStorageCreate"); return {}; }
  std::string DataClassStorageCreateDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) override { Record("DataClassStorageCreateDDL"); return {}; }
  std::string DataClassStorageAlterDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) override { Record("DataClassStorageAlterDDL"); return {}; }
  void DataClassStorageUpdate(IDataClass* dataClass, IStorage* storage, bool active) override { Record("DataClassStorageUpdate"); }
  RefPtr<ISchemaVerifies> DataClassSchemaAlter(IDataClass* dataClass, IStorage* storage, const TStringArray& fieldNames, const TStringArray& indexNames, TStringArray* messages) override { Record("DataClassSchemaAlter"); return {}; }
  RefPtr<ISchemaVerifies> DataClassSchemaDrop(IDataClass* dataClass, IStorage* storage, const TStringArray& fieldNames, const TStringArray& indexNames, TStringArray* messages) override { Record("DataClassSchemaDrop"); return {}; }
  RefPtr<ISchemaVerifies> DataClassSchemaRebuild(IDataClass* dataClass, IStorage* storage, const TStringArray& fieldNames, const TStringArray& indexNames, TStringArray* messages) override { Record("DataClassSchemaRebuild"); return {}; }
  RefPtr<ISchemaVerifies> DataClassStorageVerify(IDataClass* dataClass, IStorage* storage) override { Record("DataClassStorageVerify"); return {}; }
  void DataClassDocumentSchema(IDataClass* dataClass, IStorage* storage) override { Record("DataClassDocumentSchema"); }
  void DataClassAccessSchema(IDataClass* dataClass, IStorage* storage) override { Record("DataClassAccessSchema"); }
  RefPtr<IData> GeneratorsRead() override { Record("GeneratorsRead"); return {}; }
  void GeneratorAdd(const std::string& id, const std::string& name, const std::string& code, int32_t start, int32_t increment) override { Record("GeneratorAdd"); }
  void GeneratorEdit(const std::string& id, const std::string& name, const std::string& code, int32_t start, int32_t increment, bool forceUpdate) override { Record("GeneratorEdit"); }
  void GeneratorDelete(const std::string& id, const std::string& name) override { Record("GeneratorDelete"); }
  Variant GeneratorNextValue(const std::string& name) override { Record("GeneratorNextValue"); return {}; }
  RefPtr<IData> SearchesRead(const std::string& granteeID) override { Record("SearchesRead"); return {}; }
  void SearchAdd(const std::string& searchID, IParameters* attributes, TStream* definition) override { Record("SearchAdd"); }
  void SearchEdit(const std::string& searchID, IParameters* attributes, TStream* definition) override { Record("SearchEdit"); }
  void SearchDelete(const std::string& searchID) override { Record("SearchDelete"); }
  void SearchGetDefinition(const std::string& searchID, TStream* definition) override { Record("SearchGetDefinition"); }
  void SearchSetDefinition(const std::string& searchID, TStream* definition) override { Record("SearchSetDefinition"); }
  RefPtr<IData> GranteesRead() override { Record("GranteesRead"); return {}; }
  RefPtr<IData> GranteesRead(int16_t granteeType) override { Record("GranteesRead"); return {}; }
  void GranteeAdd(const std::string& id, const std::string& name, const std::string& label, const std::string& distinguishedName, bool enabled, int16_t granteeType, const std::string& description, const std::string& occupation, const std::string& title, const std::string& email, int32_t lockingPeriod) override { Record("GranteeAdd"); }
  void GranteeEdit(const std::string& id, const std::string& name, const std::string& label, const std::string& distinguishedName, bool enabled, int16_t granteeType, const std::string& description, const std::string& occupation, const std::string& title, const std::string& email, int32_t lockingPeriod) override { Record("GranteeEdit"); }
  void GranteeDelete(const std::string& id) override { Record("GranteeDelete"); }
  RefPtr<IData> GranteeMembersRead(const std::string& granteeID, const std::string& distinguishedName) override { Record("GranteeMembersRead"); return {}; }
  RefPtr<IData> GranteeMemberOfRead(const std::string& granteeID, const std::string& distinguishedName) override { Record("GranteeMemberOfRead"); return {}; }
  void GranteeRelationAdd(const std::string& granteeID, const std::string& parentGranteeID) override { Record("GranteeRelationAdd"); }
  void GranteeRelationDelete(const std::string& granteeID, const std::string& parentGranteeID) override { Record("GranteeRelationDelete"); }
  void GranteeLogOut() override { Record("GranteeLogOut"); }
  void GranteeChangePassword(const std::string& id, const std::string& newPassword, const std::string& oldPassword) override { Record("GranteeChangePassword"); }
  void GranteeResetPassword(const std::string& id, const std::string& password) override { Record("GranteeResetPassword"); }
  void GranteeChangeLanguage(const std::string& id, const std::string& language) override { Record("GranteeChangeLanguage"); }
  std::string CheckForOpenedSessions() override { Record("CheckForOpenedSessions"); return {}; }
  void EndSession(int64_t sessionID) override { Record("EndSession"); }
  std::string RightsOnObjectRead(IDataClass* dataClass, const std::string& objectID) override { Record("RightsOnObjectRead"); return {}; }
  void RightsOnObjectGrant(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID, const std::string& rights) override { Record("RightsOnObjectGrant"); }
  void RightsOnObjectRevoke(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID, const std::string& rights) override { Record("RightsOnObjectRevoke"); }
  void DataClassAdd(ITransaction* transaction, const std::string& dataClassID, IParameters* attributes, TStream* definition, TStream* attributesLayout, TStream* script, IFileTransfer* fileTransfer, ILogAttributes* changeLog) override { Record("DataClassAdd"); }
  void DataClassEdit(ITransaction* transaction, const std::string& dataClassID, const std::string& dataClassVersionID, IParameters* attributes, TStream* definition, TStream* attributesLayout, TStream* script, IFileTransfer* fileTransfer, bool unlockRecord, ILogAttributes* changeLog) override { Record("DataClassEdit"); }
  void DataClassDelete(ITransaction* transaction, const std::string& dataClassID, const std::string& dataClassName, ILogAttributes* changeLog) override { Record("DataClassDelete"); }
  RefPtr<IClassMetadatas> DataClassGetMetadata(ITransaction* transaction, IDataClass* dataClass, TDateTime modifiedAfter) override { Record("DataClassGetMetadata"); return {}; }
  void DataClassSetMetadata(ITransaction* transaction, IDataClass* dataClass, const std::string& definition, const std::string& attributesLayout, const std::string& script) override { Record("DataClassSetMetadata"); }
  void DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, TStream* script) override { Record("DataClassSaveScript"); }
  RefPtr<IData> DataClassDependencysRead(ITransaction* transaction, IDataClass* dataClass, TDataClassTypes::DependencyRelation relation) override { Record("DataClassDependencysRead"); return {}; }
  void DataClassDependencyEdit(ITransaction* transaction, const std::string& label, const std::string& scriptName, IDataClass* dataClass, const std::string& fieldName, IDataClass* refDataClass, const std::string& refFieldName, TDataClassTypes::DependencyType type, TDataClassTypes::DependencyRelation relation, int32_t position) override { Record("DataClassDependencyEdit"); }
  RefPtr<IData> RecordRead(ITransaction* transaction, IStorage* storage, const std::string& id) override { Record("RecordRead"); return {}; }
  RefPtr<IData> RecordRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& id) override { Record("RecordRead"); return {}; }
  RefPtr<IData> RecordRead(ITransaction* transaction, IDataClass* dataClass, bool searchArchive, const std::string& id) override { Record("RecordRead"); return {}; }
  TDataArray RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, bool searchArchive, ICondition* condition, ISorting* sorting, int32_t maxRecords, bool checkSecurity) override { Record("RecordsRead"); return {}; }
  void RecordAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes, ILogAttributes* changeLog) override { Record("RecordAdd"); }
  void RecordEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes, bool unlockRecord, ILogAttributes* changeLog) override { Record("RecordEdit"); }
  void RecordDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id, bool unlockRecord, ILogAttributes* changeLog) override { Record("RecordDelete"); }
  void RecordReplace(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const std::string& newID, bool takeOverDetails) override { Record("RecordReplace"); }
  void RecordMarkAsRead(ITransaction* transaction, IDataClass* dataClass, const std::string& id, TDateTime accessDate) override { Record("RecordMarkAsRead"); }
  void RecordFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id) override { Record("RecordFinalize"); }
  bool RecordsLock(IRecordLockInfos* lockInfos) override { Record("RecordsLock"); return {}; }
  bool RecordsUnlock(bool force, IRecordLockInfos* lockInfos) override { Record("RecordsUnlock"); return {}; }
  void DocumentAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn, ILogAttributes* changeLog) override { Record("DocumentAdd"); }
  void DocumentEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const std::string& versionID, IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn, bool unlockRecord, ILogAttributes* changeLog) override { Record("DocumentEdit"); }
  void DocumentDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id, bool unlockRecord, ILogAttributes* changeLog) override { Record("DocumentDelete"); }
  void DocumentCheckIn(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const std::string& workingVersionID, int32_t majorVersion, int32_t minorVersion, const std::string& versionComment) override { Record("DocumentCheckIn"); }
  RefPtr<IData> DocumentCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const std::string& versionID, const std::string& workingVersionID, const std::string& displayLabel) override { Record("DocumentCheckOut"); return {}; }
  void DocumentUndoCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const std::string& workingVersionID) override { Record("DocumentUndoCheckOut"); }
  void DocumentFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const TStringArray& versionIDs) override { Record("DocumentFinalize"); }
  void DocumentPack(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const TStringArray& versionIDs) override { Record("DocumentPack"); }
  TDataArray DocumentVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& id) override { Record("DocumentVersionsRead"); return {}; }
  RefPtr<IData> FilesRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& versionID) override { Record("FilesRead"); return {}; }
  RefPtr<IData> FileVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& fileID) override { Record("FileVersionsRead"); return {}; }
  void FileRetrieve(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& archiveID, std::string& filePath, bool retrieveExtension, std::string& extension, bool retrieveFlags, TDocumentFileFlags& flags) override { Record("FileRetrieve"); }
  void AppRun(const std::string& applicationID, const std::string& applicationName, const std::string& arguments, const std::string& languages, bool wait, std::string* result, std::string* meta) override { Record("AppRun"); }
  void ResetAppRunners() override { Record("ResetAppRunners"); }
  void RemarkAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID, TDateTime date, const std::string& remark) override { Record("RemarkAdd"); }
  void RemarkDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID, TDateTime date) override { Record("RemarkDelete"); }
  RefPtr<IData> RemarksRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& recordID) override { Record("RemarksRead"); return {}; }
  void SettingsUpdate(const std::string& name, const Variant& value) override { Record("SettingsUpdate"); }
  void SettingsDelete(const std::string& name) override { Record("SettingsDelete"); }
  RefPtr<IData> SettingsRead() override { Record("SettingsRead"); return {}; }
  TDateTime GetLastRequestAt() override { Record("GetLastRequestAt"); return {}; }
  void SetLastRequestAt(TDateTime value) override { Record("SetLastRequestAt"); }
  RefPtr<IRecordLockInfos> GetLockedRecords() override { Record("GetLockedRecords"); return {}; }
  RefPtr<ILoggedUsers> GetLoggedUsers() override { Record("GetLoggedUsers"); return {}; }
  void PostServerMessage(int64_t sessionID, const std::string& granteeName, const std::string& computer, const std::string& message, bool propagated) override { Record("PostServerMessage"); }
  void ServerRestart() override { Record("ServerRestart"); }
  void SchedulerRecheck() override { Record("SchedulerRecheck"); }

private:
  void Record(const std::string& call);
  void RecordSQL(const char* kind, ITransaction* transaction, const std::string& text, IParameters* parameters);

  std::atomic<int64_t> fID{0};
  int64_t fLoginSessionID = 4711;
  TSessionGranteeInfo fLoginInfo;
  int64_t fCreatedAt = 0;
  TFakeTransactionServer fServer;
  RefPtr<ITransactions> fTransactions;
  RefPtr<ISessionDiagnostics> fDiagnostics;
  RefPtr<ISessionEventDispatcher> fDispatcher;
  mutable std::mutex fLock;  // guards fCalls and fLastSQL
  std::vector<std::string> fCalls;
  TSQLCall fLastSQL;
};

}  // namespace velmoran::fakes
