// The login token of the login's credentials.
#include "client/session/session.h"
#include "common/services/crypto.h"

namespace velmoran {

std::string TSession::LoginToken() const {
  if (!IsLoggedIn()) return {};
  return EncodeLoginToken(fLoggedUserName, fLoggedUserPassword);
}

}  // namespace velmoran
