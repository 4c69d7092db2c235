// TSession: the session of the logged-in user on the client side. Every client-side object
// (records, lists, applications, script objects) receives it; it stands between them and
// the communication session (ISession). A request that the session does not adapt goes to
// the communication session as it is, through op(): session.op()->SettingsRead().
//
// Callers see the session through its roles, each an interface in a small header of its own
// that the session implements: the record gateway (TRecordSession,
// client/records/contracts/record_session.h), the script host (TSessionScriptHost), the login
// (TSessionLoginState), the caches and settings (TSessionCachesAndSettings) and the typed lists
// (TSessionTypedLists), all in client/session/roles/. The roles do not stand on one another:
// each hands out the others (TSessionRoles), and a script class asks its context for the one it
// uses (ScriptRole<Role>, client/script_api/chain/script_role.h). A caller includes the role it
// needs; this header is for the session's own sources and for those that make, clone or log in
// whole sessions.
//
// Where the operations live:
//   session.cpp             construction, destruction, clone, server information and the
//                           version checks
//   session_login.cpp       login, logout, re-login and the cache folders of a login
//   session_forwarders.cpp  the requests the session adapts (the others are op()'s own)
//   session_caches.cpp      the lazily built caches and the lists of the session
//   session_engine.cpp      the script engine and context, the script class of a native
//                           object and the error reports
//   session_startup.cpp     the start-up scripts of a new context and its clean-up script
//                           (texts in session_startup_scripts.cpp)
//   session_scope_transaction.cpp  the transaction of the script transaction scopes
//
// Life cycle: constructed (not logged in) -> Login true -> logged in -> Logout (also at
// Login, ReLogin and destruction) -> not logged in. A clone shares the script engine of its
// origin and has its own communication session; it is not logged in when made.
//
// Secrets: the password of the last login is kept (in clear) only to log in again
// (ReLogin); nothing hands it out and nothing logs it. The communication session receives
// it encrypted.
//
// Threads: construction, login, logout, destruction and everything about the script engine
// and context run on the thread that owns the session (the main thread for the program's
// session). Requests run on the calling thread (records on pool threads use them); the
// communication session serialises them. Each cache and each list has its own lock
// (client/session/session_cache.h, session_lists.h). OnServerMessage runs on the thread
// that delivers server messages and only calls the handler, which queues.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "client/records/contracts/record_session.h"
#include "client/records/contracts/storage_session.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/script_host_objects.h"
#include "client/session/roles/typed_lists.h"
#include "client/session/session_cache.h"
#include "client/session/session_cache_root.h"
#include "client/session/session_services.h"
#include "client/session/session_version.h"
#include "common/base/smart_pointer.h"
#include "common/contracts/session_contract.h"
#include "common/model/icon_interface.h"
#include "platform/mutex.h"

