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

#include "client/application/app/application.h"
#include "client/application/app/application_arguments.h"
#include "client/application/app/certificates.h"
#include "client/application/app/signers.h"
#include "client/application/packages/package.h"
#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_values.h"
#include "client/application/ui/ui_manager.h"
#include "client/documents/document_file.h"
#include "client/documents/viewers/file_viewers.h"
#include "client/records/grantees/grantees.h"
#include "client/records/searches/search.h"
#include "client/session/lists/link_destinations.h"
#include "client/session/lists/localizations.h"
#include "client/session/session.h"
#include "client/session/lists/user.h"
#include "common/model/named_properties.h"
#include "common/model/record_lock_info.h"
#include "common/model/user_statistics.h"
#include "client/session/lists/system_generators.h"
#include "common/base/smart_pointer.h"
#include "common/model/server_message.h"
#include "programs/velmoran_command/client_notifier.h"
#include "programs/velmoran_command/client_services.h"
#include "programs/velmoran_command/system_modules.h"

namespace velmoran {

// The server message types the client announces.
inline constexpr uint32_t kServerMessageConnectionTerminated = 100001;
inline constexpr uint32_t kServerMessageNotification = 100002;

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

  // --- Login
  bool Login(const std::string& system, const std::string& userName, const std::string& password,
             const std::string& applicationType, bool developerMode) {
    return fSession->Login(system, userName, password, applicationType, developerMode);
  }
  void Logout() noexcept { fSession->Logout(); }
  // Logs out and in again with the kept system, user and password (orv_client_session.cpp).
  void ReLogin() { fSession->ReLogin(); }
  // The system text of the last login.
  std::string LoginHost() const { return fSession->LoginHost(); }
  // The server's account of other open sessions of the user; empty without a connection.
  std::string CheckForOpenedSessions();
  // The client's version, respectively the server's, compared with the given one.
  static bool CheckVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check) {
    return TSession::CheckVersion(major, minor, build, check);
  }
  bool CheckServerVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check) {
    return fSession->CheckServerVersion(major, minor, build, check);
  }
  bool IsLoggedUser() const noexcept { return fSession->IsLoggedIn(); }
  bool IsCommandMode() const noexcept { return fSession->IsCommandMode(); }
  void SetIsCommandMode(bool value) noexcept { fSession->SetCommandMode(value); }

  // --- Records
  // Reads one record of the class (no search in the archive unless asked) as a new R (a
  // TDataRecord or a descendant constructed with the session, the class and no list), bound
  // to the transaction as New binds; empty when the server has no such record. A null class
  // raises an assertion.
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
  RefPtr<ITransaction> AcquireTransaction() { return fSession->AcquireTransaction(); }
  RefPtr<ITransactions> Transactions();

  // --- The session's values and lists (forwarded; null or empty while there are none)
  std::string System() const { return fSession->LoginHost(); }
  std::string SystemId() { return fSession->SystemId(); }
  std::string SystemName() { return fSession->SystemName(); }
  std::string SystemVersion() { return fSession->SystemVersion(); }
  std::string Language() const { return fSession->Language(); }
  TUser* LoggedUser() const noexcept { return fSession->LoggedUser(); }
  TUser* AdministrationUser() const noexcept { return fSession->AdministrationUser(); }
  bool IsLoggedAdministrator() const noexcept { return fSession->AdministrationUser() != nullptr; }
  RefPtr<INamedProperties> ServerInfo() const { return fSession->ServerInfo(); }
  std::string ServerInfoVersion() { return fSession->ServerInfoVersion(); }
  std::string ServerHost() { return fSession->ServerHost(); }
  TDateTime ServerTime() { return fSession->ServerTime(); }
  bool ServerHasCommand() { return fSession->ServerHasCommand(); }
  std::string ApplicationType() { return fSession->GetApplicationType(); }
  bool IsSecureConnection() { return fSession->IsSecureConnection(); }
  bool IsDeveloperMode() { return fSession->IsDeveloperMode(); }
  bool IsIDEMode() const noexcept { return fSession->IsIDEMode(); }
  void SetIsIDEMode(bool value) noexcept { fSession->SetIDEMode(value); }
  const std::vector<std::string>& AvailableFonts() { return fSession->AvailableFonts(); }
  void SetAvailableFonts(std::vector<std::string> names) { fSession->SetAvailableFonts(std::move(names)); }
  RefPtr<TSystemGenerators> SystemGenerators() { return fSession->GetSystemGenerators(); }
  RefPtr<IIconList> Icons() { return fSession->GetIcons(); }
  RefPtr<TDataClassStorages> Storages() { return fSession->GetStorages(); }
  RefPtr<TUsers> Users() { return fSession->List<TUsers>(); }
  RefPtr<TGroups> Groups() { return fSession->List<TGroups>(); }
  RefPtr<TGrantees> Grantees() { return fSession->List<TGrantees>(); }
  RefPtr<TLinkDestinations> LinkDestinations() { return fSession->List<TLinkDestinations>(); }
  RefPtr<TNewFileTemplates> NewFileTemplates() { return fSession->List<TNewFileTemplates>(); }
  RefPtr<TLocalizations> Localizations() { return fSession->GetLocalizations(); }
  RefPtr<TFileViewers> FileViewers() { return fSession->List<TFileViewers>(); }
  // The certificates of the logged user and their groups, the signer and converter
  // applications; null while the session has none.
  RefPtr<TCertificates> Certificates() { return fSession->List<TCertificates>(); }
  RefPtr<TSigners> Signers() { return fSession->List<TSigners>(); }
  RefPtr<TConverters> Converters() { return fSession->List<TConverters>(); }
  // The observer of the connection's traffic (the communication session's).
  RefPtr<ISessionDiagnostics> Diagnostics() { return fSession->op() ? fSession->op()->GetDiagnostics() : nullptr; }
  void SetDiagnostics(ISessionDiagnostics* observer) {
    if (fSession->op()) fSession->op()->SetDiagnostics(observer);
  }
  bool EnableLocalizationLogging() const noexcept { return fSession->EnableLocalizationLogging(); }
  void SetEnableLocalizationLogging(bool value) noexcept { fSession->SetEnableLocalizationLogging(value); }
  TUIManager* UIManager() { return GetUIManager(fSession.get()); }
  RefPtr<IRecordLockInfos> GetLockedRecords() { return fSession->GetLockedRecords(); }
  RefPtr<ILoggedUsers> GetLoggedUsers() { return fSession->GetLoggedUsers(); }
  // Whether the value holds a script object of the attribute classes: the reading forms
  // also take what reads as one (an array or dictionaries); each hands the object back
  // through its last argument, cleared first.
  bool IsAttributeValuesObject(const Variant& value, RefPtr<TUIAttributeValues>& values) {
    values = nullptr;
    return TUIAttributeValues::IsAttributeValuesObject(fSession.get(), value, values);
  }
  bool IsAttributeObjectExplicit(const Variant& value, RefPtr<TUIAttribute>& attribute) {
    attribute = nullptr;
    return TUIAttribute::IsAttributeObjectExplicit(value, attribute);
  }
  bool IsAttributesObject(const Variant& value, RefPtr<TUIAttributes>& list) {
    list = nullptr;
    return TUIAttributes::IsAttributesObject(fSession.get(), value, list);
  }
  bool IsAttributesObjectExplicit(const Variant& value, RefPtr<TUIAttributes>& list) {
    list = nullptr;
    return TUIAttributes::IsAttributesObjectExplicit(value, list);
  }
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
  RefPtr<IPackage> NewPackage() { return velmoran::NewPackage(*fSession); }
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
  bool JSContextProcessMessages(bool highPriority) { return fSession->JSContextProcessMessages(highPriority); }
  void JSDebuggerStart(int32_t waitTimeout) { fSession->JSDebuggerStart(waitTimeout); }
  void JSDebuggerStop() { fSession->JSDebuggerStop(); }
  bool JSDebuggerWaitForDebuggerClient() { return fSession->JSDebuggerWaitForDebuggerClient(); }
  void JSDebuggerWaitForDebuggerClientStop() { fSession->JSDebuggerWaitForDebuggerClientStop(); }
  bool JSDebuggerWaitingForDebuggerClient() { return fSession->JSDebuggerWaitingForDebuggerClient(); }
  int32_t JSObjectCount() const { return fSession->JSObjectCount(); }
  // A new empty script object and a new promise resolver of the session's context; each
  // raises its assertion without a context.
  RefPtr<Tv8JsObject> NewV8jsObject() { return fSession->NewV8jsObject(); }
  RefPtr<Tv8PromiseResolver> NewV8PromiseResolver() { return fSession->NewV8PromiseResolver(); }
  // Evaluates the code in the session's context under the script name (the name only
  // labels the script; no file is read). With a success or an error callback the value and
  // the script's errors go to them (the evaluator's way); without, an error raises.
  template <class T>
  T JSEval(const std::string& scriptName, const std::string& code, TSuccessCallback<T> onSuccess = nullptr,
           TErrorCallback onError = nullptr) {
    if (!onSuccess && !onError) return fSession->JSEval<T>(scriptName, code);
    VELMORAN_ASSERT(fSession->JSContext() != nullptr, "Cannot evaluate a script without JSContext!");
    return Eval<T>(fSession->JSContext(), scriptName, code, std::move(onSuccess), std::move(onError));
  }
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
  void Error(int32_t kind, const std::string& text, const Variant& handler = Variant(), int32_t callStackDepth = 0) {
    fSession->Error(kind, text, handler, callStackDepth);
  }
  const TErrorCallback& GetErrorCallback() const noexcept { return fSession->ErrorCallback(); }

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

template <class R>
TSmartPointer<R> TOrvClient::Get(IDataClass* dataClass, bool searchArchive, const std::string& id,
                                 ITransaction* transaction) {
  VELMORAN_ASSERT(dataClass != nullptr, "Cannot call GetDataRecord with no Data Class specitied!");
  RefPtr<IData> data = fSession->op()->RecordRead(transaction, dataClass, searchArchive, id);
  if (!data || data->GetRecordsCount() < 1) return {};
  RefPtr<R> record(New<R>(fSession.get(), dataClass, nullptr));
  if (transaction) record->SetTransaction(transaction);
  record->InitDefaultValues();
  record->Load(data.get(), 0);
  return TSmartPointer<R>(record.get());
}

}  // namespace velmoran
