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
// by the destructor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "client/application/app/application_arguments.h"
#include "client/session/session.h"
#include "common/base/smart_pointer.h"
#include "common/model/server_message.h"
#include "programs/velmoran_command/client_notifier.h"
#include "programs/velmoran_command/system_modules.h"

namespace velmoran {

// The server message types the client announces.
inline constexpr uint32_t kServerMessageConnectionTerminated = 100001;
inline constexpr uint32_t kServerMessageNotification = 100002;

class TOrvClient : public TObject {
public:
  using TProgressCallback = TModuleProgressCallback;
  using TDoneCallback = TModulesDoneCallback;

  // Creates the session with both; the session knows this object as its client and passes
  // its server messages to OnServerMessage.
  TOrvClient(TSessionCreator sessionCreator, TErrorCallback errorCallback);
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
  bool IsLoggedUser() const noexcept { return fSession->IsLoggedIn(); }
  bool IsCommandMode() const noexcept { return fSession->IsCommandMode(); }
  void SetIsCommandMode(bool value) noexcept { fSession->SetCommandMode(value); }

  // --- Records
  // Reads one record of the class (no search in the archive unless asked) as a new R (a
  // TDataRecord or a descendant constructed with the session, the class and no list);
  // empty when the server has no such record. A null class raises an assertion.
  template <class R>
  TSmartPointer<R> Get(IDataClass* dataClass, bool searchArchive, const std::string& id,
                       ITransaction* transaction = nullptr);

  // --- Application arguments
  // The parameters the arguments of a new script context are built from (the process's
  // own by default). The first arguments-file switch, in whatever form it was written,
  // reaches the arguments as "in" with its value.
  void SetCommandLine(std::vector<std::string> params);
  // The arguments of the current script context; null without one.
  RefPtr<IApplicationArguments> GetApplicationArguments() const;
  RefPtr<TApplicationArguments> NewApplicationArguments(const std::vector<std::pair<std::string, std::string>>& params);
  RefPtr<TApplicationArguments> NewApplicationArguments(const std::vector<std::pair<std::string, Variant>>& params);
  RefPtr<TApplicationArguments> NewApplicationArguments(const std::string& paramsAsJson);

  // --- Script engine and context
  // Creates the session's engine and registers the script interface on it.
  void JSEngineCreate();
  void JSEngineDestroy();
  // Creates the session's context, then the application arguments from the command line.
  void JSContextCreate(bool debug);
  void JSContextDestroy();
  bool JSContextProcessMessages(bool highPriority) { return fSession->JSContextProcessMessages(highPriority); }
  void JSDebuggerStart(int32_t waitTimeout) { fSession->JSDebuggerStart(waitTimeout); }
  void JSDebuggerStop() { fSession->JSDebuggerStop(); }
  bool JSDebuggerWaitForDebuggerClient() { return fSession->JSDebuggerWaitForDebuggerClient(); }
  void JSDebuggerWaitForDebuggerClientStop() { fSession->JSDebuggerWaitForDebuggerClientStop(); }
  bool JSDebuggerWaitingForDebuggerClient() { return fSession->JSDebuggerWaitingForDebuggerClient(); }
  int32_t JSObjectCount() const { return fSession->JSObjectCount(); }
  // Evaluates the code in the session's context under the script name (the name only
  // labels the script; no file is read).
  template <class T>
  T JSEval(const std::string& scriptName, const std::string& code) {
    return fSession->JSEval<T>(scriptName, code);
  }
  // Copies the program's node modules into the applications folder ("node_modules") on a
  // thread of its own (CopyMissingModules, programs/velmoran_command/system_modules.h);
  // returns when the thread has started.
  void JSInitSystemModules(TProgressCallback progress = nullptr, TDoneCallback done = nullptr);
  // The source folder of JSInitSystemModules: "node_modules" beside the program, else the
  // set-up folder's.
  static std::string SystemModulesSource();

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
  std::vector<std::string> fParameters;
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
  record->InitDefaultValues();
  record->Load(data.get(), 0);
  return TSmartPointer<R>(record.get());
}

}  // namespace velmoran
