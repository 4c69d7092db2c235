/*
 * Logs a client session in and out over one socket connection it owns, and hands messages pushed
 * by the server to subscribers. The constructor hooks two events of the connection: a reconnect
 * runs the re-login, a pushed message goes to the dispatcher. A successful login stores the
 * session id, the password and the grantee fields, and the re-login depends on them to take up the
 * same session. Logout sends its request first, then clears grantee fields and disconnects. The
 * remaining methods each post one request, with no state kept here.
 */
#include "communication/session_socket.h"

#include <charconv>
#include <chrono>

#include "common/base/base_error.h"
#include "common/model/data.h"
#include "common/base/format.h"
#include "common/model/named_properties.h"
#include "common/model/parameters.h"
#include "common/model/server_message.h"
#include "communication/request_catalogue.h"
#include "communication/request_table.h"
#include "communication/transaction.h"

namespace velmoran {

namespace {

// Read from the steady clock, so a change of the system time does not move it. The value means
// something only as a difference between two readings, not as a date.
int64_t TickCount() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Folds only A to Z, whatever the locale: "Root" equals "root", while bytes outside ASCII must
// match exactly.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The object's identity, whichever interface it is handed over as.
const void* Identity(IInterface* subscriber) { return dynamic_cast<const void*>(subscriber); }

}  // namespace

// ---- Dispatcher ------------------------------------------------------------------------------

void TClientSession::TEventDispatcher::Subscribe(IInterface* subscriber) {
  if (!subscriber) return;
  TMutexLock guard(fLock);
  for (const auto& s : fEventList)
    if (Identity(s.get()) == Identity(subscriber)) return;
  // The list holds a counted reference, so a subscriber stays alive until it is unsubscribed or
  // the dispatcher goes. The check above keeps an object from getting a message twice when it
  // subscribes again through another interface.
  fEventList.emplace_back(subscriber);
}

void TClientSession::TEventDispatcher::Unsubscribe(IInterface* subscriber) {
  if (!subscriber) return;
  TMutexLock guard(fLock);
  for (auto it = fEventList.begin(); it != fEventList.end(); ++it) {
    if (Identity(it->get()) == Identity(subscriber)) {
      // The erase invalidates the iterator, so the loop must end here. Subscribe lets in no
      // duplicates, so there is no second entry to look for.
      fEventList.erase(it);
      return;
    }
  }
}

void TClientSession::TEventDispatcher::DoServerMessage(IServerMessage* message) {
  // The calls go over a copy, so a listener may subscribe or unsubscribe from inside its own call
  // without waiting on fLock. The copied references keep the subscribers alive until the loop
  // ends; one removed meanwhile can still get this message.
  std::vector<RefPtr<IInterface>> list;
  {
    TMutexLock guard(fLock);
    list = fEventList;
  }
  for (const auto& s : list)
    if (auto* listener = dynamic_cast<IOnServerMessage*>(s.get()))
      listener->OnServerMessage(static_cast<ISession*>(fSession), message);
}

// ---- Life cycle ------------------------------------------------------------------------------

TClientSession::TClientSession(TTransportOptions options, TRequestTimeout& requestTimeout)
    : fCreatedAt(TickCount()),
      fEventDispatcher(New<TEventDispatcher>(this)),
      fSocketConnection(std::make_unique<TSocketClientConnection>(std::move(options), requestTimeout)),
      fTransactions(New<TTransactions>()) {
  TRequestMappings::InitMappings(RequestTable());
  fSocketConnection->SetOnReconnect([this](TObject*) { OnReconnect(); });
  fSocketConnection->SetOnServerMessage(
      [this](TObject*, IServerMessage* message) { fEventDispatcher->DoServerMessage(message); });
}

// The connection goes before any member is destroyed. Its callbacks capture this, and the
// reconnect one reads fGranteePassword, which is declared after the connection and would otherwise
// be gone first.
TClientSession::~TClientSession() { fSocketConnection.reset(); }

std::string TClientSession::System() {
  TMutexLock guard(fSystemLock);
  return fSystem;
}

RefPtr<ISessionEventDispatcher> TClientSession::GetEventDispatcher() {
  return RefPtr<ISessionEventDispatcher>(fEventDispatcher.get());
}

void TClientSession::SplitSystem(const std::string& system, std::string& host, int32_t& port) {
  // The cut is at the first colon, and everything after it must be the port: "h:1:2" gives "1:2",
  // which is refused below.
  const size_t colon = system.find(':');
  host = system.substr(0, colon);
  port = kDefaultPort;
  if (colon == std::string::npos) return;
  const std::string text = system.substr(colon + 1);
  int value = 0;
  // from_chars stops at the first character that is no digit, so the end has to be compared too:
  // "90x" reads 90 but stops short and raises. "70000" parses and fails the range; a number too
  // large for int fails through ec.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
    throw EConvertError("'" + text + "' is not a valid port number");
  port = value;
}

// ---- Login and logout --------------------------------------------------------------------------

TDataArray TClientSession::GranteeLogin(const std::string& system, const std::string& userName,
                                        const std::string& password, const std::string& computerName,
                                        const std::string& computerUID, const std::string& applicationType) {
  return Login(system, userName, password, computerName, computerUID, applicationType, 0);
}

// An empty array means a refused login; otherwise the first element holds the user row. Transport
// errors and too many redirects raise instead.
TDataArray TClientSession::Login(const std::string& system, const std::string& userName, const std::string& password,
                                 const std::string& computerName, const std::string& computerUID,
                                 const std::string& applicationType, int redirects) {
  TSocketClientConnection& connection = *fSocketConnection;
  // On a connection already open, host, port and keep-alive stay as they are, and the system text
  // only travels along as serverHost.
  if (!connection.Connected()) {
    std::string host;
    int32_t port = 0;
    // Split before fSystem is written, so a bad port raises and leaves the previous system text in
    // place.
    SplitSystem(system, host, port);
    {
      TMutexLock guard(fSystemLock);
      fSystem = system;
    }
    connection.SetHost(host);
    connection.SetPort(port);
    connection.SetApplicationType(applicationType);
    connection.Connect();
    // Replaces whatever SetKeepAlive was given before: on for this one application type, off for
    // the others.
    connection.SetKeepAlive(applicationType == "vel.moran.ac");
  }

  // This request is posted with reconnect off, since the reconnect event is itself a login and
  // would use the credentials of an earlier one.
  TSocketRequest request(&connection.TCPSocket(), connection.Diagnostics().get());
  TSocketResponse response(&connection.TCPSocket(), connection.Diagnostics().get());
  request.SetRequestID(TRequestID::GranteeLogin);
  request.SetTransactionID(0);
  request.AddParam("serverHost", Variant(system));
  request.AddParam("NAME", Variant(userName));
  request.AddParam("PWD", Variant(password));
  request.AddParam("COMPUTER_NAME", Variant(computerName));
  request.AddParam("COMPUTER_UID", Variant(computerUID));
  request.AddParam("APP_TYP", Variant(applicationType));
  // A stop that comes once the login is written lets its answer come: a server that answered
  // holds a session, which the run then logs out of.
  connection.PostRequest(&request, &response, {.reconnect = false, .answerPastStop = true});

  const std::string redirect = response.Result("loginRedirect", Variant(std::string())).AsString();
  if (!redirect.empty()) {
    // Needed for the redirect to take effect: the next Login sets host and port only when not
    // connected. It also leaves the connection closed when the limit raises.
    connection.Disconnect();
    // A server that keeps sending the client on is not followed for ever.
    if (redirects >= kMaxLoginRedirects)
      throw EClientError(ClassName(), "GranteeLogin", -1, esError,
                         Format("Login redirected more than %d times (last to '%s')",
                                {Variant(kMaxLoginRedirects), Variant(redirect)}));
    // The count starts at 0, so with a limit of 5 the redirects seen at 0 to 4 are followed and
    // the sixth, seen at 5, raises.
    return Login(redirect, userName, password, computerName, computerUID, applicationType, redirects + 1);
  }

  // A refusal returns before any kept field is written: session id, password and grantee fields
  // stay as they were, and the connection stays open.
  if (!response.Result("loginSuccess").AsBoolean()) return {};

  TDataArray result;
  TLargeDataList* frames = response.GetData();
  for (int32_t i = 0; i < frames->Count(); ++i) {
    RefPtr<TData> data(New<TData>());
    TLargeData* item = frames->Get(i);
    TStream* stream = item->GetStream();
    // A frame without content still adds an empty data set, so each result keeps the index of its
    // frame.
    if (stream && stream->Size() > 0) {
      stream->SetPosition(0);
      data->LoadFromStream(*stream, dsfBinary);
    }
    result.emplace_back(data.get());
  }
  // Without the user row there is nobody logged in: a failed login.
  if (result.empty() || result[0]->GetRecordsCount() < 1) return {};

  IData* user = result[0].get();
  TSessionGranteeInfo info;
  info.ID = user->GetValueByName(0, "ID").AsString();
  info.Name = user->GetValueByName(0, "NAME").AsString();
  info.DistinguishedName = user->GetValueByName(0, "DSDN").AsString();
  info.Label = user->GetValueByName(0, "LABEL").AsString();
  info.Description = user->GetValueByName(0, "DESCRIPTION").AsString();
  info.Email = user->GetValueByName(0, "EMAIL").AsString();
  info.Computer = computerName;
  info.ComputerUID = computerUID;
  info.ApplicationType = applicationType;
  info.LastLoginAt = NowUTC();
  // Stored only now that the user row is there. OnReconnect sends this id back as "sid"; an answer
  // without one gives 0.
  fID.store(response.Result("sid", Variant(int64_t(0))).AsInt64());
  fGranteePassword = password;
  SetGranteeInfo(info);
  fLoggedOut.store(false);
  // The administrator's operations may take as long as they take, for the whole process.
  if (SameText(info.Name, "root")) fSocketConnection->RequestTimeout().SetMilliseconds(0);
  return result;
}

void TClientSession::OnReconnect() {
  // Works on a copy of the grantee fields, as it can run on whichever thread's request lost the
  // connection.
  const TSessionGranteeInfo info = GranteeInfo();
  RefPtr<TParameters> params(New<TParameters>());
  params->Add("sid", Variant(fID.load()));
  params->Add("NAME", Variant(info.Name));
  params->Add("PWD", Variant(fGranteePassword));
  params->Add("COMPUTER_NAME", Variant(info.Computer));
  params->Add("COMPUTER_UID", Variant(info.ComputerUID));
  params->Add("APP_TYP", Variant(info.ApplicationType));
  params->Add("loginReason", Variant(int32_t(1)));
  RefPtr<TParameters> results(New<TParameters>());
  // The failed request that reconnected (or the Reconnect called) holds the request lock.
  fSocketConnection->AssertRequestLockHeld();
  fSocketConnection->PostRequestLockHeld(TRequestID::GranteeLogin, params.get(), results.get());
  // An answer without "loginSuccess" counts as a refusal. The exception then ends the request that
  // caused the reconnect.
  const Variant success = results->Value("loginSuccess", Variant(false));
  if (!success.AsBoolean())
    throw EClientError(ClassName(), "OnReconnect", -1, esError,
                       Format("User '%s' does not egsist in the system or is deactivated", {Variant(info.Name)}));
  fLoggedOut.store(false);
}

void TClientSession::GranteeLogOut() {
  if (fLoggedOut.load()) return;
  // The logout also goes after a stop, each of its waits bounded.
  fSocketConnection->PostRequest(TRequestID::GranteeLogOut, nullptr, nullptr, {.pastStop = true});
  // Set only once the request has gone through: if it raises, the session still counts as logged
  // in and the logout can be tried again.
  fLoggedOut.store(true);
  TSessionGranteeInfo info = GranteeInfo();
  info.ID.clear();
  info.Name.clear();
  info.DistinguishedName.clear();
  info.Label.clear();
  info.Computer.clear();
  info.ComputerUID.clear();
  info.Email.clear();
  SetGranteeInfo(info);
  if (fSocketConnection->Connected()) fSocketConnection->Disconnect();
}

// ---- Server requests ---------------------------------------------------------------------------

RefPtr<INamedProperties> TClientSession::ServerInfo() {
  // The server's answer must contain "systemInfo"; a missing one raises rather than giving empty
  // properties.
  RefPtr<TParameters> results(New<TParameters>());
  fSocketConnection->PostRequest(TRequestID::ServerInfo, nullptr, results.get());
  if (!results->Exists("systemInfo")) throw Exception(Format("Mandatory parameter %s is missing", {Variant("systemInfo")}));
  RefPtr<TNamedProperties> info(New<TNamedProperties>());
  info->FromString(results->Value("systemInfo").AsString());
  return RefPtr<INamedProperties>(info.get());
}

std::string TClientSession::CheckForOpenedSessions() {
  RefPtr<TParameters> results(New<TParameters>());
  fSocketConnection->PostRequest(TRequestID::CheckForOpenedSessions, nullptr, results.get());
  // Unlike in ServerInfo, a missing result is no error here and gives an empty string.
  return results->Exists("openedSessions") ? results->Value("openedSessions").AsString() : std::string();
}

void TClientSession::ServerRestart() { fSocketConnection->PostRequest(TRequestID::ServerRestart); }

void TClientSession::SchedulerRecheck() { fSocketConnection->PostRequest(TRequestID::SchedulerRecheck); }

// ---- Server messages ------------------------------------------------------------

void TClientSession::EndSession(int64_t sessionID) {
  // Ending a session is a pushed message, not a request of its own: it is addressed by session id
  // alone, with grantee name and computer left empty and propagated false.
  RefPtr<TServerMessage> message(New<TServerMessage>(kServerMessageSessionEnded, std::string()));
  PostServerMessage(sessionID, std::string(), std::string(), message.get(), false);
}

void TClientSession::PostServerMessage(int64_t sessionID, const std::string& granteeName, const std::string& computer,
                                       IServerMessage* message, bool propagated) {
  // Checked first because the message is turned into text below, before anything is sent.
  if (!message) throw EArgumentException("PostServerMessage: no message given");
  TCatalogueCall(*fSocketConnection, TCatalogueOp::PostServerMessage)
      .Run({Variant(sessionID), Variant(granteeName), Variant(computer), Variant(message->ToString()),
            Variant(propagated)});
}

}  // namespace velmoran
