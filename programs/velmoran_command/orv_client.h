// TOrvClient: the object through which the program uses the client. It owns the session of
// the logged-in user, hands the server's messages to the main thread and on to its
// notifier, builds the application arguments of a new script context from the command line,
// and forwards the login, record, application and script operations to the session.
//
// Life cycle: created (not logged in) -> Login true -> logged in -> Logout or destruction.
// The script engine and context belong to the thread that made them (the main thread).
//
// Threads: everything runs on the main thread, except OnServerMessage, which runs on the
// thread that delivers a server message and only queues work for the main thread; that
// work finds the client through a token that dies with it, so a message that arrives after
// the client is gone is dropped. JSInitSystemModules copies on a thread of its own, joined
// by the destructor. The program's login (and the class list after it) runs on a thread of
// its own while the main thread sets the engine up and leaves the client alone
// (login_beside_engine.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/binding/engine/v8_engine.h"
#include "client/session/roles/session_roles.h"
#include "client/session/session_version.h"
#include "common/base/smart_pointer.h"
#include "common/contracts/session_contract.h"
#include "programs/velmoran_command/client_notifier.h"
#include "programs/velmoran_command/client_services.h"
#include "programs/velmoran_command/system_modules.h"

namespace velmoran {

class IApplication;
class IApplicationArguments;
class IIconList;
class ILoggedUsers;
class INamedProperties;
class IPackage;
class IRecordLockInfos;
class IServerMessage;
class ISessionDiagnostics;
class ITransactions;
class IUIAttributeValues;
class IUIAttributes;
class TApplicationArguments;
class TCertificates;
class TConverters;
class TDataClassStorages;
class TDataRecord;
class TDataRecords;
class TDocumentFile;
class TFileViewers;
class TGrantees;
class TGroups;
class TLinkDestinations;
class TLocalizations;
class TNewFileTemplates;
class TSearch;
class TSession;
class TSigners;
class TSystemGenerators;
class TUIAttribute;
class TUIAttributeValues;
class TUIAttributes;
class TUIManager;
class TUser;
class TUsers;
class Tv8JsObject;
class Tv8PromiseResolver;

// The server message types the client announces.
inline constexpr uint32_t kServerMessageConnectionTerminated = 100001;
inline constexpr uint32_t kServerMessageNotification = 100002;

// The members that only forward to the session are defined beside the session: those that its
// roles answer in orv_client_session.cpp, which compiles against the roles alone, the others in
// orv_client.cpp. A unit that drives the client compiles against the session's roles (Roles())
// and not against the whole session; a unit that uses the session's own members includes
// client/session/session.h and asks Session().
class TOrvClient : public TObject {
public:
  using TProgressCallback = TModuleProgressCallback;
  using TDoneCallback = TModulesDoneCallback;

  // Creates the session with both and the services' session part; the session knows this
  // object as its client and passes its server messages to OnServerMessage. The application
  // arguments are built from the services' parameters (none by default).
  TOrvClient(TSessionCreator sessionCreator, TErrorCallback errorCallback, TClientServices services = {});
  // Releases the arguments and frees the session (which logs out); joins the copy thread.
  ~TOrvClient() override;
  TOrvClient(const TOrvClient&) = delete;
  TOrvClient& operator=(const TOrvClient&) = delete;

  // The client's version, also the one the server's version is checked against.
  static std::string GetVersion() { return kClientVersion; }

  TSession& Session() noexcept { return *fSession; }
  // The session's roles (client/session/roles/); the client's constness does not reach its
  // session.
  TSessionRoles& Roles() const noexcept;

