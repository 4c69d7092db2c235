// Login, logout and the cache folders of a login.
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/grantees/grantees.h"
#include "client/session/session.h"
#include "client/session/session_cache_root.h"
#include "client/session/lists/user.h"
#include "common/model/named_properties.h"
#include "common/services/cache.h"
#include "common/services/crypto.h"
#include "common/services/environment.h"
#include "platform/exception.h"
#include "platform/known_folders.h"

namespace velmoran {

bool TSession::Login(const std::string& system, const std::string& userName, const std::string& password,
                     const std::string& applicationType, bool developerMode) {
  // A closed second session (common/base/session_hold.h) stays closed.
  if (IsSessionClosed(this)) SessionClosedError();
  Logout();
  fLoggedSystem = system;
  fLoggedUserName = userName;
  fLoggedUserPassword = password;
  TOrvEnvironment& env = fServices.Env();
  const TDataArray rows = fOp->GranteeLogin(system, userName, CryptPassword(password), env.Computer(),
                                            env.GetComputerUID(), applicationType);
  if (rows.empty() || !rows[0] || rows[0]->GetRecordsCount() == 0) return false;
  // From here the server holds a session for the user: a failure logs out of it (the
  // logout sends "/logout" once, also before the user is loaded) and raises again.
  try {
    fServerInfo = fOp->ServerInfo();
    CheckServerSupport();
    IData* memberOf = rows.size() > 1 ? rows[1].get() : nullptr;
    fIsDeveloperMode = developerMode && DataHasText(memberOf, "ID", kDevelopersGroupID);
    fEnableLocalizationLogging = fEnableLocalizationLogging && fIsDeveloperMode;
    SetUpCacheFolders(userName, applicationType);
    fLoggedUser = TUser::Create(this);
    fLoggedUser->Load(rows[0].get(), 0, memberOf);
    fLoggedGrantee = RefPtr<IGrantee>(fLoggedUser.get());
    fLoggedUser->MakeStrong();
    fLanguage = fIsDeveloperMode ? std::string(kDeveloperLanguage) : fLoggedUser->Language();
    if (fLanguage.empty())
      fLanguage = env.ApplicationLanguage();
    else
      env.SetApplicationLanguage(fLanguage);
    ForceFolder(env.ClassRootDir(), 0700);
    ForceFolder(env.AppsRootDir(), 0700);
  } catch (...) {
    const bool userLoaded = fLoggedUser != nullptr;
    Logout();
    if (!userLoaded) Quietly("the logout after a failed login", [this] { fOp->GranteeLogOut(); });
    throw;
  }
  return true;
}

void TSession::SetUpCacheFolders(const std::string& userName, const std::string& applicationType) {
  TOrvEnvironment& env = fServices.Env();
  // Without a place for the cache nothing can run: the reason is the set-up's own (a full
  // disk, a folder that is not the user's), not a path that "leaves" an empty folder.
  if (env.CacheRootDirDefault().empty())
    throw Exception("The cache folder cannot be made: " +
                    (env.SetUpFailure().empty() ? std::string("the documents folder is unknown") : env.SetUpFailure()));
  // The cache root is process-wide: only the program's own session moves it.
  if (!fIsClone)
    env.SetCacheRootDir(
        SessionCacheRoot(env.CacheRootDirDefault(), SystemName(), userName, applicationType, fIsDeveloperMode));
  Cache().Exclude(env.AppsRootDir());
}

void TSession::Logout() noexcept {
  const bool loggedIn = fLoggedUser != nullptr;
  if (loggedIn) fLoggedUser->MakeWeak();
  // The kept lists of users, groups and grantees were made strong with their records.
  if (RefPtr<TUsers> users = fLists.Peek<TUsers>()) users->JSMakeWeak(true);
  if (RefPtr<TGroups> groups = fLists.Peek<TGroups>()) groups->JSMakeWeak(true);
  if (RefPtr<TGrantees> grantees = fLists.Peek<TGrantees>()) grantees->JSMakeWeak(true);
  ReleaseExtensions();
  // A clone shares the engine and context of its origin and owns neither: its logout (also
  // the one that begins each of its logins) leaves them standing, so that the origin's
  // scripts keep their globals and the logged-in clone can still show objects to scripts.
  if (!fIsClone) Quietly("releasing the script engine", [this] { JSEngineDestroy(); });
  Quietly("releasing the caches", [this] { ReleaseCaches(); });
  if (loggedIn) Quietly("the server logout", [this] { fOp->GranteeLogOut(); });
  fServerInfo = nullptr;
}

void TSession::ReleaseCaches() {
  fAppDataClass.Take();
  fLoggedGrantee = nullptr;
  // The ACL evaluation of the user's grantee class holds the user: dropped first, so that
  // the user and its class go.
  if (fLoggedUser)
    if (TDataClass* granteeClass = fLoggedUser->DataClass()) granteeClass->ResetSecurity();
  // The user's list of classes holds the classes saved meanwhile, whose rights hold the user.
  if (fLoggedUser) fLoggedUser->ReleaseDataClasses();
  fLoggedUser = nullptr;
  // The default-value records that lookup definitions cache hold their classes: dropped
  // first, so that the classes and their records go with the lists.
  if (RefPtr<TDataClasses> classes = fLists.Peek<TDataClasses>())
    for (int32_t k = 0; k < classes->Count(); ++k) classes->Get(k)->ReleaseLookupDefaults();
  fLists.ReleaseAll();
  // Each record holds its own class, so the class of classes goes after the lists; the next
  // use builds it again.
  fChickenEggDataClass.Take();
}

void TSession::ReleaseExtensions() noexcept {
  // Taken out first: an extension that asks the session for another while it goes finds
  // a new one, released at the next logout.
  auto extensions = std::move(fExtensions);
  fExtensions.clear();
  while (!extensions.empty()) extensions.pop_back();
}

void TSession::ReLogin() {
  // The application type is the communication session's until it logs out.
  const std::string applicationType = GetApplicationType();
  const std::string system = fLoggedSystem, userName = fLoggedUserName, password = fLoggedUserPassword;
  Login(system, userName, password, applicationType, fIsDeveloperMode);
}

}  // namespace velmoran
