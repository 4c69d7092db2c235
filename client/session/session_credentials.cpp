// What scripts may learn of the login's credentials.
#include "client/session/session.h"
#include "common/services/crypto.h"
#include "common/services/setting_defaults.h"
#include "platform/ascii_text.h"

namespace velmoran {

std::string TSession::ScriptPassword() const {
  if (!AsciiSameText(ReadBuiltInSetting(kScriptsSeePasswordSetting), "True")) return {};
  return fLoggedUserPassword;
}

std::string TSession::LoginToken() const {
  if (!IsLoggedIn()) return {};
  return EncodeLoginToken(fLoggedUserName, fLoggedUserPassword);
}

}  // namespace velmoran
