// The operations the session passes on to the communication session. Most pass their
// arguments unchanged; the others say how they adapt them.
#include "client/session/session.h"

#include "common/base/base_error.h"
#include "common/model/class_definition.h"
#include "common/model/record_lock_info.h"
#include "common/model/user_statistics.h"
#include "common/services/crypto.h"
#include "platform/stream.h"

namespace velmoran {

RefPtr<ITransaction> TSession::GivenOrAcquired(ITransaction* transaction) {
  return transaction ? RefPtr<ITransaction>(transaction) : fOp->AcquireTransaction();
}

// --- Transactions, diagnostics and records

RefPtr<ITransactions> TSession::Transactions() { return fOp->Transactions(); }
RefPtr<ITransaction> TSession::AcquireTransaction() { return fOp->AcquireTransaction(); }
RefPtr<ISessionDiagnostics> TSession::GetDiagnostics() { return fOp->GetDiagnostics(); }
void TSession::SetDiagnostics(ISessionDiagnostics* observer) { fOp->SetDiagnostics(observer); }

TDataArray TSession::RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                 bool searchArchive, ICondition* condition, ISorting* sorting, int32_t maxRecords,
                                 bool checkSecurity) {
  return fOp->RecordsRead(transaction, dataClass, storage, searchArchive, condition, sorting, maxRecords,
                          checkSecurity);
}
void TSession::RecordAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                         IParameters* attributes, ILogAttributes* changeLog) {
  fOp->RecordAdd(transaction, dataClass, id, attributes, changeLog);
}
void TSession::RecordEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                          IParameters* attributes, bool unlockRecord, ILogAttributes* changeLog) {
  fOp->RecordEdit(transaction, dataClass, id, attributes, unlockRecord, changeLog);
}
void TSession::RecordDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            bool unlockRecord, ILogAttributes* changeLog) {
  fOp->RecordDelete(transaction, dataClass, id, unlockRecord, changeLog);
}
void TSession::RecordReplace(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                             const std::string& newID, bool takeOverDetails) {
  fOp->RecordReplace(transaction, dataClass, id, newID, takeOverDetails);
}
void TSession::RecordMarkAsRead(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                TDateTime accessDate) {
  fOp->RecordMarkAsRead(transaction, dataClass, id, accessDate);
}
void TSession::RecordFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id) {
  fOp->RecordFinalize(transaction, dataClass, id);
}
bool TSession::RecordsLock(IRecordLockInfos* lockInfos) { return fOp->RecordsLock(lockInfos); }
bool TSession::RecordsUnlock(bool force, IRecordLockInfos* lockInfos) { return fOp->RecordsUnlock(force, lockInfos); }

// --- Documents and files

void TSession::DocumentAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                           IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn,
                           ILogAttributes* changeLog) {
  fOp->DocumentAdd(transaction, dataClass, id, attributes, fileTransfer, checkIn, changeLog);
}
void TSession::DocumentEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            const std::string& versionID, IParameters* attributes, IFileTransfer* fileTransfer,
                            bool checkIn, bool unlockRecord, ILogAttributes* changeLog) {
  fOp->DocumentEdit(transaction, dataClass, id, versionID, attributes, fileTransfer, checkIn, unlockRecord,
                    changeLog);
}
void TSession::DocumentDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                              bool unlockRecord, ILogAttributes* changeLog) {
  fOp->DocumentDelete(transaction, dataClass, id, unlockRecord, changeLog);
}
void TSession::DocumentCheckIn(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                               const std::string& workingVersionID, int32_t majorVersion, int32_t minorVersion,
                               const std::string& versionComment) {
  fOp->DocumentCheckIn(transaction, dataClass, id, workingVersionID, majorVersion, minorVersion, versionComment);
}
RefPtr<IData> TSession::DocumentCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                         const std::string& versionID, const std::string& workingVersionID,
                                         const std::string& displayLabel) {
  return fOp->DocumentCheckOut(transaction, dataClass, id, versionID, workingVersionID, displayLabel);
}
void TSession::DocumentUndoCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                    const std::string& workingVersionID) {
  fOp->DocumentUndoCheckOut(transaction, dataClass, id, workingVersionID);
}
void TSession::DocumentFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                const TStringArray& versionIDs) {
  fOp->DocumentFinalize(transaction, dataClass, id, versionIDs);
}
void TSession::DocumentPack(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            const TStringArray& versionIDs) {
  fOp->DocumentPack(transaction, dataClass, id, versionIDs);
}
TDataArray TSession::DocumentVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                          const std::string& id) {
  return fOp->DocumentVersionsRead(transaction, dataClass, storage, id);
}
RefPtr<IData> TSession::FilesRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                  const std::string& versionID) {
  return fOp->FilesRead(transaction, dataClass, storage, versionID);
}
RefPtr<IData> TSession::FileVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                         const std::string& fileID) {
  return fOp->FileVersionsRead(transaction, dataClass, storage, fileID);
}
void TSession::FileRetrieve(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                            const std::string& archiveID, std::string& filePath, bool retrieveExtension,
                            std::string& extension, bool retrieveFlags, TDocumentFileFlags& flags) {
  fOp->FileRetrieve(transaction, dataClass, storage, archiveID, filePath, retrieveExtension, extension,
                    retrieveFlags, flags);
}

