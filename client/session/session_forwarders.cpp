// The requests of records (TRecordSession), passed on to the communication session, and the
// requests the session adapts before they reach it (their own transaction, the
// administrator's check, the encrypted passwords, the texts of objects). Every other request
// is the communication session's own, reached through op().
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

// --- TRecordSession

RefPtr<ITransaction> TSession::AcquireTransaction() { return fOp->AcquireTransaction(); }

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

// --- Storages and data classes

RefPtr<IData> TSession::StoragesRead(IDataClass* dataClass) {
  return fOp->StoragesRead(dataClass ? dataClass->GetID() : std::string());
}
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
void TSession::DataClassSetMetadata(ITransaction* transaction, IDataClass* dataClass, TClassDefinition* definition,
                                    const std::string& attributesLayout, const std::string& script) {
  fOp->DataClassSetMetadata(GivenOrAcquired(transaction).get(), dataClass,
                            definition ? definition->ToString() : std::string(), attributesLayout, script);
}
void TSession::DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, const std::string& script) {
  TMemoryStream scriptStream(script);
  fOp->DataClassSaveScript(transaction, dataClass, &scriptStream);
}

// --- Grantees

RefPtr<IData> TSession::GranteeMembersRead(IGrantee* grantee) {
  return fOp->GranteeMembersRead(grantee->GetID(), grantee->GetDistinguishedName());
}
RefPtr<IData> TSession::GranteeMemberOfRead(IGrantee* grantee) {
  return fOp->GranteeMemberOfRead(grantee->GetID(), grantee->GetDistinguishedName());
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

// --- What only an administrator may see. The server enforces the right as well; these
// spare the request.

RefPtr<IRecordLockInfos> TSession::GetLockedRecords() {
  return LoggedAdministrator() ? fOp->GetLockedRecords() : nullptr;
}
RefPtr<ILoggedUsers> TSession::GetLoggedUsers() { return LoggedAdministrator() ? fOp->GetLoggedUsers() : nullptr; }

}  // namespace velmoran
