// The session contract: the one interface through which the client side reaches the
// server (ISession), with its companions: the grantee view of the session (IGrantee,
// ISessionGrantee), the server-message dispatcher and subscriber (IEventDispatcher,
// ISessionEventDispatcher, IOnServerMessage), the frame observer (ISessionDiagnostics) and
// the client extension IClientSession.
//
// Conventions of every operation:
//  - an argument named transaction may be null (no transaction);
//  - messages arguments are optional; when given they receive the state messages the
//    server returns;
//  - operations without a result signal failure by raising the structured error;
//  - operations that return rows return an empty row set when the server sends none.
// SQL texts travel to the server as given; values travel only as bound parameters.
//
// Threads: the session serialises each request with its response, so operations may be
// called from any thread. Subscribers receive OnServerMessage on the dispatching thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/date_time.h"
#include "common/base/types.h"
#include "common/base/variant.h"
#include "common/contracts/data_array.h"
#include "common/contracts/interfaces_ahead.h"
#include "common/contracts/schema_kinds.h"
#include "common/contracts/transaction_contract.h"
#include "common/model/data_class_interface.h"  // IGrantee

namespace velmoran {

class TStream;
class IParameters;
class ICondition;
class ISorting;
class INamedProperties;
class IRecordLockInfos;
class ILoggedUsers;
class IFileTransfer;
class IServerMessage;
class ISessionGrantee;
class ISessionEventDispatcher;
class ISessionDiagnostics;
struct TStorageSettings;

// Returns a new communication session; a client session calls it again for a clone.
class ISession;
using TSessionCreator = std::function<RefPtr<ISession>()>;

class ISession : public virtual IBaseInterface {
public:
  // --- Identity, time and transactions
  // The server's session identifier from the last login; 0 before.
  virtual int64_t ID() = 0;
  // The system tick count in milliseconds when the session object was made.
  virtual int64_t CreatedAt() = 0;
  // The system text of the last login: host, optionally a colon and the port.
  virtual std::string System() = 0;
  // The server's description of itself, fetched on each call.
  virtual RefPtr<INamedProperties> ServerInfo() = 0;
  virtual TDateTime ServerTime() = 0;
  // The logged user, as the session object itself.
  virtual RefPtr<ISessionGrantee> Grantee() = 0;
  virtual RefPtr<ITransactions> Transactions() = 0;
  // A new transaction of this session, not yet started.
  virtual RefPtr<ITransaction> AcquireTransaction() = 0;
  virtual RefPtr<ISessionDiagnostics> GetDiagnostics() = 0;
  virtual void SetDiagnostics(ISessionDiagnostics* observer) = 0;

