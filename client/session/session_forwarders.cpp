// The requests the session adapts before they reach the communication session (their own
// transaction, the administrator's check, the encrypted passwords, the texts of objects, the
// data class or grantee given as an object). Every other request is the communication
// session's own, reached through op() by records and the session's users alike.
#include "client/session/session.h"

#include "common/base/base_error.h"
#include "common/model/class_definition.h"
#include "common/model/data_interface.h"
#include "common/services/crypto.h"
#include "platform/stream.h"

namespace velmoran {

// A given transaction is returned as it is, so the request joins the caller's work; for null a new
// one is acquired from the communication session. Callers write GivenOrAcquired(...).get() inside
// the request's argument list: the temporary RefPtr lives until that whole statement ends, which
// keeps an acquired transaction alive for the length of the request. Storing the raw pointer in a
// variable first would lose that hold.
RefPtr<ITransaction> TSession::GivenOrAcquired(ITransaction* transaction) {
  return transaction ? RefPtr<ITransaction>(transaction) : fOp->AcquireTransaction();
}

// --- Data classes

namespace {

// The class texts as the streams the communication session sends: the definition's text form
// (none for a null definition), the layout and the script as UTF-8 text.
struct TClassStreams {
  // The streams are members because the requests take their addresses: the object has to outlive
  // the call that uses them.
  TMemoryStream definition, layout, script;
  bool hasDefinition;
  TClassStreams(TClassDefinition* def, const std::string& attributesLayout, const std::string& scriptText)
      : definition(def ? def->ToString() : std::string()),
        layout(attributesLayout),
        script(scriptText),
        hasDefinition(def != nullptr) {}
  // Null stands for "no definition given", which differs from a definition whose text happens to
  // be empty. Layout and script have no such case: their streams are passed even when the texts
  // are empty.
  TStream* Definition() { return hasDefinition ? &definition : nullptr; }
};

}  // namespace

void TSession::DataClassAdd(ITransaction* transaction, const std::string& dataClassID, IParameters* attributes,
                            TClassDefinition* definition, const std::string& attributesLayout,
                            const std::string& script, IFileTransfer* fileTransfer, ILogAttributes* changeLog) {
  // A named local, not a temporary per argument, so that all three stream addresses stay valid
  // until the request returns.
  TClassStreams streams(definition, attributesLayout, script);
  fOp->DataClassAdd(GivenOrAcquired(transaction).get(), dataClassID, attributes, streams.Definition(), &streams.layout,
                    &streams.script, fileTransfer, changeLog);
}
void TSession::DataClassEdit(ITransaction* transaction, const std::string& dataClassID,
                             const std::string& dataClassVersionID, IParameters* attributes,
                             TClassDefinition* definition, const std::string& attributesLayout,
                             const std::string& script, IFileTransfer* fileTransfer, bool unlockRecord,
                             ILogAttributes* changeLog) {
  TClassStreams streams(definition, attributesLayout, script);
  // The version ID and unlockRecord go through unchanged; only the texts and a null transaction
  // are adapted, as in DataClassAdd.
  fOp->DataClassEdit(GivenOrAcquired(transaction).get(), dataClassID, dataClassVersionID, attributes,
                     streams.Definition(), &streams.layout, &streams.script, fileTransfer, unlockRecord, changeLog);
}
void TSession::DataClassDelete(ITransaction* transaction, IDataClass* dataClass, ILogAttributes* changeLog) {
  // The request wants the ID and the name, both read from the object here, so dataClass must not
  // be null.
  fOp->DataClassDelete(GivenOrAcquired(transaction).get(), dataClass->GetID(), dataClass->GetName(), changeLog);
}

// --- Storages and data classes

RefPtr<IData> TSession::StoragesRead(IDataClass* dataClass) {
  // A null class is allowed here and is sent as an empty ID.
  return fOp->StoragesRead(dataClass ? dataClass->GetID() : std::string());
}
RefPtr<IData> TSession::DataClassDependencysRead(IDataClass* dataClass, TDataClassTypes::DependencyRelation relation) {
  // The caller cannot supply a transaction: each call acquires its own, held by the temporary
  // until the request returns.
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
  // The definition travels as a string here, not as a stream, so a null definition and one with
  // empty text arrive alike, unlike in DataClassAdd and DataClassEdit.
  fOp->DataClassSetMetadata(GivenOrAcquired(transaction).get(), dataClass,
                            definition ? definition->ToString() : std::string(), attributesLayout, script);
}
void TSession::DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, const std::string& script) {
  TMemoryStream scriptStream(script);
  // The transaction is handed on as given, null included; none is acquired here.
  fOp->DataClassSaveScript(transaction, dataClass, &scriptStream);
}

// --- Grantees

RefPtr<IData> TSession::GranteeMembersRead(IGrantee* grantee) {
  // Both the ID and the distinguished name come from the grantee, which must not be null.
  return fOp->GranteeMembersRead(grantee->GetID(), grantee->GetDistinguishedName());
}
RefPtr<IData> TSession::GranteeMemberOfRead(IGrantee* grantee) {
  return fOp->GranteeMemberOfRead(grantee->GetID(), grantee->GetDistinguishedName());
}
void TSession::GranteeChangePassword(const std::string& id, const std::string& password,
                                     const std::string& oldPassword) {
  // Both passwords are encrypted here, so callers pass them as plain text; one encrypted
  // beforehand would be encrypted twice.
  fOp->GranteeChangePassword(id, CryptPassword(password), CryptPassword(oldPassword));
}
void TSession::GranteeChangePassword(IGrantee* grantee, const std::string& password, const std::string& oldPassword) {
  // Leaves the encryption to the overload by ID, so the passwords are still plain text at this
  // point.
  GranteeChangePassword(grantee->GetID(), password, oldPassword);
}
// The server enforces the administrator's right as well; the check here spares the request.
void TSession::GranteeResetPassword(const std::string& id, const std::string& password) {
  // Raises before the password is encrypted or anything is sent.
  if (!LoggedAdministrator())
    throw EClientError("TSession", "ResetPassword", -1, esWarning, "Only administrators can resset user passwords!");
  fOp->GranteeResetPassword(id, CryptPassword(password));
}
void TSession::GranteeResetPassword(IGrantee* grantee, const std::string& password) {
  // Going through the overload by ID applies the administrator's check to this form as well.
  GranteeResetPassword(grantee->GetID(), password);
}

}  // namespace velmoran
