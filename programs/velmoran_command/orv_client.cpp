/*
 * Passes the program's calls to the one session it owns and brings the server's messages back to
 * the notifier. A message enters at OnServerMessage on the delivering thread, waits in the main
 * thread's queue and leaves through DispatchServerMessage, guarded by the fAlive token. Each
 * script context gets fresh application arguments, made while the session creates the context, and
 * they are dropped before the context, engine or session they were made for goes away. One thread
 * at most copies node modules; a new copy and the destructor both wait for it.
 */
#include "programs/velmoran_command/orv_client.h"

#include <filesystem>
#include <system_error>

#include "client/application/app/application_arguments.h"
#include "client/application/app/session_arguments.h"
#include "client/session/lists/link_destinations.h"
#include "client/session/lists/localizations.h"
#include "client/session/lists/system_generators.h"
#include "client/session/session.h"
#include "common/model/server_message.h"
#include "platform/known_folders.h"
#include "platform/main_thread_queue.h"
#include "programs/velmoran_command/command_line.h"
#include "programs/velmoran_command/system_modules.h"

namespace velmoran {

namespace fs = std::filesystem;

TOrvClient::TOrvClient(TSessionCreator sessionCreator, TErrorCallback errorCallback, TClientServices services)
    : fSession(std::make_unique<TSession>(std::move(sessionCreator), std::move(errorCallback), services.session)),
      fServices(std::move(services)),
      fAlive(std::make_shared<TOrvClient*>(this)) {
  fSession->SetClient(this);
  fSession->SetOnServerMessage([this](IServerMessage* message) { OnServerMessage(message); });
}

// The module copy is joined first, since destroying a std::thread that is still joinable ends the
// process. The arguments were built on the bare session pointer, so this client's reference to
// them goes before the session does.
TOrvClient::~TOrvClient() {
  JoinModuleCopy();
  fApplicationArguments = nullptr;
  // The session goes first: once it has left the communication session, no message
  // arrives any more; work queued before finds the token gone.
  fSession.reset();
  // Reset only after the session: OnServerMessage copies fAlive on the delivering thread, and
  // resetting it while a message could still arrive would be a data race.
  fAlive.reset();
}

// --- What the session answers only as a whole (the rest goes to its roles: orv_client_session.cpp)

TSessionRoles& TOrvClient::Roles() const noexcept { return *fSession; }

bool TOrvClient::Login(const std::string& system, const std::string& userName, const std::string& password,
                       const std::string& applicationType, bool developerMode) {
  return fSession->Login(system, userName, password, applicationType, developerMode);
}

void TOrvClient::Logout() noexcept { fSession->Logout(); }
void TOrvClient::ReLogin() { fSession->ReLogin(); }

// Static, so it answers without a client or a login; CheckServerVersion needs the session.
bool TOrvClient::CheckVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check) {
  return TSession::CheckVersion(major, minor, build, check);
}

bool TOrvClient::CheckServerVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check) {
  return fSession->CheckServerVersion(major, minor, build, check);
}

std::string TOrvClient::ServerInfoVersion() { return fSession->ServerInfoVersion(); }
std::string TOrvClient::ServerHost() { return fSession->ServerHost(); }
std::string TOrvClient::ApplicationType() { return fSession->GetApplicationType(); }
bool TOrvClient::IsSecureConnection() { return fSession->IsSecureConnection(); }
void TOrvClient::SetEnableLocalizationLogging(bool value) noexcept { fSession->SetEnableLocalizationLogging(value); }
bool TOrvClient::JSContextProcessMessages(bool highPriority) { return fSession->JSContextProcessMessages(highPriority); }
void TOrvClient::JSDebuggerStart(int32_t waitTimeout) { fSession->JSDebuggerStart(waitTimeout); }
void TOrvClient::JSDebuggerStop() { fSession->JSDebuggerStop(); }
void TOrvClient::JSDebuggerWaitForDebuggerClientStop() { fSession->JSDebuggerWaitForDebuggerClientStop(); }
bool TOrvClient::JSDebuggerWaitingForDebuggerClient() { return fSession->JSDebuggerWaitingForDebuggerClient(); }
int32_t TOrvClient::JSObjectCount() const { return fSession->JSObjectCount(); }
RefPtr<Tv8JsObject> TOrvClient::NewV8jsObject() { return fSession->NewV8jsObject(); }
RefPtr<Tv8PromiseResolver> TOrvClient::NewV8PromiseResolver() { return fSession->NewV8PromiseResolver(); }
const TErrorCallback& TOrvClient::GetErrorCallback() const noexcept { return fSession->ErrorCallback(); }
// The lists whose headers hold the whole record model: here, where the whole session is.
RefPtr<TSystemGenerators> TOrvClient::SystemGenerators() { return fSession->GetSystemGenerators(); }
RefPtr<TLinkDestinations> TOrvClient::LinkDestinations() { return fSession->List<TLinkDestinations>(); }
RefPtr<TNewFileTemplates> TOrvClient::NewFileTemplates() { return fSession->List<TNewFileTemplates>(); }
RefPtr<TLocalizations> TOrvClient::Localizations() { return fSession->GetLocalizations(); }