  // --- SQL, storages and schemas
  virtual RefPtr<IData> ExecuteSQL(ITransaction* transaction, const TStorageArray& storages,
                                   const std::string& sql, IParameters* parameters) = 0;
  virtual RefPtr<IData> ExecuteSQLProcedure(ITransaction* transaction, const TStorageArray& storages,
                                            const std::string& procedureName, IParameters* parameters) = 0;
  virtual RefPtr<IData> StoragesRead() = 0;
  virtual RefPtr<IData> StoragesRead(const std::string& dataClassID) = 0;
  virtual void StorageAdd(const TStorageSettings& storage) = 0;
  virtual void StorageEdit(const TStorageSettings& storage) = 0;
  virtual void StorageDelete(const std::string& id) = 0;
  virtual bool StorageTestFileStorageConnection(const std::string& storageID) = 0;
  virtual bool StorageTestDataStorageConnection(const std::string& storageID) = 0;
  virtual bool StorageBackupDataStorage(const std::string& id, const std::string& targetPath) = 0;
  virtual bool StorageBackupFileStorage(const std::string& id, const std::string& targetPath) = 0;
  // Null when the server sent no findings.
  virtual RefPtr<ISchemaVerifies> DataClassStorageAttach(IDataClass* dataClass, IStorage* storage,
                                                         bool createSchema, bool active,
                                                         TStringArray* messages) = 0;
  virtual bool DataClassStorageDetach(IDataClass* dataClass, IStorage* storage, bool deleteSchema,
                                      TStringArray* messages) = 0;
  virtual RefPtr<ISchemaVerifies> DataClassStorageCreate(IDataClass* dataClass, IStorage* storage,
                                                         TSchemaKinds kinds, TStringArray* messages) = 0;
  virtual std::string DataClassStorageCreateDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) = 0;
  virtual std::string DataClassStorageAlterDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) = 0;
  virtual void DataClassStorageUpdate(IDataClass* dataClass, IStorage* storage, bool active) = 0;
  virtual RefPtr<ISchemaVerifies> DataClassSchemaAlter(IDataClass* dataClass, IStorage* storage,
                                                       const TStringArray& fieldNames,
                                                       const TStringArray& indexNames, TStringArray* messages) = 0;
  virtual RefPtr<ISchemaVerifies> DataClassSchemaDrop(IDataClass* dataClass, IStorage* storage,
                                                      const TStringArray& fieldNames,
                                                      const TStringArray& indexNames, TStringArray* messages) = 0;
  virtual RefPtr<ISchemaVerifies> DataClassSchemaRebuild(IDataClass* dataClass, IStorage* storage,
                                                         const TStringArray& fieldNames,
                                                         const TStringArray& indexNames, TStringArray* messages) = 0;
  virtual RefPtr<ISchemaVerifies> DataClassStorageVerify(IDataClass* dataClass, IStorage* storage) = 0;
  virtual void DataClassDocumentSchema(IDataClass* dataClass, IStorage* storage) = 0;
  virtual void DataClassAccessSchema(IDataClass* dataClass, IStorage* storage) = 0;

  // --- Generators and saved searches
  virtual RefPtr<IData> GeneratorsRead() = 0;
  virtual void GeneratorAdd(const std::string& id, const std::string& name, const std::string& code,
                            int32_t start, int32_t increment) = 0;
  virtual void GeneratorEdit(const std::string& id, const std::string& name, const std::string& code,
                             int32_t start, int32_t increment, bool forceUpdate) = 0;
  virtual void GeneratorDelete(const std::string& id, const std::string& name) = 0;
  virtual Variant GeneratorNextValue(const std::string& name) = 0;
  virtual RefPtr<IData> SearchesRead(const std::string& granteeID) = 0;
  virtual void SearchAdd(const std::string& searchID, IParameters* attributes, TStream* definition) = 0;
  virtual void SearchEdit(const std::string& searchID, IParameters* attributes, TStream* definition) = 0;
  virtual void SearchDelete(const std::string& searchID) = 0;
  // Writes the definition into the stream.
  virtual void SearchGetDefinition(const std::string& searchID, TStream* definition) = 0;
  virtual void SearchSetDefinition(const std::string& searchID, TStream* definition) = 0;

  // --- Grantees and login
  virtual RefPtr<IData> GranteesRead() = 0;
  virtual RefPtr<IData> GranteesRead(int16_t granteeType) = 0;
  virtual void GranteeAdd(const std::string& id, const std::string& name, const std::string& label,
                          const std::string& distinguishedName, bool enabled, int16_t granteeType,
                          const std::string& description, const std::string& occupation,
                          const std::string& title, const std::string& email, int32_t lockingPeriod) = 0;
  virtual void GranteeEdit(const std::string& id, const std::string& name, const std::string& label,
                           const std::string& distinguishedName, bool enabled, int16_t granteeType,
                           const std::string& description, const std::string& occupation,
                           const std::string& title, const std::string& email, int32_t lockingPeriod) = 0;
  virtual void GranteeDelete(const std::string& id) = 0;
  virtual RefPtr<IData> GranteeMembersRead(const std::string& granteeID, const std::string& distinguishedName) = 0;
  virtual RefPtr<IData> GranteeMemberOfRead(const std::string& granteeID, const std::string& distinguishedName) = 0;
  virtual void GranteeRelationAdd(const std::string& granteeID, const std::string& parentGranteeID) = 0;
  virtual void GranteeRelationDelete(const std::string& granteeID, const std::string& parentGranteeID) = 0;
  // Empty when the server refused; otherwise the rows of the logged user, the first row
  // being the user. The password is already encrypted by the caller. Without an open
  // connection, the call opens one to the given system first.
  virtual TDataArray GranteeLogin(const std::string& system, const std::string& userName,
                                  const std::string& password, const std::string& computerName,
                                  const std::string& computerID, const std::string& applicationType) = 0;
  virtual void GranteeLogOut() = 0;
  virtual void GranteeChangePassword(const std::string& id, const std::string& newPassword,
                                     const std::string& oldPassword) = 0;
  virtual void GranteeResetPassword(const std::string& id, const std::string& password) = 0;
  virtual void GranteeChangeLanguage(const std::string& id, const std::string& language) = 0;
  // The server's account of the sessions still open; empty when it sends none.
  virtual std::string CheckForOpenedSessions() = 0;
  virtual void EndSession(int64_t sessionID) = 0;

  // --- Rights, data classes and records
  virtual std::string RightsOnObjectRead(IDataClass* dataClass, const std::string& objectID) = 0;
  // rights: single-byte right codes.
  virtual void RightsOnObjectGrant(IDataClass* dataClass, const std::string& objectID,
                                   const std::string& granteeID, const std::string& rights) = 0;
  virtual void RightsOnObjectRevoke(IDataClass* dataClass, const std::string& objectID,
                                    const std::string& granteeID, const std::string& rights) = 0;
  virtual void DataClassAdd(ITransaction* transaction, const std::string& dataClassID, IParameters* attributes,
                            TStream* definition, TStream* attributesLayout, TStream* script,
                            IFileTransfer* fileTransfer, ILogAttributes* changeLog) = 0;
  virtual void DataClassEdit(ITransaction* transaction, const std::string& dataClassID,
                             const std::string& dataClassVersionID, IParameters* attributes, TStream* definition,
                             TStream* attributesLayout, TStream* script, IFileTransfer* fileTransfer,
                             bool unlockRecord, ILogAttributes* changeLog) = 0;
  virtual void DataClassDelete(ITransaction* transaction, const std::string& dataClassID,
                               const std::string& dataClassName, ILogAttributes* changeLog) = 0;
  virtual RefPtr<IClassMetadatas> DataClassGetMetadata(ITransaction* transaction, IDataClass* dataClass,
                                                       TDateTime modifiedAfter) = 0;
  virtual void DataClassSetMetadata(ITransaction* transaction, IDataClass* dataClass, const std::string& definition,
                                    const std::string& attributesLayout, const std::string& script) = 0;
  virtual void DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, TStream* script) = 0;
  virtual RefPtr<IData> DataClassDependencysRead(ITransaction* transaction, IDataClass* dataClass,
                                                 TDataClassTypes::DependencyRelation relation) = 0;
  virtual void DataClassDependencyEdit(ITransaction* transaction, const std::string& label,
                                       const std::string& scriptName, IDataClass* dataClass,
                                       const std::string& fieldName, IDataClass* refDataClass,
                                       const std::string& refFieldName, TDataClassTypes::DependencyType type,
                                       TDataClassTypes::DependencyRelation relation, int32_t position) = 0;
  virtual RefPtr<IData> RecordRead(ITransaction* transaction, IStorage* storage, const std::string& id) = 0;
  virtual RefPtr<IData> RecordRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                   const std::string& id) = 0;
  virtual RefPtr<IData> RecordRead(ITransaction* transaction, IDataClass* dataClass, bool searchArchive,
                                   const std::string& id) = 0;
  // maxRecords 0 or less: no limit. One IData per data part of the answer.
  virtual TDataArray RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                 bool searchArchive, ICondition* condition, ISorting* sorting, int32_t maxRecords,
                                 bool checkSecurity) = 0;
  virtual void RecordAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                         IParameters* attributes, ILogAttributes* changeLog) = 0;
  virtual void RecordEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                          IParameters* attributes, bool unlockRecord, ILogAttributes* changeLog) = 0;
  virtual void RecordDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            bool unlockRecord, ILogAttributes* changeLog) = 0;
  virtual void RecordReplace(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                             const std::string& newID, bool takeOverDetails) = 0;
  virtual void RecordMarkAsRead(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                TDateTime accessDate) = 0;
  virtual void RecordFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id) = 0;
  // True when all locks were granted; the lock infos are refilled from the answer.
  virtual bool RecordsLock(IRecordLockInfos* lockInfos) = 0;
  virtual bool RecordsUnlock(bool force, IRecordLockInfos* lockInfos) = 0;

  // --- Documents, files, applications and the rest
  virtual void DocumentAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                           IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn,
                           ILogAttributes* changeLog) = 0;
  virtual void DocumentEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            const std::string& versionID, IParameters* attributes, IFileTransfer* fileTransfer,
                            bool checkIn, bool unlockRecord, ILogAttributes* changeLog) = 0;
  virtual void DocumentDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                              bool unlockRecord, ILogAttributes* changeLog) = 0;
  virtual void DocumentCheckIn(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                               const std::string& workingVersionID, int32_t majorVersion, int32_t minorVersion,
                               const std::string& versionComment) = 0;
  virtual RefPtr<IData> DocumentCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                         const std::string& versionID, const std::string& workingVersionID,
                                         const std::string& displayLabel) = 0;
  virtual void DocumentUndoCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                    const std::string& workingVersionID) = 0;
  virtual void DocumentFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                const TStringArray& versionIDs) = 0;
  virtual void DocumentPack(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            const TStringArray& versionIDs) = 0;
  virtual TDataArray DocumentVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                          const std::string& id) = 0;
  virtual RefPtr<IData> FilesRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                  const std::string& versionID) = 0;
  virtual RefPtr<IData> FileVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                         const std::string& fileID) = 0;
  // Writes the file's content to filePath (creating its folders).
  virtual void FileRetrieve(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                            const std::string& archiveID, std::string& filePath, bool retrieveExtension,
                            std::string& extension, bool retrieveFlags, TDocumentFileFlags& flags) = 0;
  // result and meta are optional; they receive the run's result and meta (empty when the
  // server sent none).
  virtual void AppRun(const std::string& applicationID, const std::string& applicationName,
                      const std::string& arguments, const std::string& languages, bool wait, std::string* result,
                      std::string* meta) = 0;
  virtual void ResetAppRunners() = 0;
  virtual void RemarkAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID,
                         TDateTime date, const std::string& remark) = 0;
  virtual void RemarkDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID,
                            TDateTime date) = 0;
  virtual RefPtr<IData> RemarksRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                    const std::string& recordID) = 0;
  virtual void SettingsUpdate(const std::string& name, const Variant& value) = 0;
  virtual void SettingsDelete(const std::string& name) = 0;
  virtual RefPtr<IData> SettingsRead() = 0;
  virtual TDateTime GetLastRequestAt() = 0;
  virtual void SetLastRequestAt(TDateTime value) = 0;
  virtual RefPtr<IRecordLockInfos> GetLockedRecords() = 0;
  virtual RefPtr<ILoggedUsers> GetLoggedUsers() = 0;
  // Sends the message's JSON text (its ToString) to the server sessions addressed; a null
  // message raises before anything is sent.
  virtual void PostServerMessage(int64_t sessionID, const std::string& granteeName, const std::string& computer,
                                 IServerMessage* message, bool propagated) = 0;
  virtual void ServerRestart() = 0;
  virtual void SchedulerRecheck() = 0;
  // The same dispatcher on every call.
  virtual RefPtr<ISessionEventDispatcher> GetEventDispatcher() = 0;
};

