// TClientSession: the communication session, the ISession of the client over one
// TSocketClientConnection, together with IClientSession and the grantee view of the user
// logged in through it (ISessionGrantee, answered by the session itself).
//
// Life cycle: created not connected (ID 0) -> GranteeLogin connects, shakes hands and logs
// in -> requests -> GranteeLogOut (disconnected; a later login connects again; a second
// logout sends nothing) -> freed with its last reference. A reconnect inside a request logs
// in again with the kept credentials and the same session id ("loginReason" 1).
//
// The password is handed to the login already encrypted and is kept only for the
// re-login; it is never logged (the frame diagnostics show it as "***").
//
// The members live in one source file per request group (communication/session_*.cpp,
// named below with each group), so that a change to one group touches its file only.
//
// Threads: requests may come from the main thread and from pool threads at once; the
// connection's request lock serialises them. Login and logout (the only writers of the
// grantee fields, the session id and the system text) run on one thread at a time; the
// grantee view has its own lock. Pushed messages reach the subscribers on the thread that
// read them; subscribers hand work to the main thread themselves.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/contracts/session_contract.h"
#include "common/contracts/session_grantee.h"
#include "communication/socket_client_connection.h"
#include "platform/mutex.h"

namespace velmoran {

class TClientSession : public TInterfacedObject, public virtual IClientSession, public TSessionGranteeView {
public:
  // Delivers pushed messages to the subscribers that answer IOnServerMessage, in the
  // order of subscription. fLock guards the list; the calls run without it. The session
  // is not counted (it owns the dispatcher).
  class TEventDispatcher : public TInterfacedObject, public virtual ISessionEventDispatcher {
  public:
    explicit TEventDispatcher(TClientSession* session) : fSession(session) {}
    void Subscribe(IInterface* subscriber) override;
    void Unsubscribe(IInterface* subscriber) override;
    void DoServerMessage(IServerMessage* message) override;

  private:
    TClientSession* fSession;
    TMutex fLock;
    std::vector<RefPtr<IInterface>> fEventList GUARDED_BY(fLock);
  };

  // The default port when the system text names none.
  static constexpr int32_t kDefaultPort = 8090;
  // How many login redirects are followed before the login fails.
  static constexpr int kMaxLoginRedirects = 5;

  // The transport options carry the CA file and whether plain TCP is allowed; the time-out's
  // holder is the connection's (communication/request_timeout.h).
  explicit TClientSession(TTransportOptions options = {}, TRequestTimeout& requestTimeout = TRequestTimeout::Process());
  ~TClientSession() override;

  // The connection (owned).
  TSocketClientConnection& Connection() { return *fSocketConnection; }
  bool GetKeepAlive() const { return fSocketConnection->GetKeepAlive(); }
  void SetKeepAlive(bool value) { fSocketConnection->SetKeepAlive(value); }
  bool GetEnableServerMessages() const { return fSocketConnection->GetEnableServerMessages(); }
  void SetEnableServerMessages(bool value) { fSocketConnection->SetEnableServerMessages(value); }

  // Splits a system text into host and port ("h" -> 8090, "h:9000" -> 9000); a port that
  // is not a number from 1 to 65535 raises EConvertError.
  static void SplitSystem(const std::string& system, std::string& host, int32_t& port);