// --- Storages, data-class storages and schemas

RefPtr<IData> TSession::StoragesRead(IDataClass* dataClass) {
  return fOp->StoragesRead(dataClass ? dataClass->GetID() : std::string());
}
void TSession::StorageDelete(const std::string& id) { fOp->StorageDelete(id); }
bool TSession::StorageTestDataStorageConnection(const std::string& storageID) {
  return fOp->StorageTestDataStorageConnection(storageID);
}
bool TSession::StorageTestFileStorageConnection(const std::string& storageID) {
  return fOp->StorageTestFileStorageConnection(storageID);
}
bool TSession::StorageBackupDataStorage(const std::string& id, const std::string& targetPath) {
  return fOp->StorageBackupDataStorage(id, targetPath);
}
bool TSession::StorageBackupFileStorage(const std::string& id, const std::string& targetPath) {
  return fOp->StorageBackupFileStorage(id, targetPath);
}
RefPtr<ISchemaVerifies> TSession::DataClassStorageAttach(IDataClass* dataClass, IStorage* storage, bool createSchema,
                                                         bool active, TStringArray* messages) {
  return fOp->DataClassStorageAttach(dataClass, storage, createSchema, active, messages);
}
bool TSession::DataClassStorageDetach(IDataClass* dataClass, IStorage* storage, bool deleteSchema,
                                      TStringArray* messages) {
  return fOp->DataClassStorageDetach(dataClass, storage, deleteSchema, messages);
}
RefPtr<ISchemaVerifies> TSession::DataClassStorageCreate(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds,
                                                         TStringArray* messages) {
  return fOp->DataClassStorageCreate(dataClass, storage, kinds, messages);
}
std::string TSession::DataClassStorageCreateDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) {
  return fOp->DataClassStorageCreateDDL(dataClass, storage, kinds);
}
std::string TSession::DataClassStorageAlterDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) {
  return fOp->DataClassStorageAlterDDL(dataClass, storage, kinds);
}
void TSession::DataClassStorageUpdate(IDataClass* dataClass, IStorage* storage, bool active) {
  fOp->DataClassStorageUpdate(dataClass, storage, active);
}
RefPtr<ISchemaVerifies> TSession::DataClassSchemaAlter(IDataClass* dataClass, IStorage* storage,
                                                       const TStringArray& fieldNames,
                                                       const TStringArray& indexNames, TStringArray* messages) {
  return fOp->DataClassSchemaAlter(dataClass, storage, fieldNames, indexNames, messages);
}
RefPtr<ISchemaVerifies> TSession::DataClassSchemaDrop(IDataClass* dataClass, IStorage* storage,
                                                      const TStringArray& fieldNames, const TStringArray& indexNames,
                                                      TStringArray* messages) {
  return fOp->DataClassSchemaDrop(dataClass, storage, fieldNames, indexNames, messages);
}
RefPtr<ISchemaVerifies> TSession::DataClassSchemaRebuild(IDataClass* dataClass, IStorage* storage,
                                                         const TStringArray& fieldNames,
                                                         const TStringArray& indexNames, TStringArray* messages) {
  return fOp->DataClassSchemaRebuild(dataClass, storage, fieldNames, indexNames, messages);
}
RefPtr<ISchemaVerifies> TSession::DataClassStorageVerify(IDataClass* dataClass, IStorage* storage) {
  return fOp->DataClassStorageVerify(dataClass, storage);
}
void TSession::DataClassDocumentSchema(IDataClass* dataClass, IStorage* storage) {
  fOp->DataClassDocumentSchema(dataClass, storage);
}
void TSession::DataClassAccessSchema(IDataClass* dataClass, IStorage* storage) {
  fOp->DataClassAccessSchema(dataClass, storage);
}

// --- Data classes and dependencies

