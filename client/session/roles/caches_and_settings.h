// TSessionCachesAndSettings: what the session keeps for its users besides its lists: the
// class of applications, the data classes when built, the session's and the program's
// settings, the fonts the host offers, the scope transaction, and the system lists made once
// per login (generators, translations). TSession implements it (session_caches.cpp,
// session_system_lists.cpp, session_scope_transaction.cpp); a caller that holds a TSession
// reaches it through CachesAndSettingsOf, a script class through
// ScriptRole<TSessionCachesAndSettings>; the session's other roles it hands out (TSessionRoles).
//
// Threads: any, each cache under its own lock, unless said otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/session/roles/session_roles.h"
#include "common/base/smart_pointer.h"
#include "common/base/v8_object.h"

namespace velmoran {

class IDataClass;
class ILoggedUsers;
class IRecordLockInfos;
class TDataClassStorages;
class ISettingsStorage;
class ITransaction;
class TDataClasses;
class TLocalizations;
class TSession;
class TSystemGenerators;

class TSessionCachesAndSettings : public virtual TSessionBase, public virtual TSessionRoles {
public:
  // The class "SYS$APP" of the data classes; looked up again while not found.
  virtual RefPtr<IDataClass> GetAppDataClass() = 0;
  // The position of "SYS$APP" in the logged user's list of data classes, taken when the
  // session makes its context; -1 before, or while the user sees no such class.
  virtual int32_t AppDataClassPosition() const noexcept = 0;
  // The list of all data classes when it is built already, else null (never builds it).
  virtual TDataClasses* BuiltDataClasses() = 0;
  // The session's own settings, kept in memory until logout.
  virtual RefPtr<ISettingsStorage> SessionSettings() = 0;
  // The program's settings (common/services/settings.h); nothing is cached.
  virtual ISettingsStorage& LocalSettings() = 0;
  // The font family names the host offers: those fontconfig knows until a host sets others.
  virtual const std::vector<std::string>& AvailableFonts() = 0;
  virtual void SetAvailableFonts(std::vector<std::string> names) = 0;

  // The one transaction of this session that the script class TransactionScope starts,
  // commits and rolls back, and that the script work of the session joins while it is set;
  // null until the first scope. Pool threads read it.
  virtual RefPtr<ITransaction> ScopeTransaction() const = 0;
  // The scope transaction, acquired from the communication session first when there is none.
  virtual RefPtr<ITransaction> AcquireScopeTransaction() = 0;

  // The server's sequence generators, read once; null while nobody is logged in.
  virtual RefPtr<TSystemGenerators> GetSystemGenerators() = 0;
  // Makes the generator script ("$generators.js") from the generator list and evaluates it
  // in the context; a failure is reported as a warning and changes nothing else.
  virtual void JSEvaluateGenerators() = 0;
  // The translations of the session's language, read once; null while the session has no
  // language.
  virtual RefPtr<TLocalizations> GetLocalizations() = 0;
  // Whether texts without a translation are reported.
  virtual bool EnableLocalizationLogging() const noexcept = 0;

  // The storages of the system (session_storages.cpp).
  virtual RefPtr<TDataClassStorages> GetStorages() = 0;
  // Only for an administrator; null otherwise, without asking the server (which enforces the
  // right as well); caches_and_settings.cpp.
  // Non-virtual adapting forwarders: they add the administrator check to op()'s requests of the same name.
  RefPtr<IRecordLockInfos> GetLockedRecords();
  RefPtr<ILoggedUsers> GetLoggedUsers();

protected:
  TSessionCachesAndSettings() = default;
};

// The session's caches and settings.
TSessionCachesAndSettings& CachesAndSettingsOf(TSession& session) noexcept;

}  // namespace velmoran