namespace velmoran {

class Tv8Context;
class Tv8Debugger;
class Tv8StackFrames;
class TClassTemplate;
class TClassDefinition;

// Receives the server messages of the session.
using TServerMessageEvent = std::function<void(IServerMessage* message)>;

// The language of a session in developer mode.
inline constexpr const char* kDeveloperLanguage = "en-US";
// The system name when the server information names none.
inline constexpr const char* kDefaultSystemName = "Velmoran";

class TSession;

class TSystemGenerators;
class TLocalizations;

class TSession : public TRecordSession,
                 public TSessionScriptHost,
                 public TSessionLoginState,
                 public TSessionCachesAndSettings,
                 public TSessionTypedLists,
                 public virtual IOnServerMessage,
                 public IStorageSession {
  friend struct TSessionList<TLocalizations>;  // may choose the session's language

public:
  // Keeps the creator and takes one communication session from it.
  TSession(TSessionCreator sessionCreator, TErrorCallback errorCallback, TSessionServices services = {});
  // Works with the given communication session (subscribes to its server messages).
  TSession(RefPtr<ISession> op, TErrorCallback errorCallback, TSessionServices services = {});
  // Logs out, unsubscribes and, unless a clone, clears the process-wide file cache.
  ~TSession() override;
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  // A new session on a new communication session of the creator, sharing this session's
  // client, script engine and context (neither owned: the clone must go before its origin
  // tears them down) and developer mode; not logged in. A clone of a clone keeps the
  // creator of the origin. Raises EClientError when the session has no creator.
  std::unique_ptr<TSession> Clone();

  // --- Login (session_login.cpp)
  // Logs out, logs in and loads the user; false when the server answered without the
  // user's row. A failure after the server accepted the login (the server information, a
  // server version that does not fit, loading the user, the cache folders) logs out of the
  // server ("/logout") and raises again.
  bool Login(const std::string& system, const std::string& userName, const std::string& password,
             const std::string& applicationType, bool developerMode);
  // Releases the caches and the script engine (a clone leaves the engine and context it
  // shares alone) and logs out of the server; never raises.
  void Logout() noexcept;
  // Logs out and in again with the kept system, user and password.
  void ReLogin();
  std::string LoginHost() const override { return fLoggedSystem; }
  // The password the session logged in with, as given.
  std::string LoginPassword() const override { return fLoggedUserPassword; }
  // A login token of the logged user's name and the password of the login; "" while nobody
  // is logged in.
  std::string LoginToken() const override;
  TUser* LoggedUser() const noexcept override { return fLoggedUser.get(); }
  // The logged user when an administrator, else null.
  TUser* AdministrationUser() const noexcept override;
  bool IsLoggedIn() const noexcept override { return fLoggedUser != nullptr; }
  bool IsDeveloperMode() override { return fIsDeveloperMode; }
  const std::string& Language() const noexcept override { return fLanguage; }
  bool EnableLocalizationLogging() const noexcept override { return fEnableLocalizationLogging; }
  void SetEnableLocalizationLogging(bool value) noexcept;
  // The application type that the communication session reports for its grantee.
  std::string GetApplicationType();
  bool IsSecureConnection();

  // --- Version checks (session.cpp)
  void CheckServerSupport();
  bool CheckServerSupportSilent();
  bool CheckServerVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check);
  static bool CheckVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check);

  // --- Server information (session.cpp); each reads the server information of the login.
  RefPtr<INamedProperties> ServerInfo() const override;
  bool ServerHasCommand() override;
  std::string ServerHost();
  std::string ServerInfoVersion();
  std::string SystemId() override;
  // "systemName", or "Velmoran" when absent or empty.
  std::string SystemName() override;
  std::string SystemVersion() override;
  // The system the communication session is connected to.
  std::string GetSystem() { return fOp->System(); }

  // --- The roles (TSessionRoles): the session plays each of them.
  TRecordSession& RecordGateway() noexcept override { return *this; }
  TSessionScriptHost& ScriptHost() noexcept override { return *this; }
  TSessionLoginState& LoginState() noexcept override { return *this; }
  TSessionCachesAndSettings& CachesAndSettings() noexcept override { return *this; }
  TSessionTypedLists& TypedLists() noexcept override { return *this; }

  // --- Other values
  // The communication session: every request that the session does not adapt is its own
  // (the reason for this one accessor: client/session/roles/login_state.h).
  ISession* op() const noexcept override { return fOp.get(); }
  const TErrorCallback& ErrorCallback() const noexcept { return fErrorCallback; }
  // What the session was made with (client/session/session_services.h); the part of its
  // records is theirs (RecordOptions), not kept here.
  const TSessionServices& Services() const noexcept { return fServices; }
  TObject* Client() const noexcept { return fClient; }
  void SetClient(TObject* client) noexcept { fClient = client; }  // not owned
  void SetOnServerMessage(TServerMessageEvent handler) { fOnServerMessage = std::move(handler); }
  void OnServerMessage(ISession* session, IServerMessage* message) override;

  // --- The scope transaction (session_scope_transaction.cpp): the one transaction of this
  // session that the script class TransactionScope starts, commits and rolls back, and that
  // the script work of the session joins while it is set. Made by the first scope and kept
  // for the session's lifetime; pool threads read it (asynchronous script members).
  // The scope transaction; null until the first scope.
  RefPtr<ITransaction> ScopeTransaction() const override;
  // The scope transaction, acquired from the communication session first when there is none.
  RefPtr<ITransaction> AcquireScopeTransaction() override;

  // --- Caches and lists (session_caches.cpp). Made on first use; the lists are released
  // at logout.
  // The class of classes, built from its definition file on first use and kept until the
  // logout, which releases it after the lists.
  TDataClass* GetChickenEggDataClass() override;
  // All data classes: List<TDataClasses>(). Null while nobody is logged in.
  TDataClasses* GetDataClasses() override;
  // The list of all data classes when it is built already, else null (never builds it).
  TDataClasses* BuiltDataClasses() override;
  // The classes the logged user may read (TGrantee::GetDataClasses of the logged user), read
  // on first use; null while nobody is logged in (session_record_classes.cpp).
  TDataClasses* GetUserDataClasses() override;
  TDataClasses* BuiltUserDataClasses() override;
  // The session's settings (List<TSessionSettings>()), as a settings storage.
  RefPtr<ISettingsStorage> SessionSettings() override;
  // The program's settings (Settings(), common/services/settings.h); nothing is cached.
  ISettingsStorage& LocalSettings() override;
  // The font family names the host offers: those fontconfig knows until a host sets others.
  const std::vector<std::string>& AvailableFonts() override;
  void SetAvailableFonts(std::vector<std::string> names) override { fAvailableFonts = std::move(names); }
  // The class "SYS$APP" of the data classes; looked up again while not found.
  RefPtr<IDataClass> GetAppDataClass() override;
  // The icons of "SYS$ICON": List<IIconList>(), null while the session has no icon list.
  // Test sessions answer a list of their own.
  RefPtr<IIconList> GetIcons() override { return List<IIconList>(); }
  // A new list of the record's notes (client/session/lists/remarks.h), not opened.
  RefPtr<TRecords> NewRemarks(TDataRecord* record) override;
  // --- System lists (session_system_lists.cpp)
  // The server's sequence generators, read once; null while nobody is logged in.
  RefPtr<TSystemGenerators> GetSystemGenerators() override;
  RefPtr<IGenerator> GetGeneratorByName(const std::string& name) override;
  void JSEvaluateGenerators() override;
  // The translations of the session's language (with the switch "langs" for a user without
  // a language of their own), read once; null while the session has no language.
  RefPtr<TLocalizations> GetLocalizations() override;
  RefPtr<IObjectLocalization> GetObjectLocalization(const std::string& object) override;
  // Reports a text to the error callback: kind 0 information, 1 warning, 2 error; for kinds
  // other than 0 with up to callStackDepth frames of the running script.
  void Error(int32_t kind, const std::string& text, const Variant& handler = Variant(),
             int32_t callStackDepth = 0) override;
  // The record gateway's error channel is the one above.
  void ReportError(int32_t kind, const std::string& text, int32_t callStackDepth) override {
    Error(kind, text, Variant(), callStackDepth);
  }

  // --- Script engine and context (session_engine.cpp)
  void JSEngineCreate();
  // Registers the script interface on the engine, before any context: raises "Cannot export
  // classes to JS after Context is created." (nothing registered) when a context exists, and
  // a clear error when the session has no engine or was made without a class exporter.
  void JSExportClasses();
  void JSEngineDestroy();
  void JSContextCreate(bool debug);
  void JSContextDestroy();
  // The passes one pump of the context runs: 1000 when asked for high priority or while
  // the context's high-priority counter is above 0, else 10; 0 without a context.
  int32_t JSPumpPasses(bool highPriority) const noexcept;
  // Answers whether the engine had work (false without a context).
  bool JSContextProcessMessages(bool highPriority);
  TClassTemplate* JSGetClassTemplate(const std::string& name) const;
  void JSForgetDataClass(IDataClass* dataClass) override;
  void JSDebuggerStart(int32_t waitTimeout);
  void JSDebuggerStop();
  bool JSDebuggerWaitForDebuggerClient() override;
  void JSDebuggerWaitForDebuggerClientStop();
  bool JSDebuggerWaitingForDebuggerClient();
  int32_t JSObjectCount() const;
  // Up to `count` frames of the running script's stack, innermost first; none without a
  // context. Error takes its frames from here.
  Tv8StackFrames JSGetStackFrames(int32_t count) const;
  // The script class for a native object; null when the session has no answer (the
  // engine then walks the object's class chain).
  TClassTemplate* ResolveObjectsJsClassTemplate(Tv8Context* context, Tv8Object* object);
  // The position of "SYS$APP" in the logged user's list of data classes, taken when the
  // session makes its context; -1 before, or while the user sees no such class.
  int32_t AppDataClassPosition() const noexcept override { return fAppDataClassPosition.load(); }
  RefPtr<IGrantee> GetLoggedUser() override { return fLoggedGrantee; }

  // --- Requests the session adapts (session_forwarders.cpp) before they reach the
  // communication session's request of the same name; every other request is op()'s own.
  // The definition as its text, the layout and the script as UTF-8 text; in the given
  // transaction or, when none is given, a newly acquired one.
  void DataClassAdd(ITransaction* transaction, const std::string& dataClassID, IParameters* attributes,
                    TClassDefinition* definition, const std::string& attributesLayout, const std::string& script,
                    IFileTransfer* fileTransfer, ILogAttributes* changeLog) override;
  void DataClassEdit(ITransaction* transaction, const std::string& dataClassID, const std::string& dataClassVersionID,
                     IParameters* attributes, TClassDefinition* definition, const std::string& attributesLayout,
                     const std::string& script, IFileTransfer* fileTransfer, bool unlockRecord,
                     ILogAttributes* changeLog) override;
  // The class's ID and name; in the given transaction or a newly acquired one.
  void DataClassDelete(ITransaction* transaction, IDataClass* dataClass, ILogAttributes* changeLog) override;
  // The storages of the data class (its ID; an empty text for null).
  RefPtr<IData> StoragesRead(IDataClass* dataClass) override;
  // Each in a newly acquired transaction.
  RefPtr<IData> DataClassDependencysRead(IDataClass* dataClass, TDataClassTypes::DependencyRelation relation) override;
  void DataClassDependencyEdit(const std::string& label, const std::string& scriptName, IDataClass* dataClass,
                               const std::string& fieldName, IDataClass* refDataClass,
                               const std::string& refFieldName, TDataClassTypes::DependencyType type,
                               TDataClassTypes::DependencyRelation relation, int32_t position) override;
  // The definition as its text form; in the given transaction or a newly acquired one.
  void DataClassSetMetadata(ITransaction* transaction, IDataClass* dataClass, TClassDefinition* definition,
                            const std::string& attributesLayout, const std::string& script);
  // The script as UTF-8 text; the transaction passed as given.
  void DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, const std::string& script) override;
  // The grantee's ID and distinguished name.
  RefPtr<IData> GranteeMembersRead(IGrantee* grantee);
  RefPtr<IData> GranteeMemberOfRead(IGrantee* grantee);
  // The values of a user or group (session_grantees.cpp).
  void GranteeAdd(const TGranteeValues& values) override;
  void GranteeEdit(const TGranteeValues& values) override;
  // Both passwords travel encrypted.
  void GranteeChangePassword(const std::string& id, const std::string& password, const std::string& oldPassword);
  void GranteeChangePassword(IGrantee* grantee, const std::string& password, const std::string& oldPassword) override;
  // Only for an administrator; the password travels encrypted.
  void GranteeResetPassword(const std::string& id, const std::string& password);
  void GranteeResetPassword(IGrantee* grantee, const std::string& password) override;
  // List<TUsers>() or List<TGroups>(), opened; null for another type.
  TGrantees* GranteeList(int16_t granteeType) override;
  // The saved-search requests of records (session_searches.cpp): the queries travel as the
  // JSON text of their top level.
  void SearchAdd(const std::string& searchID, IParameters* attributes, TSearchQueries* queries) override;
  void SearchEdit(const std::string& searchID, IParameters* attributes, TSearchQueries* queries) override;
  void SearchGetDefinition(const std::string& searchID, TSearchQueries* queries) override;
  void SearchSetDefinition(const std::string& searchID, TSearchQueries* queries) override;

  // --- Storages (session_storages.cpp): the two kept lists and the right to manage them.
  RefPtr<TDataClassStorages> GetStorages() override;
  RefPtr<TDataClassStorages> GetDataClassStorages() override;
  void CheckStorageRight() override;