  // --- Life cycle, login, logout, the server, its messages (communication/session_socket.cpp)
  int64_t ID() override { return fID.load(); }
  int64_t CreatedAt() override { return fCreatedAt; }
  std::string System() override;
  RefPtr<INamedProperties> ServerInfo() override;
  TDateTime ServerTime() override { return fSocketConnection->GetServerTime(); }
  RefPtr<ISessionGrantee> Grantee() override { return RefPtr<ISessionGrantee>(this); }
  RefPtr<ISessionDiagnostics> GetDiagnostics() override { return fSocketConnection->Diagnostics(); }
  void SetDiagnostics(ISessionDiagnostics* observer) override { fSocketConnection->SetDiagnostics(observer); }
  TDataArray GranteeLogin(const std::string& system, const std::string& userName, const std::string& password,
                          const std::string& computerName, const std::string& computerUID,
                          const std::string& applicationType) override;
  void GranteeLogOut() override;
  std::string CheckForOpenedSessions() override;
  TDateTime GetLastRequestAt() override { return fSocketConnection->GetLastRequestAt(); }
  void SetLastRequestAt(TDateTime) override {}
  void ServerRestart() override;
  void SchedulerRecheck() override;
  RefPtr<ISessionEventDispatcher> GetEventDispatcher() override;
  void EndSession(int64_t sessionID) override;
  void PostServerMessage(int64_t sessionID, const std::string& granteeName, const std::string& computer,
                         IServerMessage* message, bool propagated) override;
  // IClientSession
  bool IsSecureConnection() override { return fSocketConnection->UsingSSL(); }

  // --- Transactions and SQL (communication/session_transactions.cpp)
  RefPtr<ITransactions> Transactions() override;
  RefPtr<ITransaction> AcquireTransaction() override;
  RefPtr<IData> ExecuteSQL(ITransaction* transaction, const TStorageArray& storages, const std::string& sql, IParameters* parameters) override;
  RefPtr<IData> ExecuteSQLProcedure(ITransaction* transaction, const TStorageArray& storages, const std::string& procedureName, IParameters* parameters) override;