RefPtr<IData> TSession::DataClassDependencysRead(IDataClass* dataClass, TDataClassTypes::DependencyRelation relation) {
  return fOp->DataClassDependencysRead(fOp->AcquireTransaction().get(), dataClass, relation);
}
void TSession::DataClassDependencyEdit(const std::string& label, const std::string& scriptName, IDataClass* dataClass,
                                       const std::string& fieldName, IDataClass* refDataClass,
                                       const std::string& refFieldName, TDataClassTypes::DependencyType type,
                                       TDataClassTypes::DependencyRelation relation, int32_t position) {
  fOp->DataClassDependencyEdit(fOp->AcquireTransaction().get(), label, scriptName, dataClass, fieldName,
                               refDataClass, refFieldName, type, relation, position);
}

void TSession::DataClassAdd(ITransaction* transaction, const std::string& dataClassID, IParameters* attributes,
                            TStream* definition, TStream* attributesLayout, TStream* script,
                            IFileTransfer* fileTransfer, ILogAttributes* changeLog) {
  fOp->DataClassAdd(GivenOrAcquired(transaction).get(), dataClassID, attributes, definition, attributesLayout, script,
                    fileTransfer, changeLog);
}
void TSession::DataClassEdit(ITransaction* transaction, const std::string& dataClassID,
                             const std::string& dataClassVersionID, IParameters* attributes, TStream* definition,
                             TStream* attributesLayout, TStream* script, IFileTransfer* fileTransfer,
                             bool unlockRecord, ILogAttributes* changeLog) {
  fOp->DataClassEdit(GivenOrAcquired(transaction).get(), dataClassID, dataClassVersionID, attributes, definition,
                     attributesLayout, script, fileTransfer, unlockRecord, changeLog);
}
void TSession::DataClassDelete(ITransaction* transaction, const std::string& dataClassID,
                               const std::string& dataClassName, ILogAttributes* changeLog) {
  fOp->DataClassDelete(GivenOrAcquired(transaction).get(), dataClassID, dataClassName, changeLog);
}
RefPtr<IClassMetadatas> TSession::DataClassGetMetadata(ITransaction* transaction, IDataClass* dataClass,
                                                       TDateTime modifiedAfter) {
  return fOp->DataClassGetMetadata(GivenOrAcquired(transaction).get(), dataClass, modifiedAfter);
}
void TSession::DataClassSetMetadata(ITransaction* transaction, IDataClass* dataClass, TClassDefinition* definition,
                                    const std::string& attributesLayout, const std::string& script) {
  fOp->DataClassSetMetadata(GivenOrAcquired(transaction).get(), dataClass,
                            definition ? definition->ToString() : std::string(), attributesLayout, script);
}
void TSession::DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, const std::string& script) {
  TMemoryStream scriptStream(script);
  fOp->DataClassSaveScript(transaction, dataClass, &scriptStream);
}

// --- Generators and searches

RefPtr<IData> TSession::GeneratorsRead() { return fOp->GeneratorsRead(); }
void TSession::GeneratorAdd(const std::string& id, const std::string& name, const std::string& code, int32_t start,
                            int32_t increment) {
  fOp->GeneratorAdd(id, name, code, start, increment);
}
void TSession::GeneratorEdit(const std::string& id, const std::string& name, const std::string& code, int32_t start,
                             int32_t increment, bool forceUpdate) {
  fOp->GeneratorEdit(id, name, code, start, increment, forceUpdate);
}
void TSession::GeneratorDelete(const std::string& id, const std::string& name) { fOp->GeneratorDelete(id, name); }
Variant TSession::GeneratorNextValue(const std::string& name) { return fOp->GeneratorNextValue(name); }
RefPtr<IData> TSession::SearchesRead(const std::string& granteeID) { return fOp->SearchesRead(granteeID); }
void TSession::SearchDelete(const std::string& searchID) { fOp->SearchDelete(searchID); }

// --- Grantees and rights

