/*
 * Builds a session around a communication session, clones it, takes it down, and answers questions
 * about the server and the versions. Both public ways of construction end in the constructor that
 * subscribes to server messages, which the destructor undoes after the logout. The server getters
 * and checks read fServerInfo through ServerInfoText or directly, so without it the texts are
 * empty, apart from the default system name.
 */
#include "client/binding/engine/v8_context.h"
#include "client/binding/templates/class_template.h"
#include "client/records/classes/data_class.h"
#include "client/session/session.h"
#include "client/records/grantees/grantee.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/model/named_properties.h"
#include "common/services/cache.h"
#include "common/services/log.h"


namespace velmoran {

namespace {

// An empty creator and one that answers null end alike, in an EClientError raised before any
// member of the session is set.
RefPtr<ISession> CreateOp(const TSessionCreator& creator) {
  RefPtr<ISession> op = creator ? creator() : RefPtr<ISession>();
  if (!op) throw EClientError("TSession", "Create", -1, esError, "The session creator gave no communication session.");
  return op;
}

}  // namespace

TSession::TSession(TSessionCreator sessionCreator, TErrorCallback errorCallback, TSessionServices services)
    : TSession(CreateOp(sessionCreator), std::move(errorCallback), std::move(services)) {
  // The delegated constructor has only called the creator through a reference, so it is still
  // whole here and can be moved into the field that Clone needs.
  fSessionCreator = std::move(sessionCreator);
}

TSession::TSession(RefPtr<ISession> op, TErrorCallback errorCallback, TSessionServices services)
    : fOp(std::move(op)), fErrorCallback(std::move(errorCallback)), fServices(std::move(services)) {
  // Moves the record options out of the services, which keep an empty set; fServices alone
  // therefore no longer carries them.
  fRecordOptions = std::exchange(fServices.records, {});
  VELMORAN_ASSERT(fOp != nullptr, "The session needs a communication session");
  fOp->GetEventDispatcher()->Subscribe(static_cast<IOnServerMessage*>(this));
}

TSession::~TSession() {
  // Must come first: the logout still needs fOp, which is let go below.
  Logout();
  Quietly("leaving the server messages",
          [this] { fOp->GetEventDispatcher()->Unsubscribe(static_cast<IOnServerMessage*>(this)); });
  fOp = nullptr;
  // The cache belongs to the whole process, so a clone that goes leaves it to its origin.
  if (!fIsClone) Quietly("clearing the local cache", [] { Cache().Clear(); });
}

// The destructor relies on this to get through all its steps: a failed one does not stop the next.
// Exceptions not derived from std::exception are dropped without a log entry.
void TSession::Quietly(const char* what, const std::function<void()>& work) noexcept {
  try {
    work();
  } catch (const std::exception& e) {
    try {
      Log().LogError(std::string("TSession: ") + what + " failed", e.what());
    } catch (...) {
    }
  } catch (...) {
  }
}

std::unique_ptr<TSession> TSession::Clone() {
  if (!fSessionCreator)
    throw EClientError("TSession", "Clone", -1, esError, "The session cannot be cloned: it has no session creator.");
  // The clone keeps the creator, so that a clone of a clone is made the same way.
  auto clone = std::make_unique<TSession>(fSessionCreator, fErrorCallback, fServices);
  // Set after construction, so the constructor cannot tell a clone from an origin.
  clone->fIsClone = true;
  clone->fClient = fClient;
  // Only the plain pointers are copied; fOwnedEngine and fContext stay null in the clone, so the
  // origin remains the owner.
  clone->fJavaScriptEngine = fJavaScriptEngine;
  clone->_js_context = _js_context;
  clone->fIsDeveloperMode = fIsDeveloperMode;
  // Copied separately because the services handed to the clone's constructor have had their record
  // options taken out.
  clone->fRecordOptions = fRecordOptions;
  return clone;
}

RefPtr<INamedProperties> TSession::ServerInfo() const { return fServerInfo; }

bool TSession::LoggedAdministrator() const { return fLoggedUser && fLoggedUser->IsAdministrator(); }

TUser* TSession::AdministrationUser() const noexcept { return LoggedAdministrator() ? fLoggedUser.get() : nullptr; }

void TSession::SetEnableLocalizationLogging(bool value) noexcept {
  if (value == fEnableLocalizationLogging) return;
  // Once logged in, true holds only in developer mode: a user without it who passes true keeps
  // false. Before login the value is stored as given.
  fEnableLocalizationLogging = IsLoggedIn() ? value && fIsDeveloperMode : value;
}

std::string TSession::GetApplicationType() { return fOp->Grantee()->GetGranteeApplicationType(); }

// A communication session that is no IClientSession counts as not secure.
bool TSession::IsSecureConnection() {
  auto* client = dynamic_cast<IClientSession*>(fOp.get());
  return client && client->IsSecureConnection();
}

void TSession::OnServerMessage(ISession*, IServerMessage* message) {
  if (fOnServerMessage) fOnServerMessage(message);
}

// --- Version checks

void TSession::CheckServerSupport() {
  if (CheckServerSupportSilent()) return;
  throw EClientError("TSession", "CheckServerSupport", -1, esError,
                     std::string("Client application ") + kClientVersion + " reuires server version " +
                         kClientVersionMajor + "." + kClientVersionMinor + ". Current server version " +
                         ServerInfoVersion());
}

bool TSession::CheckServerSupportSilent() { return ServerVersionFits(ServerInfoVersion()); }

bool TSession::CheckServerVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check) {
  const auto version = ParseVersion(ServerInfoVersion(), false);
  // A version that could not be parsed answers false for every kind of check, so false does not
  // prove that the server is older.
  return version && CompareVersion(*version, {major, minor, build}, check);
}

bool TSession::CheckVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check) {
  const auto version = ParseVersion(kClientVersion, true);
  return version && CompareVersion(*version, {major, minor, build}, check);
}

// --- Server information

std::string TSession::ServerInfoText(const std::string& name) {
  // Missing server information, a missing property and an empty value all give the same empty
  // text.
  if (!fServerInfo) return {};
  RefPtr<INamedProperty> property = fServerInfo->Get(name);
  return property ? V2Str(property->GetValue()) : std::string();
}

bool TSession::ServerHasCommand() {
  RefPtr<INamedProperty> property = fServerInfo ? fServerInfo->Get("serverHasCommand") : nullptr;
  return property && V2Bool(property->GetValue(), false);
}

std::string TSession::ServerHost() { return ServerInfoText("serverHost"); }
std::string TSession::ServerInfoVersion() { return ServerInfoText("serverVersion"); }
std::string TSession::SystemId() { return ServerInfoText("systemId"); }
std::string TSession::SystemVersion() { return ServerInfoText("SystemVersion"); }

std::string TSession::SystemName() {
  const std::string name = ServerInfoText("systemName");
  return name.empty() ? std::string(kDefaultSystemName) : name;
}

// The roles of a session for callers that hold the session itself.
TSessionScriptHost& ScriptHostOf(TSession& session) noexcept { return session; }
// The conversion to a role needs the full TSession type; a caller that has only its declaration
// can get the role through these functions.
TSessionLoginState& LoginStateOf(TSession& session) noexcept { return session; }
TSessionCachesAndSettings& CachesAndSettingsOf(TSession& session) noexcept { return session; }
TSessionTypedLists& TypedListsOf(TSession& session) noexcept { return session; }

}  // namespace velmoran