// {97903F0E-F9AE-4BC3-BCAB-A0D856D16041}
inline constexpr const char* IID_IClientSession = "{97903F0E-F9AE-4BC3-BCAB-A0D856D16041}";

class IClientSession : public virtual ISession {
public:
  // True when the connection runs over TLS.
  virtual bool IsSecureConnection() = 0;
};

// IGrantee, the view of a user or group, is declared with the class model
// (common/model/data_class_interface.h).

// {3F137C1E-A6BB-4AD3-AB98-ADC1BCB22ADF}
inline constexpr const char* IID_ISessionGrantee = "{3F137C1E-A6BB-4AD3-AB98-ADC1BCB22ADF}";

// The session's read-only view of the logged user: what the last successful login
// returned and what the login was given. Its setters change nothing, GetEnabled is true
// and GetGranteeType is 1. Membership questions belong to the client session's logged
// user; here they raise the messages below.
class ISessionGrantee : public virtual IGrantee {
public:
  virtual std::string GetGranteeComputer() = 0;
  virtual std::string GetGranteeComputerUID() = 0;
  virtual std::string GetGranteeApplicationType() = 0;
  // UTC.
  virtual TDateTime GetGranteeLastLoginAt() = 0;
};

inline constexpr const char* SSessionGranteeIsMemberOf =
    "ISessionGrantee.IsMemberOf() is not available on the client side. Use LoggedUser.IsMemberOf().";