RefPtr<IData> TSession::GranteesRead() { return fOp->GranteesRead(); }
RefPtr<IData> TSession::GranteesRead(int16_t granteeType) { return fOp->GranteesRead(granteeType); }
TDataArray TSession::GranteeLogin(const std::string& system, const std::string& userName, const std::string& password,
                                  const std::string& computerName, const std::string& computerID,
                                  const std::string& applicationType) {
  return fOp->GranteeLogin(system, userName, password, computerName, computerID, applicationType);
}
void TSession::GranteeAdd(const std::string& id, const std::string& name, const std::string& label,
                          const std::string& distinguishedName, bool enabled, int16_t granteeType,
                          const std::string& description, const std::string& occupation, const std::string& title,
                          const std::string& email, int32_t lockingPeriod) {
  fOp->GranteeAdd(id, name, label, distinguishedName, enabled, granteeType, description, occupation, title, email,
                  lockingPeriod);
}
void TSession::GranteeEdit(const std::string& id, const std::string& name, const std::string& label,
                           const std::string& distinguishedName, bool enabled, int16_t granteeType,
                           const std::string& description, const std::string& occupation, const std::string& title,
                           const std::string& email, int32_t lockingPeriod) {
  fOp->GranteeEdit(id, name, label, distinguishedName, enabled, granteeType, description, occupation, title, email,
                   lockingPeriod);
}
void TSession::GranteeDelete(const std::string& id) { fOp->GranteeDelete(id); }
RefPtr<IData> TSession::GranteeMembersRead(IGrantee* grantee) {
  return fOp->GranteeMembersRead(grantee->GetID(), grantee->GetDistinguishedName());
}
RefPtr<IData> TSession::GranteeMemberOfRead(IGrantee* grantee) {
  return fOp->GranteeMemberOfRead(grantee->GetID(), grantee->GetDistinguishedName());
}
void TSession::GranteeRelationAdd(const std::string& granteeID, const std::string& parentGranteeID) {
  fOp->GranteeRelationAdd(granteeID, parentGranteeID);
}
void TSession::GranteeRelationDelete(const std::string& granteeID, const std::string& parentGranteeID) {
  fOp->GranteeRelationDelete(granteeID, parentGranteeID);
}
void TSession::GranteeChangePassword(const std::string& id, const std::string& password,
                                     const std::string& oldPassword) {
  fOp->GranteeChangePassword(id, CryptPassword(password), CryptPassword(oldPassword));
}
// The server enforces the administrator's right as well; the check here spares the request.
void TSession::GranteeResetPassword(const std::string& id, const std::string& password) {
  if (!LoggedAdministrator())
    throw EClientError("TSession", "ResetPassword", -1, esWarning, "Only administrators can resset user passwords!");
  fOp->GranteeResetPassword(id, CryptPassword(password));
}
void TSession::GranteeChangeLanguage(const std::string& id, const std::string& language) {
  fOp->GranteeChangeLanguage(id, language);
}
std::string TSession::RightsOnObjectRead(IDataClass* dataClass, const std::string& objectID) {
  return fOp->RightsOnObjectRead(dataClass, objectID);
}
void TSession::RightsOnObjectGrant(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID,
                                   const std::string& rights) {
  fOp->RightsOnObjectGrant(dataClass, objectID, granteeID, rights);
}
void TSession::RightsOnObjectRevoke(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID,
                                    const std::string& rights) {
  fOp->RightsOnObjectRevoke(dataClass, objectID, granteeID, rights);
}

// --- Sessions, the server, application runners, remarks and settings

std::string TSession::CheckForOpenedSessions() { return fOp->CheckForOpenedSessions(); }
void TSession::EndSession(int64_t sessionID) { fOp->EndSession(sessionID); }
void TSession::PostServerMessage(int64_t sessionID, const std::string& granteeName, const std::string& computer,
                                 const std::string& message, bool propagated) {
  fOp->PostServerMessage(sessionID, granteeName, computer, message, propagated);
}
void TSession::ServerRestart() { fOp->ServerRestart(); }
void TSession::SchedulerRecheck() { fOp->SchedulerRecheck(); }
void TSession::AppRun(const std::string& applicationID, const std::string& applicationName,
                      const std::string& arguments, const std::string& languages, bool wait, std::string* result,
                      std::string* meta) {
  fOp->AppRun(applicationID, applicationName, arguments, languages, wait, result, meta);
}
void TSession::ResetAppRunners() { fOp->ResetAppRunners(); }
RefPtr<IData> TSession::RemarksRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                    const std::string& recordID) {
  return fOp->RemarksRead(transaction, dataClass, storage, recordID);
}
void TSession::RemarkAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID,
                         TDateTime date, const std::string& remark) {
  fOp->RemarkAdd(transaction, dataClass, recordID, date, remark);
}
void TSession::RemarkDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID,
                            TDateTime date) {
  fOp->RemarkDelete(transaction, dataClass, recordID, date);
}
RefPtr<IData> TSession::SettingsRead() { return fOp->SettingsRead(); }
void TSession::SettingsUpdate(const std::string& name, const Variant& value) { fOp->SettingsUpdate(name, value); }
void TSession::SettingsDelete(const std::string& name) { fOp->SettingsDelete(name); }

// The server enforces the administrator's right as well; these spare the request.
RefPtr<IRecordLockInfos> TSession::GetLockedRecords() {
  return LoggedAdministrator() ? fOp->GetLockedRecords() : nullptr;
}
RefPtr<ILoggedUsers> TSession::GetLoggedUsers() { return LoggedAdministrator() ? fOp->GetLoggedUsers() : nullptr; }

}  // namespace velmoran
