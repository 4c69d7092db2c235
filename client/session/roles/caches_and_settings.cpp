#include "client/session/roles/caches_and_settings.h"

#include "client/session/roles/login_state.h"
#include "common/contracts/session_contract.h"
#include "common/model/record_lock_info.h"
#include "common/model/user_statistics.h"

namespace velmoran {

// The server enforces the administrator's right as well; the check here spares the request.
RefPtr<IRecordLockInfos> TSessionCachesAndSettings::GetLockedRecords() {
  TSessionLoginState& login = LoginState();
  return login.AdministrationUser() ? login.op()->GetLockedRecords() : nullptr;
}

RefPtr<ILoggedUsers> TSessionCachesAndSettings::GetLoggedUsers() {
  TSessionLoginState& login = LoginState();
  return login.AdministrationUser() ? login.op()->GetLoggedUsers() : nullptr;
}

}  // namespace velmoran
