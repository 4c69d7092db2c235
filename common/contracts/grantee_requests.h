// IGranteeRequests: the session's requests of grantees and the login (a group of ISession,
// common/contracts/session_contract.h).
//
// Every request follows the conventions of the session contract: an argument named
// transaction may be null (no transaction); messages arguments are optional; a request
// without a result raises the server's structured error on failure; rows are an empty set
// when the server sends none. Threads: any (the session serialises each request).
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"
#include "common/base/smart_pointer.h"
#include "common/contracts/data_array.h"
#include "common/contracts/interfaces_ahead.h"

namespace velmoran {

class IGranteeRequests : public virtual IBaseInterface {
public:
  virtual RefPtr<IData> GranteesRead() = 0;
  virtual RefPtr<IData> GranteesRead(int16_t granteeType) = 0;
  virtual void GranteeAdd(const std::string& id, const std::string& name, const std::string& label,
                          const std::string& distinguishedName, bool enabled, int16_t granteeType,
                          const std::string& description, const std::string& occupation, const std::string& title,
                          const std::string& email, int32_t lockingPeriod) = 0;
  virtual void GranteeEdit(const std::string& id, const std::string& name, const std::string& label,
                           const std::string& distinguishedName, bool enabled, int16_t granteeType,
                           const std::string& description, const std::string& occupation, const std::string& title,
                           const std::string& email, int32_t lockingPeriod) = 0;
  virtual void GranteeDelete(const std::string& id) = 0;
  virtual RefPtr<IData> GranteeMembersRead(const std::string& granteeID, const std::string& distinguishedName) = 0;
  virtual RefPtr<IData> GranteeMemberOfRead(const std::string& granteeID, const std::string& distinguishedName) = 0;
  virtual void GranteeRelationAdd(const std::string& granteeID, const std::string& parentGranteeID) = 0;
  virtual void GranteeRelationDelete(const std::string& granteeID, const std::string& parentGranteeID) = 0;
  // Empty when the server refused; otherwise the rows of the logged user, the first row
  // being the user. The password is already encrypted by the caller. Without an open
  // connection, the call opens one to the given system first.
  virtual TDataArray GranteeLogin(const std::string& system, const std::string& userName, const std::string& password,
                                  const std::string& computerName, const std::string& computerID,
                                  const std::string& applicationType) = 0;
  virtual void GranteeLogOut() = 0;
  virtual void GranteeChangePassword(const std::string& id, const std::string& newPassword,
                                     const std::string& oldPassword) = 0;
  virtual void GranteeResetPassword(const std::string& id, const std::string& password) = 0;
  virtual void GranteeChangeLanguage(const std::string& id, const std::string& language) = 0;
  // The server's account of the sessions still open; empty when it sends none.
  virtual std::string CheckForOpenedSessions() = 0;
  virtual void EndSession(int64_t sessionID) = 0;
};

}  // namespace velmoran