inline constexpr const char* SSessionGranteeIsAdministrator =
    "ISessionGrantee.IsAdministrator is not available on the client side. Use LoggedUser.IsAdministrator.";
inline constexpr const char* SSessionGranteeIsDeveloper =
    "ISessionGrantee.IsDeveloper is not available on the client side. Use LoggedUser.IsDeveloper.";

class IEventDispatcher : public virtual IBaseInterface {
public:
  // Adds the subscriber unless it is already there.
  virtual void Subscribe(IInterface* subscriber) = 0;
  // Removes the subscriber when present.
  virtual void Unsubscribe(IInterface* subscriber) = 0;
};

class ISessionEventDispatcher : public virtual IEventDispatcher {
public:
  // Calls OnServerMessage(this session, message) on every subscriber that answers
  // IOnServerMessage, in the order of subscription.
  virtual void DoServerMessage(IServerMessage* message) = 0;
};

// {DA000000-D0C1-0000-0000-ABABDDD12302}. The query where-node interface carries the same
// identifier; subscribers are recognised by dynamic_cast to this type, so the two are
// never confused.
inline constexpr const char* IID_IOnServerMessage = "{DA000000-D0C1-0000-0000-ABABDDD12302}";

class IOnServerMessage : public virtual IInterface {
public:
  virtual void OnServerMessage(ISession* session, IServerMessage* message) = 0;
};

// Observer of the frames the connection writes and reads. frame is the JSON frame and text
// an indented rendering of it, both with the values of secret parameters (passwords,
// tokens, session ids) masked; path is the request path for a request and "response" for
// a response.
class ISessionDiagnostics : public virtual IInterface {
public:
  virtual void OnSend(TStream* frame, const std::string& path, const std::string& text) = 0;
  virtual void OnReceive(TStream* frame, const std::string& path, const std::string& text) = 0;
};

}  // namespace velmoran