  // --- Login
  bool Login(const std::string& system, const std::string& userName, const std::string& password,
             const std::string& applicationType, bool developerMode);
  void Logout() noexcept;
  // Logs out and in again with the kept system, user and password.
  void ReLogin();
  // The system text of the last login.
  std::string LoginHost() const;
  // The server's account of other open sessions of the user; empty without a connection.
  std::string CheckForOpenedSessions();
  // The client's version, respectively the server's, compared with the given one.
  static bool CheckVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check);
  bool CheckServerVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check);
  bool IsLoggedUser() const noexcept;
  bool IsCommandMode() const noexcept;
  void SetIsCommandMode(bool value) noexcept;

  // --- Records
  // Reads one record of the class (no search in the archive unless asked) as a new R (a
  // TDataRecord or a TApplication, constructed with the session, the class and no list),
  // bound to the transaction as New binds; empty when the server has no such record. A null
  // class raises an assertion (orv_client_records.cpp).
  template <class R>
  TSmartPointer<R> Get(IDataClass* dataClass, bool searchArchive, const std::string& id,
                       ITransaction* transaction = nullptr);
  // The record operations by class name look the class up among the logged user's classes
  // and raise EClientError when nobody is logged in or the user has no such class
  // (orv_client_records.cpp).
  // A new record of the class (no list), bound to the transaction, its defaults set.
  TSmartPointer<TDataRecord> NewDataRecord(const std::string& className, ITransaction* transaction = nullptr);
  TSmartPointer<TDataRecord> NewDataRecord(IDataClass* dataClass, ITransaction* transaction = nullptr);
  // A new record list of the class, not opened.
  TSmartPointer<TDataRecords> NewDataRecords(const std::string& className, bool searchArchive = false,
                                             ITransaction* transaction = nullptr);
  TSmartPointer<TDataRecords> NewDataRecords(IDataClass* dataClass, bool searchArchive = false,
                                             ITransaction* transaction = nullptr);
  // The stored record; empty when the server has none.
  TSmartPointer<TDataRecord> GetDataRecord(const std::string& className, const std::string& id,
                                           bool searchArchive = false, ITransaction* transaction = nullptr);
  TSmartPointer<TDataRecord> GetDataRecord(IDataClass* dataClass, const std::string& id, bool searchArchive = false,
                                           ITransaction* transaction = nullptr);
  // The record of the storage with the id, of the class its row names; empty when none.
  TSmartPointer<TDataRecord> GetDataRecord(IStorage* storage, const std::string& id,
                                           ITransaction* transaction = nullptr);
  // A new list of the first record's class holding the records themselves; empty for none.
  TSmartPointer<TDataRecords> FromArray(const std::vector<RefPtr<TDataRecord>>& records);
  // A new saved search of the logged user; null while nobody is logged in.
  RefPtr<TSearch> CreateSearch();
  // A new transaction of the session (not started), and the communication session's
  // transactions; null without a communication session.
  RefPtr<ITransaction> AcquireTransaction();
  RefPtr<ITransactions> Transactions();

  // --- The session's values and lists (forwarded; null or empty while there are none)
  std::string System() const;
  std::string SystemId();
  std::string SystemName();
  std::string SystemVersion();
  std::string Language() const;
  TUser* LoggedUser() const noexcept;
  TUser* AdministrationUser() const noexcept;
  bool IsLoggedAdministrator() const noexcept;
  RefPtr<INamedProperties> ServerInfo() const;
  std::string ServerInfoVersion();
  std::string ServerHost();
  TDateTime ServerTime();
  bool ServerHasCommand();
  std::string ApplicationType();
  bool IsSecureConnection();
  bool IsDeveloperMode();
  bool IsIDEMode() const noexcept;
  void SetIsIDEMode(bool value) noexcept;
  const std::vector<std::string>& AvailableFonts();
  void SetAvailableFonts(std::vector<std::string> names);
  RefPtr<TSystemGenerators> SystemGenerators();
  RefPtr<IIconList> Icons();
  RefPtr<TDataClassStorages> Storages();
  RefPtr<TUsers> Users();
  RefPtr<TGroups> Groups();
  RefPtr<TGrantees> Grantees();
  RefPtr<TLinkDestinations> LinkDestinations();
  RefPtr<TNewFileTemplates> NewFileTemplates();
  RefPtr<TLocalizations> Localizations();
  RefPtr<TFileViewers> FileViewers();
  // The certificates of the logged user and their groups, the signer and converter
  // applications; null while the session has none.
  RefPtr<TCertificates> Certificates();
  RefPtr<TSigners> Signers();
  RefPtr<TConverters> Converters();
  // The observer of the connection's traffic (the communication session's).
  RefPtr<ISessionDiagnostics> Diagnostics();
  void SetDiagnostics(ISessionDiagnostics* observer);
  bool EnableLocalizationLogging() const noexcept;
  void SetEnableLocalizationLogging(bool value) noexcept;
  TUIManager* UIManager();
  RefPtr<IRecordLockInfos> GetLockedRecords();
  RefPtr<ILoggedUsers> GetLoggedUsers();
  // Whether the value holds a script object of the attribute classes: the reading forms
  // also take what reads as one (an array or dictionaries); each hands the object back
  // through its last argument, cleared first. The reading forms come as an object form and
  // an interface form.
  bool IsAttributeValuesObject(const Variant& value, RefPtr<TUIAttributeValues>& values);
  bool IsAttributeValuesObject(const Variant& value, RefPtr<IUIAttributeValues>& values);
  bool IsAttributeObjectExplicit(const Variant& value, RefPtr<TUIAttribute>& attribute);
  bool IsAttributesObject(const Variant& value, RefPtr<TUIAttributes>& list);
  bool IsAttributesObject(const Variant& value, RefPtr<IUIAttributes>& list);
  bool IsAttributesObjectExplicit(const Variant& value, RefPtr<TUIAttributes>& list);
  bool EnableCache() const;
  void SetEnableCache(bool value);
  void ClearCache();

  // --- Application arguments
  // The arguments of a new script context are built from the services' parameters: the
  // first arguments-file switch, in whatever form it was written, reaches them as "in" with
  // its value.
  // The arguments of the current script context; null without one.
  RefPtr<IApplicationArguments> GetApplicationArguments() const;
  RefPtr<TApplicationArguments> NewApplicationArguments(const std::vector<std::pair<std::string, std::string>>& params);
  RefPtr<TApplicationArguments> NewApplicationArguments(const std::vector<std::pair<std::string, Variant>>& params);
  RefPtr<TApplicationArguments> NewApplicationArguments(const std::string& paramsAsJson);
  // A new application package of the session (nothing in the program calls it).
  RefPtr<IPackage> NewPackage();
  // A new stand-alone document file of the session (no list, no document).
  RefPtr<TDocumentFile> NewFile();
  // The running application instances of the session.
  std::vector<RefPtr<IApplication>> ApplicationInstances();

  // --- Script engine and context
  // Creates the session's engine and registers the script interface on it.
  void JSEngineCreate();
  void JSEngineDestroy();
  // Creates the session's context; the application arguments from the command line are made
  // as soon as it stands, before its start-up scripts run.
  void JSContextCreate(bool debug);
  void JSContextDestroy();
  bool JSContextProcessMessages(bool highPriority);
  void JSDebuggerStart(int32_t waitTimeout);
  void JSDebuggerStop();
  bool JSDebuggerWaitForDebuggerClient();
  void JSDebuggerWaitForDebuggerClientStop();
  bool JSDebuggerWaitingForDebuggerClient();
  int32_t JSObjectCount() const;
  // The check of the scanner module "node-twain" (nothing in the program calls it): the
  // module download of the global script object for it (kind "require", scheme "module:",
  // the applications root as parent, a new empty description; what the download raises
  // passes on), then, through the error channel (kind 2, 5 frames), "node-twain module is
  // missing" when the applications root has no "node_modules/node-twain/src/TwainSDK.h", or
  // the text that the module is not patched when that file lacks "closeDataSource(". The
  // session lies below the script interface whose download it uses, so the client does it.
  void JSCheck();
  // A new empty script object and a new promise resolver of the session's context; each
  // raises its assertion without a context.
  RefPtr<Tv8JsObject> NewV8jsObject();
  RefPtr<Tv8PromiseResolver> NewV8PromiseResolver();
  // Evaluates the code in the session's context under the script name (the name only
  // labels the script; no file is read). With a success or an error callback the value and
  // the script's errors go to them (the evaluator's way); without, an error raises. Defined
  // for Variant and RefPtr<Tv8Function> (orv_client_session.cpp).
  template <class T>
  T JSEval(const std::string& scriptName, const std::string& code, TSuccessCallback<T> onSuccess = nullptr,
           TErrorCallback onError = nullptr);
  // Copies the program's node modules into the applications folder ("node_modules") on a
  // thread of its own (CopyMissingModules, programs/velmoran_command/system_modules.h);
  // returns when the thread has started.
  void JSInitSystemModules(TProgressCallback progress = nullptr, TDoneCallback done = nullptr);
  // The source folder of JSInitSystemModules: "node_modules" beside the program, else the
  // set-up folder's.
  static std::string SystemModulesSource();

  // --- Errors
  // Hands a text to the session's error channel (kind 0 information, 1 warning, 2 error) with
  // up to callStackDepth frames of the running script.
  void Error(int32_t kind, const std::string& text, const Variant& handler = Variant(), int32_t callStackDepth = 0);
  const TErrorCallback& GetErrorCallback() const noexcept;

  // --- Server messages
  // Queues the message for the main thread (also when called there) and returns.
  void OnServerMessage(IServerMessage* message);
  TOrvClientNotifier& Notifier() noexcept { return fNotifier; }

private:
  // On the main thread: tells the notifier of a message of a type it announces.
  void DispatchServerMessage(IServerMessage* message);
  void JoinModuleCopy() noexcept;

  std::unique_ptr<TSession> fSession;
  TOrvClientNotifier fNotifier;
  const TClientServices fServices;
  RefPtr<TApplicationArguments> fApplicationArguments;
  std::thread fModuleCopy;
  // Lives as long as the client; queued work holds it weakly.
  std::shared_ptr<TOrvClient*> fAlive;
};

}  // namespace velmoran