protected:
  // Evaluates the start-up scripts of a new context (session_startup.cpp), in their order;
  // in developer mode also extends the type declaration file. JSContextCreate calls it last.
  // Virtual so that tests can put stand-ins of the script interface in place first.
  virtual void JSContextRunStartupScripts();
  // What the session was made with, for a session class of a test that changes a part of it
  // between its cases.
  TSessionServices& OwnServices() noexcept { return fServices; }

private:
  // The clean-up script of the context's teardown (session_startup.cpp): takes off the
  // global object the system classes that the start-up put there.
  void JSContextRunCleanupScript();
  // The script names of the system classes of the list of all data classes, in list order,
  // leaving out those that have none or one that is no script identifier; each left-out
  // class is reported once as a warning.
  std::vector<std::string> StartupSystemClasses();
  // The declaration lines of the icons for the class "SYS$ICON" (one static text per icon);
  // empty for every other class.
  std::string StartupIconDeclarations(TDataClass* dataClass);
  // Runs the work; a failure is logged with the text and goes no further.
  static void Quietly(const char* what, const std::function<void()>& work) noexcept;
  // At the teardown of the context: every data class of the list of all classes (when the
  // list was built) clears its script object's caches and lets it go, and the engine
  // forgets the script classes of its records and lists (session_class_teardown.cpp).
  void JSUninitDataClasses() noexcept;
  // Gives the system classes of the logged user's list their native record and list classes
  // by name (client/records/record/system_record_classes.h) and takes the position of
  // "SYS$APP" in that list (session_record_classes.cpp).
  void JSSetSystemRecordClasses();
  // Everything Logout releases, in its order; failures end the release.
  void ReleaseCaches();
  // Destroys the extensions, last made first.
  void ReleaseExtensions() noexcept;

  // The transaction given, or a newly acquired one.
  RefPtr<ITransaction> GivenOrAcquired(ITransaction* transaction);
  bool LoggedAdministrator() const;
  // Loads the logged user from the login's answer; logs out and raises again on failure.
  void LoadLoggedUser(const TDataArray& rows);
  // Chooses and makes the cache folders of the login.
  void SetUpCacheFolders(const std::string& userName, const std::string& applicationType);
  std::string ServerInfoText(const std::string& name);

  RefPtr<ISession> fOp;
  TSessionCreator fSessionCreator;
  TErrorCallback fErrorCallback;
  TSessionServices fServices;
  std::unique_ptr<Tv8Engine> fOwnedEngine;  // null for a clone
  std::vector<std::string> fStartupSystemClasses;  // what the start-up put on the global object
  // Developer mode: the declaration file as the registration on the engine wrote it, taken
  // when the engine's first context starts; each context's start-up writes its part after it
  // anew, so that a later context declares nothing twice. Empty until then and for a new engine.
  std::optional<std::string> fTypesFileHead;
  std::unique_ptr<Tv8Context> fContext;     // _js_context of a session that is no clone
  Tv8Debugger* fJavaScriptDebugger = nullptr;  // not owned
  TObject* fClient = nullptr;  // not owned
  TSessionCache<TDataClass> fChickenEggDataClass;  // released at logout
  TSessionCache<IDataClass> fAppDataClass;
  std::atomic<int32_t> fAppDataClassPosition{-1};  // read by script calls on any thread
  RefPtr<TUser> fLoggedUser;
  RefPtr<IGrantee> fLoggedGrantee;  // fLoggedUser as IGrantee
  std::string fLoggedUserName;
  std::string fLoggedUserPassword;  // clear text, for ReLogin only; never logged
  std::string fLoggedSystem;
  RefPtr<INamedProperties> fServerInfo;
  TServerMessageEvent fOnServerMessage;
  std::string fLanguage;
  bool fIsDeveloperMode = false;
  std::optional<std::vector<std::string>> fAvailableFonts;
  bool fEnableLocalizationLogging = false;
  // Script class templates: per data class (record and list template, looked up once),
  // and per native class for the fixed rows. Emptied when the context is torn down.
  struct TDataClassTemplates {
    RefPtr<IDataClass> dataClass;  // keeps the key alive
    RefPtr<TClassTemplate> record, records;
  };
  std::map<IDataClass*, TDataClassTemplates> fDataClassTemplates;
  std::map<std::type_index, RefPtr<TClassTemplate>> fClassTemplatesCache;
  mutable TMutex fScopeTransactionLock;
  RefPtr<ITransaction> fScopeTransaction GUARDED_BY(fScopeTransactionLock);
};

}  // namespace velmoran
