// TClientSession: grantees (users and groups), their relations and passwords, and rights on
// objects.
#include "communication/session_socket.h"

namespace velmoran {

RefPtr<IData> TClientSession::GranteesRead() { NotSupported("GranteesRead"); }
RefPtr<IData> TClientSession::GranteesRead(int16_t) { NotSupported("GranteesRead"); }
void TClientSession::GranteeAdd(const std::string&, const std::string&, const std::string&, const std::string&, bool, int16_t, const std::string&, const std::string&, const std::string&, const std::string&, int32_t) { NotSupported("GranteeAdd"); }
void TClientSession::GranteeEdit(const std::string&, const std::string&, const std::string&, const std::string&, bool, int16_t, const std::string&, const std::string&, const std::string&, const std::string&, int32_t) { NotSupported("GranteeEdit"); }
void TClientSession::GranteeDelete(const std::string&) { NotSupported("GranteeDelete"); }
RefPtr<IData> TClientSession::GranteeMembersRead(const std::string&, const std::string&) { NotSupported("GranteeMembersRead"); }
RefPtr<IData> TClientSession::GranteeMemberOfRead(const std::string&, const std::string&) { NotSupported("GranteeMemberOfRead"); }
void TClientSession::GranteeRelationAdd(const std::string&, const std::string&) { NotSupported("GranteeRelationAdd"); }
void TClientSession::GranteeRelationDelete(const std::string&, const std::string&) { NotSupported("GranteeRelationDelete"); }
void TClientSession::GranteeChangePassword(const std::string&, const std::string&, const std::string&) { NotSupported("GranteeChangePassword"); }
void TClientSession::GranteeResetPassword(const std::string&, const std::string&) { NotSupported("GranteeResetPassword"); }
void TClientSession::GranteeChangeLanguage(const std::string&, const std::string&) { NotSupported("GranteeChangeLanguage"); }
std::string TClientSession::RightsOnObjectRead(IDataClass*, const std::string&) { NotSupported("RightsOnObjectRead"); }
void TClientSession::RightsOnObjectGrant(IDataClass*, const std::string&, const std::string&, const std::string&) { NotSupported("RightsOnObjectGrant"); }
void TClientSession::RightsOnObjectRevoke(IDataClass*, const std::string&, const std::string&, const std::string&) { NotSupported("RightsOnObjectRevoke"); }

}  // namespace velmoran
