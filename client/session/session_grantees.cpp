// The grantee requests of records, passed on to the communication session as they are.
#include "client/records/grantees/grantees.h"
#include "client/session/session.h"

namespace velmoran {

RefPtr<IData> TSession::GranteesRead(int16_t granteeType) {
  return granteeType == 0 ? fOp->GranteesRead() : fOp->GranteesRead(granteeType);
}
void TSession::GranteeAdd(const TGranteeValues& v) {
  fOp->GranteeAdd(v.id, v.name, v.label, v.distinguishedName, v.enabled, v.granteeType, v.description, v.occupation,
                  v.title, v.email, v.lockingPeriod);
}
void TSession::GranteeEdit(const TGranteeValues& v) {
  fOp->GranteeEdit(v.id, v.name, v.label, v.distinguishedName, v.enabled, v.granteeType, v.description, v.occupation,
                   v.title, v.email, v.lockingPeriod);
}
void TSession::GranteeDelete(const std::string& id) { fOp->GranteeDelete(id); }
RefPtr<IData> TSession::GranteeMembersRead(const std::string& id, const std::string& distinguishedName) {
  return fOp->GranteeMembersRead(id, distinguishedName);
}
RefPtr<IData> TSession::GranteeMemberOfRead(const std::string& id, const std::string& distinguishedName) {
  return fOp->GranteeMemberOfRead(id, distinguishedName);
}
void TSession::GranteeRelationAdd(const std::string& memberID, const std::string& groupID) {
  fOp->GranteeRelationAdd(memberID, groupID);
}
void TSession::GranteeRelationDelete(const std::string& memberID, const std::string& groupID) {
  fOp->GranteeRelationDelete(memberID, groupID);
}
void TSession::GranteeChangeLanguage(const std::string& id, const std::string& language) {
  fOp->GranteeChangeLanguage(id, language);
}

TGrantees* TSession::GranteeList(int16_t granteeType) {
  RefPtr<TGrantees> list;
  if (granteeType == 1) list = List<TUsers>();
  if (granteeType == 2) list = List<TGroups>();
  if (list) list->Open();
  return list.get();  // kept by the session
}
void TSession::RightsOnObjectGrant(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID,
                                   const std::string& acl) {
  fOp->RightsOnObjectGrant(dataClass, objectID, granteeID, acl);
}
void TSession::RightsOnObjectRevoke(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID,
                                    const std::string& acl) {
  fOp->RightsOnObjectRevoke(dataClass, objectID, granteeID, acl);
}

}  // namespace velmoran
