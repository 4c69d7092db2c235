// TClientSession: grantees (users and groups), their relations and passwords, and rights on
// objects.
#include "communication/session_socket.h"

#include "common/model/data_interface.h"
#include "communication/request_catalogue.h"

namespace velmoran {

namespace {

using Op = TCatalogueOp;

// Grantee types travel as words.
Variant GranteeType(int16_t granteeType) { return Variant(static_cast<uint16_t>(granteeType)); }

// Shared by the two membership reads. They send the same pair of values, so the operation alone
// decides which direction of the relation is read. Like the other calls for grantees, it passes no
// transaction.
RefPtr<IData> ReadMembers(TSocketClientConnection& connection, Op op, const std::string& granteeID,
                          const std::string& distinguishedName) {
  TCatalogueCall call(connection, op);
  return call.Run({Variant(granteeID), Variant(distinguishedName)}).FirstData();
}

// The grantee comes first and its parent second. Both are strings, so swapping them compiles and
// would name the relation the wrong way round.
void PostRelation(TSocketClientConnection& connection, Op op, const std::string& granteeID,
                  const std::string& parentGranteeID) {
  TCatalogueCall(connection, op).Run({Variant(granteeID), Variant(parentGranteeID)});
}

// Shared by GranteeAdd and GranteeEdit, which send the same eleven values in the order of these
// parameters. Most are neighbouring strings, so an exchanged pair compiles without complaint; a
// new field has to be added here and in both callers.
void PostGrantee(TSocketClientConnection& connection, Op op, const std::string& id, const std::string& name,
                 const std::string& label, const std::string& distinguishedName, bool enabled, int16_t granteeType,
                 const std::string& description, const std::string& occupation, const std::string& title,
                 const std::string& email, int32_t lockingPeriod) {
  // The grantee type goes through GranteeType to travel as an unsigned word, while the locking
  // period stays a signed 32-bit integer.
  TCatalogueCall(connection, op)
      .Run({Variant(id), Variant(name), Variant(label), Variant(distinguishedName), Variant(enabled),
            GranteeType(granteeType), Variant(description), Variant(occupation), Variant(title), Variant(email),
            Variant(lockingPeriod)});
}

// Shared by grant and revoke. The operation selects the request and, through its catalogue row,
// also the name handed to RequiredName.
void PostRights(TSocketClientConnection& connection, Op op, IDataClass* dataClass, const std::string& objectID,
                const std::string& granteeID, const std::string& rights) {
  // The rights text is forwarded as it stands, with no parsing or check on this side. Object id,
  // grantee id and rights are all strings, so their order must be kept by hand.
  TCatalogueCall(connection, op)
      .Run({Variant(RequiredName(dataClass, CatalogueRow(op).operation)), Variant(objectID), Variant(granteeID),
            Variant(rights)});
}

}  // namespace

// Reading all types and reading one type are separate operations, so no special type value is
// needed to mean "every type".
RefPtr<IData> TClientSession::GranteesRead() {
  TCatalogueCall call(*fSocketConnection, Op::GranteesRead);
  // The empty braces are a request without values; Run is still needed to send it.
  return call.Run({}).FirstData();
}

RefPtr<IData> TClientSession::GranteesRead(int16_t granteeType) {
  TCatalogueCall call(*fSocketConnection, Op::GranteesReadOfType);
  // The signed type is converted to an unsigned word first, so values from 0 up pass unchanged and
  // -1 would travel as 65535.
  return call.Run({GranteeType(granteeType)}).FirstData();
}

void TClientSession::GranteeAdd(const std::string& id, const std::string& name, const std::string& label,
                                const std::string& distinguishedName, bool enabled, int16_t granteeType,
                                const std::string& description, const std::string& occupation,
                                const std::string& title, const std::string& email, int32_t lockingPeriod) {
  PostGrantee(*fSocketConnection, Op::GranteeAdd, id, name, label, distinguishedName, enabled, granteeType,
              description, occupation, title, email, lockingPeriod);
}

// An edit sends the complete set of fields, just as an add does. There is no way to mark one as
// unchanged, so the caller must supply the current value of the fields it does not mean to alter.
void TClientSession::GranteeEdit(const std::string& id, const std::string& name, const std::string& label,
                                 const std::string& distinguishedName, bool enabled, int16_t granteeType,
                                 const std::string& description, const std::string& occupation,
                                 const std::string& title, const std::string& email, int32_t lockingPeriod) {
  PostGrantee(*fSocketConnection, Op::GranteeEdit, id, name, label, distinguishedName, enabled, granteeType,
              description, occupation, title, email, lockingPeriod);
}

// The id is the sole value; no type or distinguished name goes along to narrow it down.
void TClientSession::GranteeDelete(const std::string& id) {
  TCatalogueCall(*fSocketConnection, Op::GranteeDelete).Run({Variant(id)});
}

// Reads downwards, from a grantee to its members; GranteeMemberOfRead asks the opposite question
// with the same arguments.
RefPtr<IData> TClientSession::GranteeMembersRead(const std::string& granteeID, const std::string& distinguishedName) {
  return ReadMembers(*fSocketConnection, Op::GranteeMembersRead, granteeID, distinguishedName);
}

// Both the id and the distinguished name are always sent, even if one of them is empty; no choice
// between them is made here.
RefPtr<IData> TClientSession::GranteeMemberOfRead(const std::string& granteeID,
                                                  const std::string& distinguishedName) {
  return ReadMembers(*fSocketConnection, Op::GranteeMemberOfRead, granteeID, distinguishedName);
}

void TClientSession::GranteeRelationAdd(const std::string& granteeID, const std::string& parentGranteeID) {
  PostRelation(*fSocketConnection, Op::GranteeRelationAdd, granteeID, parentGranteeID);
}

// A relation is identified by the same pair that created it in GranteeRelationAdd, in the same
// order, so no separate relation id is needed.
void TClientSession::GranteeRelationDelete(const std::string& granteeID, const std::string& parentGranteeID) {
  PostRelation(*fSocketConnection, Op::GranteeRelationDelete, granteeID, parentGranteeID);
}

// Passwords arrive encrypted by the client session and travel only over TLS.
void TClientSession::GranteeChangePassword(const std::string& id, const std::string& newPassword,
                                           const std::string& oldPassword) {
  // Send and Post are used in place of Run because the TLS requirement is an option of Post. The
  // new password precedes the old one, in the order of the parameters; both are strings, so a swap
  // would compile.
  TCatalogueCall(*fSocketConnection, Op::GranteeChangePassword)
      .Send({Variant(id), Variant(newPassword), Variant(oldPassword)})
      .Post({.requireTLS = true});
}

// Differs from GranteeChangePassword in that no old password is sent. It keeps the same TLS
// requirement, which would be lost if the chain were shortened to Run.
void TClientSession::GranteeResetPassword(const std::string& id, const std::string& password) {
  TCatalogueCall(*fSocketConnection, Op::GranteeResetPassword)
      .Send({Variant(id), Variant(password)})
      .Post({.requireTLS = true});
}

// Carries no password, so the plain Run is used instead of Send and Post.
void TClientSession::GranteeChangeLanguage(const std::string& id, const std::string& language) {
  TCatalogueCall(*fSocketConnection, Op::GranteeChangeLanguage).Run({Variant(id), Variant(language)});
}

// ---- Rights on objects ---------------------------------------------------------------------------

std::string TClientSession::RightsOnObjectRead(IDataClass* dataClass, const std::string& objectID) {
  // Just the class name and the object id are sent. Unlike the grant and revoke requests, this one
  // names no grantee.
  TCatalogueCall call(*fSocketConnection, Op::RightsOnObjectRead);
  return call.Run({Variant(RequiredName(dataClass, "RightsOnObjectRead")), Variant(objectID)})
      .Result("RIGHS")
      .AsString();
}

// Takes the same arguments as RightsOnObjectRevoke; the operation passed to PostRights is the one
// difference between the two.
void TClientSession::RightsOnObjectGrant(IDataClass* dataClass, const std::string& objectID,
                                         const std::string& granteeID, const std::string& rights) {
  PostRights(*fSocketConnection, Op::RightsOnObjectGrant, dataClass, objectID, granteeID, rights);
}

void TClientSession::RightsOnObjectRevoke(IDataClass* dataClass, const std::string& objectID,
                                          const std::string& granteeID, const std::string& rights) {
  PostRights(*fSocketConnection, Op::RightsOnObjectRevoke, dataClass, objectID, granteeID, rights);
}

}  // namespace velmoran