  // --- Records and their remarks (communication/session_records.cpp)
  RefPtr<IData> RecordRead(ITransaction* transaction, IStorage* storage, const std::string& id) override;
  RefPtr<IData> RecordRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& id) override;
  RefPtr<IData> RecordRead(ITransaction* transaction, IDataClass* dataClass, bool searchArchive, const std::string& id) override;
  TDataArray RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, bool searchArchive, ICondition* condition, ISorting* sorting, int32_t maxRecords, bool checkSecurity) override;
  void RecordAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes, ILogAttributes* changeLog) override;
  void RecordEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes, bool unlockRecord, ILogAttributes* changeLog) override;
  void RecordDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id, bool unlockRecord, ILogAttributes* changeLog) override;
  void RecordReplace(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const std::string& newID, bool takeOverDetails) override;
  void RecordMarkAsRead(ITransaction* transaction, IDataClass* dataClass, const std::string& id, TDateTime accessDate) override;
  void RecordFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id) override;
  void RemarkAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID, TDateTime date, const std::string& remark) override;
  void RemarkDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID, TDateTime date) override;
  RefPtr<IData> RemarksRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& recordID) override;

  // --- Record locks, locked records and logged users (communication/session_locks.cpp)
  bool RecordsLock(IRecordLockInfos* lockInfos) override;
  bool RecordsUnlock(bool force, IRecordLockInfos* lockInfos) override;
  RefPtr<IRecordLockInfos> GetLockedRecords() override;
  RefPtr<ILoggedUsers> GetLoggedUsers() override;

  // --- Data classes, dependencies, class storages and schemas (communication/session_data_classes.cpp)
  RefPtr<ISchemaVerifies> DataClassStorageAttach(IDataClass* dataClass, IStorage* storage, bool createSchema, bool active, TStringArray* messages) override;
  bool DataClassStorageDetach(IDataClass* dataClass, IStorage* storage, bool deleteSchema, TStringArray* messages) override;
  RefPtr<ISchemaVerifies> DataClassStorageCreate(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds, TStringArray* messages) override;
  std::string DataClassStorageCreateDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) override;
  std::string DataClassStorageAlterDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) override;
  void DataClassStorageUpdate(IDataClass* dataClass, IStorage* storage, bool active) override;
  RefPtr<ISchemaVerifies> DataClassSchemaAlter(IDataClass* dataClass, IStorage* storage, const TStringArray& fieldNames, const TStringArray& indexNames, TStringArray* messages) override;
  RefPtr<ISchemaVerifies> DataClassSchemaDrop(IDataClass* dataClass, IStorage* storage, const TStringArray& fieldNames, const TStringArray& indexNames, TStringArray* messages) override;
  RefPtr<ISchemaVerifies> DataClassSchemaRebuild(IDataClass* dataClass, IStorage* storage, const TStringArray& fieldNames, const TStringArray& indexNames, TStringArray* messages) override;
  RefPtr<ISchemaVerifies> DataClassStorageVerify(IDataClass* dataClass, IStorage* storage) override;
  void DataClassDocumentSchema(IDataClass* dataClass, IStorage* storage) override;
  void DataClassAccessSchema(IDataClass* dataClass, IStorage* storage) override;
  void DataClassAdd(ITransaction* transaction, const std::string& dataClassID, IParameters* attributes, TStream* definition, TStream* attributesLayout, TStream* script, IFileTransfer* fileTransfer, ILogAttributes* changeLog) override;
  void DataClassEdit(ITransaction* transaction, const std::string& dataClassID, const std::string& dataClassVersionID, IParameters* attributes, TStream* definition, TStream* attributesLayout, TStream* script, IFileTransfer* fileTransfer, bool unlockRecord, ILogAttributes* changeLog) override;
  void DataClassDelete(ITransaction* transaction, const std::string& dataClassID, const std::string& dataClassName, ILogAttributes* changeLog) override;
  RefPtr<IClassMetadatas> DataClassGetMetadata(ITransaction* transaction, IDataClass* dataClass, TDateTime modifiedAfter) override;
  void DataClassSetMetadata(ITransaction* transaction, IDataClass* dataClass, const std::string& definition, const std::string& attributesLayout, const std::string& script) override;
  void DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, TStream* script) override;
  RefPtr<IData> DataClassDependencysRead(ITransaction* transaction, IDataClass* dataClass, TDataClassTypes::DependencyRelation relation) override;
  void DataClassDependencyEdit(ITransaction* transaction, const std::string& label, const std::string& scriptName, IDataClass* dataClass, const std::string& fieldName, IDataClass* refDataClass, const std::string& refFieldName, TDataClassTypes::DependencyType type, TDataClassTypes::DependencyRelation relation, int32_t position) override;

  // --- Storages and generators (communication/session_storages.cpp)
  RefPtr<IData> StoragesRead() override;
  RefPtr<IData> StoragesRead(const std::string& dataClassID) override;
  void StorageAdd(const TStorageSettings& storage) override;
  void StorageEdit(const TStorageSettings& storage) override;
  void StorageDelete(const std::string& id) override;
  bool StorageTestFileStorageConnection(const std::string& storageID) override;
  bool StorageTestDataStorageConnection(const std::string& storageID) override;
  bool StorageBackupDataStorage(const std::string& id, const std::string& targetPath) override;
  bool StorageBackupFileStorage(const std::string& id, const std::string& targetPath) override;
  RefPtr<IData> GeneratorsRead() override;
  void GeneratorAdd(const std::string& id, const std::string& name, const std::string& code, int32_t start, int32_t increment) override;
  void GeneratorEdit(const std::string& id, const std::string& name, const std::string& code, int32_t start, int32_t increment, bool forceUpdate) override;
  void GeneratorDelete(const std::string& id, const std::string& name) override;
  Variant GeneratorNextValue(const std::string& name) override;

  // --- Application runs (communication/session_applications.cpp)
  void AppRun(const std::string& applicationID, const std::string& applicationName, const std::string& arguments, const std::string& languages, bool wait, std::string* result, std::string* meta) override;
  void ResetAppRunners() override;

  // --- Documents and files (communication/session_documents.cpp)
  void DocumentAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn, ILogAttributes* changeLog) override;
  void DocumentEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const std::string& versionID, IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn, bool unlockRecord, ILogAttributes* changeLog) override;
  void DocumentDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id, bool unlockRecord, ILogAttributes* changeLog) override;
  void DocumentCheckIn(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const std::string& workingVersionID, int32_t majorVersion, int32_t minorVersion, const std::string& versionComment) override;
  RefPtr<IData> DocumentCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const std::string& versionID, const std::string& workingVersionID, const std::string& displayLabel) override;
  void DocumentUndoCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const std::string& workingVersionID) override;
  void DocumentFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const TStringArray& versionIDs) override;
  void DocumentPack(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const TStringArray& versionIDs) override;
  TDataArray DocumentVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& id) override;
  RefPtr<IData> FilesRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& versionID) override;
  RefPtr<IData> FileVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& fileID) override;
  void FileRetrieve(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, const std::string& archiveID, std::string& filePath, bool retrieveExtension, std::string& extension, bool retrieveFlags, TDocumentFileFlags& flags) override;

  // --- Grantees and rights (communication/session_grantees.cpp)
  RefPtr<IData> GranteesRead() override;
  RefPtr<IData> GranteesRead(int16_t granteeType) override;
  void GranteeAdd(const std::string& id, const std::string& name, const std::string& label, const std::string& distinguishedName, bool enabled, int16_t granteeType, const std::string& description, const std::string& occupation, const std::string& title, const std::string& email, int32_t lockingPeriod) override;
  void GranteeEdit(const std::string& id, const std::string& name, const std::string& label, const std::string& distinguishedName, bool enabled, int16_t granteeType, const std::string& description, const std::string& occupation, const std::string& title, const std::string& email, int32_t lockingPeriod) override;
  void GranteeDelete(const std::string& id) override;
  RefPtr<IData> GranteeMembersRead(const std::string& granteeID, const std::string& distinguishedName) override;
  RefPtr<IData> GranteeMemberOfRead(const std::string& granteeID, const std::string& distinguishedName) override;
  void GranteeRelationAdd(const std::string& granteeID, const std::string& parentGranteeID) override;
  void GranteeRelationDelete(const std::string& granteeID, const std::string& parentGranteeID) override;
  void GranteeChangePassword(const std::string& id, const std::string& newPassword, const std::string& oldPassword) override;
  void GranteeResetPassword(const std::string& id, const std::string& password) override;
  void GranteeChangeLanguage(const std::string& id, const std::string& language) override;
  std::string RightsOnObjectRead(IDataClass* dataClass, const std::string& objectID) override;
  void RightsOnObjectGrant(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID, const std::string& rights) override;
  void RightsOnObjectRevoke(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID, const std::string& rights) override;

  // --- Settings and saved searches (communication/session_settings.cpp)
  RefPtr<IData> SearchesRead(const std::string& granteeID) override;
  void SearchAdd(const std::string& searchID, IParameters* attributes, TStream* definition) override;
  void SearchEdit(const std::string& searchID, IParameters* attributes, TStream* definition) override;
  void SearchDelete(const std::string& searchID) override;
  void SearchGetDefinition(const std::string& searchID, TStream* definition) override;
  void SearchSetDefinition(const std::string& searchID, TStream* definition) override;
  void SettingsUpdate(const std::string& name, const Variant& value) override;
  void SettingsDelete(const std::string& name) override;
  RefPtr<IData> SettingsRead() override;

private:
  TDataArray Login(const std::string& system, const std::string& userName, const std::string& password,
                   const std::string& computerName, const std::string& computerUID,
                   const std::string& applicationType, int redirects);
  // The connection's reconnect event: logs in again with the kept credentials.
  void OnReconnect();

  std::atomic<int64_t> fID{0};
  // Logged out since the last login: a second logout sends nothing (it would log in again
  // only to log out, the connection being closed).
  std::atomic<bool> fLoggedOut{false};
  int64_t fCreatedAt = 0;
  TMutex fSystemLock;
  std::string fSystem GUARDED_BY(fSystemLock);
  RefPtr<TEventDispatcher> fEventDispatcher;  // declared before the connection: freed after it
  std::unique_ptr<TSocketClientConnection> fSocketConnection;
  std::string fGranteePassword;  // as handed to the login (already encrypted)
  RefPtr<ITransactions> fTransactions;  // the open transactions (guarded by the list's own lock)
};

}  // namespace velmoran