// --- Application arguments

RefPtr<IApplicationArguments> TOrvClient::GetApplicationArguments() const {
  // Null until JSContextCreate has returned, also while the start-up scripts run inside it,
  // because the field is filled only afterwards.
  return RefPtr<IApplicationArguments>(fApplicationArguments.get());
}

RefPtr<TApplicationArguments> TOrvClient::NewApplicationArguments(
    const std::vector<std::pair<std::string, std::string>>& params) {
  // The arguments get the bare session pointer and must not be used once the session is gone. They
  // are not stored in fApplicationArguments, which only JSContextCreate fills.
  return RefPtr<TApplicationArguments>(New<TApplicationArguments>(fSession.get(), params));
}

RefPtr<TApplicationArguments> TOrvClient::NewApplicationArguments(
    const std::vector<std::pair<std::string, Variant>>& params) {
  return RefPtr<TApplicationArguments>(New<TApplicationArguments>(fSession.get(), params));
}

RefPtr<TApplicationArguments> TOrvClient::NewApplicationArguments(const std::string& paramsAsJson) {
  return RefPtr<TApplicationArguments>(New<TApplicationArguments>(fSession.get(), paramsAsJson));
}

// --- Script engine and context

void TOrvClient::JSEngineCreate() {
  fSession->JSEngineCreate();
  // The script classes are registered on the engine just made, so this has to follow its creation,
  // and each new engine needs it again.
  fSession->JSExportClasses();
}

void TOrvClient::JSEngineDestroy() {
  fApplicationArguments = nullptr;
  fSession->JSEngineDestroy();
}

void TOrvClient::JSContextCreate(bool debug) {
  // Dropped up front: if creating the context raises, GetApplicationArguments gives null and not
  // the arguments of the context before.
  fApplicationArguments = nullptr;
  // The arguments are made as soon as the context stands, before its start-up scripts run.
  TSessionArguments& arguments = fSession->Extension<TSessionArguments>();
  // Only stores the recipe; the session runs it during JSContextCreate below, so it must be set
  // before that call. fServices is const, so each context starts from the same parameters.
  arguments.MakeWith([this] { return NewApplicationArguments(ApplicationSwitches(fServices.parameters)); });
  fSession->JSContextCreate(debug);
  fApplicationArguments = arguments.Get();
}

void TOrvClient::JSContextDestroy() {
  fApplicationArguments = nullptr;
  fSession->JSContextDestroy();
}

// --- System node modules

std::string TOrvClient::SystemModulesSource() {
  const std::string programDir = fs::path(ProgramFilePath()).parent_path().string() + "/";
  const std::string beside = programDir + "node_modules";
  std::error_code ec;
  // With the error code a missing or unreadable folder counts as "no" and does not raise. The
  // fallback below is returned without a check that it exists.
  if (fs::is_directory(beside, ec)) return beside;
  // Three levels up from the program's folder: for a program in /src/build/linux/bin this is
  // /src/Setup/node_modules.
  return programDir + "../../../Setup/node_modules";
}

void TOrvClient::JSInitSystemModules(TProgressCallback progress, TDoneCallback done) {
  // Assigning to a std::thread that is still joinable ends the process, so a second call blocks
  // here until the first copy is done.
  JoinModuleCopy();
  // The target is joined without a separator, so AppsRootDir() has to end with one.
  fModuleCopy = CopyMissingModules(SystemModulesSource(), fServices.Env().AppsRootDir() + "node_modules",
                                   std::move(progress), std::move(done));
}

// Does nothing when no copy was started or it was joined before. Must not run on the copy thread
// itself: a thread joining itself raises, and noexcept turns that into the end of the process.
void TOrvClient::JoinModuleCopy() noexcept {
  if (fModuleCopy.joinable()) fModuleCopy.join();
}

// --- Server messages

void TOrvClient::OnServerMessage(IServerMessage* message) {
  if (!message) return;
  std::weak_ptr<TOrvClient*> alive = fAlive;
  RefPtr<IServerMessage> held(message);
  // The work captures the token and a reference to the message, not the client, since either could
  // be gone by the time the queue gets to it.
  MainThreadQueue::Queue([alive = std::move(alive), held = std::move(held)] {
    // The lock keeps only the token alive, not the client. The client stays valid during the call
    // because its destructor runs on this same main thread.
    if (auto client = alive.lock()) (*client)->DispatchServerMessage(held.get());
  });
}

void TOrvClient::DispatchServerMessage(IServerMessage* message) {
  switch (message->Type()) {
    case kServerMessageConnectionTerminated:
      fNotifier.DoClientConnectionTerminated(this, message->Message());
      break;
    case kServerMessageNotification:
      // The parameters are held by a temporary that lives until the call returns; a receiver that
      // wants them longer has to take its own reference.
      fNotifier.DoServerMessageNotification(this, message->Message(), message->Params().get());
      break;
    // Messages of other types are dropped without a trace.
    default:
      break;
  }
}

}  // namespace velmoran
