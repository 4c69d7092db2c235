#include "communication/socket_client_connection.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <random>

#include "common/base/base_error.h"
#include "common/services/environment.h"
#include "common/base/format.h"
#include "common/services/log.h"
#include "common/services/log_warning.h"
#include "communication/json_object_reader.h"
#include "communication/request_mappings.h"
#include "communication/server_not_accessible.h"
#include "communication/system_info.h"
#include "platform/main_thread_queue.h"
#include "platform/request_cut.h"
#include "platform/transport.h"
#include "platform/network_interfaces.h"

namespace velmoran {

namespace {

constexpr const char kMagic[] = "VELmORAn";
// The handshake reply is one small JSON object.
constexpr size_t kMaxHandshakeReply = 1024 * 1024;
// A pushed message is a small JSON object.
constexpr size_t kMaxServerMessage = 16 * 1024 * 1024;

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Logs the exception being handled where it is not passed on: `what` names the work
// that failed.
void LogIgnoredError(const std::string& what) {
  try {
    throw;
  } catch (const std::exception& e) {
    Log().LogError(what + " failed", e.what());
  } catch (...) {
    Log().LogError(what + " failed", "an error of unknown type");
  }
}

}  // namespace

int64_t TSocketClientConnection::NewClientConnectionID() {
  static std::atomic<uint32_t> next{[] {
    std::random_device device;
    return static_cast<uint32_t>(device());
  }()};
  const auto value = static_cast<int32_t>(next.fetch_add(1));
  return value < 0 ? -static_cast<int64_t>(value) : value;
}

TSocketClientConnection::TSocketClientConnection(TTransportOptions options, TRequestTimeout& requestTimeout)
    : TSocketClientConnection(std::make_unique<TTcpTransport>(std::move(options)), requestTimeout) {}

TSocketClientConnection::TSocketClientConnection(std::unique_ptr<TTransport> transport, TRequestTimeout& requestTimeout)
    : fTCPConnection(std::move(transport)),
      fRequestTimeout(requestTimeout),
      fClientConnectionID(NewClientConnectionID()) {
  VELMORAN_ASSERT(fTCPConnection != nullptr, "TCP Connection is not set");
  fTCPConnection->SetReadTimeout(6000);
}

TSocketClientConnection::~TSocketClientConnection() {
  // The timers go first: no tick may run against a connection that is being freed.
  fKeepAlive.store(false);
  fEnableServerMessages.store(false);
  ApplyKeepAlive();
  ApplyServerMessages();
  try {
    Disconnect();
  } catch (...) {
    LogIgnoredError("Disconnecting from " + fHost);
  }
}

void TSocketClientConnection::Connect() {
  fServerConnectionID = 0;
  try {
    OpenTransport();
    OnConnected(this);
    Log().LogInfo("Connected to " + fHost + ":" + std::to_string(fPort) + " (" + fTCPConnection->ProtocolName() + ")");
    ExchangeConnectionInfo(crConnect);
    if (fOnConnect) fOnConnect(this);
  } catch (const ESocketError& e) {
    fTCPConnection->Disconnect();
    // A stop cut the connect short: the server is not at fault.
    if (RequestsCutShort()) throw;
    EServerNotAccessible failure(fHost, fPort, e.what(), dynamic_cast<const EConnectFailed*>(&e) != nullptr,
                                 dynamic_cast<const EHostNotResolved*>(&e) != nullptr);
    // The raised text names the host only; the log also has the port and the system's reason.
    Log().LogError(failure.Message(), failure.Cause());
    throw failure;
  } catch (...) {
    fTCPConnection->Disconnect();
    throw;
  }
  ApplyKeepAlive();
  ApplyServerMessages();
}

void TSocketClientConnection::OpenTransport() {
  try {
    fTCPConnection->Connect(fHost, static_cast<uint16_t>(fPort));
  } catch (const ETLSTimeout&) {
    // The transport closed its socket. Its connect time-out bounds the connect and the
    // handshake together.
    const auto* tcp = dynamic_cast<const TTcpTransport*>(fTCPConnection.get());
    throw NoAnswer("the TLS handshake", tcp ? tcp->Options().connectTimeoutMs : 0);
  }
  const std::string tlsFailure = fTCPConnection->TLSFailure();
  if (!tlsFailure.empty())
    LogWarning("The TLS connection to " + fHost + ":" + std::to_string(fPort) + " failed (" + tlsFailure +
               "); the settings allow plain TCP, so everything on this connection (records, documents, the "
               "applications' results) crosses it unencrypted, and the login's password enciphered only with a "
               "key every copy of this program holds");
  fTCPConnection->SetReadTimeout(kReadTimeoutMs);
  fTCPConnection->SetNoDelay(true);
  fTCPConnection->SetKeepAlive(true, kKeepAliveIdleMs, kKeepAliveIntervalMs);
}

EServerNoAnswer TSocketClientConnection::NoAnswer(const std::string& awaited, int waitedMs) const {
  const std::string within = waitedMs <= 0     ? " in time"
                             : waitedMs < 1000 ? " within " + std::to_string(waitedMs) + " ms"
                                               : " within " + std::to_string(waitedMs / 1000) + " s";
  return EServerNoAnswer("No answer from the server at " + fHost + ":" + std::to_string(fPort) + " to " + awaited +
                         within +
                         ": check that the host and port name this system's server (another program may take the "
                         "connection and never answer), and that the server runs there and is not overloaded.");
}

void TSocketClientConnection::Disconnect() {
  if (fTCPConnection->Connected()) {
    fTCPConnection->Disconnect();
    OnDisconnected(this);
  } else {
    fTCPConnection->Disconnect();
  }
  fServerConnectionID = 0;
}

bool TSocketClientConnection::Connected() {
  try {
    return fTCPConnection->Connected();
  } catch (...) {
    LogIgnoredError("Checking the connection to " + fHost);
    return false;
  }
}

void TSocketClientConnection::OnDisconnected(TObject* sender) {
  if (fOnDisConnect) fOnDisConnect(sender);
}

void TSocketClientConnection::ExchangeConnectionInfo(TConnectionReason reason) {
  TConnectionInfo info;
  info.Reason = reason;
  info.LastConnected = fLastConnected;
  info.ClientConnectionID = fClientConnectionID;
  info.ServerConnectionID = fServerConnectionID;
  info.Computer = Environment().Computer();
  const std::vector<std::string> addresses = LocalIPAddresses();
  if (!addresses.empty()) info.IPAddress = addresses.back();
  const std::vector<std::string> macs = GetMACAddresses();
  if (!macs.empty()) info.MACAddress = macs.back();
  info.OS = OperatingSystemDescription();
  info.App = fApplicationType;
  try {
    fTCPConnection->WriteAll(std::string(kMagic) + info.ToString());
    // The reply has no length prefix: it is read as one whole JSON object, however many
    // pieces it arrives in, within the read time-out.
    info.FromString(ReadJsonObject(*fTCPConnection, kMaxHandshakeReply));
    if (info.Refused)
      throw EClientError(ClassName(), "ExchangeConnectionInfo", -1, esError, info.RefusedReason);
  } catch (const EReadTimeout&) {
    fTCPConnection->Disconnect();
    throw NoAnswer("the connection's handshake", kReadTimeoutMs);
  } catch (...) {
    // A connection whose handshake failed is of no use and is not left open.
    fTCPConnection->Disconnect();
    throw;
  }
  fClientConnectionID = info.ClientConnectionID;
  fServerConnectionID = info.ServerConnectionID;
  fLastConnected = info.LastConnected;
}

// ---- Requests ---------------------------------------------------------------------------

void TSocketClientConnection::PostRequest(TSocketRequest* request, TSocketResponse* response, const TPostCall& call) {
  VELMORAN_ASSERT(!call.data && call.transactionID == 0, "The request carries its own data and transaction");
  Post(request, response, call);
}

void TSocketClientConnection::PostRequestLockHeld(TSocketRequest* request, TSocketResponse* response,
                                                  const TPostCall& call) {
  VELMORAN_ASSERT(!call.data && call.transactionID == 0, "The request carries its own data and transaction");
  PostLockHeld(request, response, call);
}

void TSocketClientConnection::BeginPost(const TPostCall& call, std::optional<TRequestsPastStop>& pastStop) {
  // A request restarts the keep-alive countdown; without keep-alive there is none to restart
  // (a timer that is still there is being switched off) and the timer lock is not taken.
  if (fKeepAlive.load()) {
    TMutexLock guard(fTimerLock);
    if (fKeepAliveTimer) fKeepAliveTimer->SetIntervalElapsed(0);
  }
  if (call.pastStop) pastStop.emplace();
}

void TSocketClientConnection::RaisePostFailure(const EBaseError& failure) {
  if (failure.Data() && failure.ErrorCode() == kErrorCodeSessionEnded && fOnServerMessage) {
    // The server no longer knows this session: tell the session as if the server had
    // pushed the message, then end the caller's operation without a message.
    RefPtr<TServerMessage> message(New<TServerMessage>(kServerMessageSessionEnded, failure.Description()));
    DispatchServerMessage(message.get());
    throw EAbort("Operation aborted");
  }
  throw;
}

void TSocketClientConnection::Post(TSocketRequest* request, TSocketResponse* response, const TPostCall& call) {
  std::optional<TRequestsPastStop> pastStop;
  BeginPost(call, pastStop);
  try {
    TMainThreadServingLock requestLock(fRequestSync);
    PostAttempts(request, response, call);
  } catch (const EBaseError& e) {
    // The lock is released: the session may post again (its logout) while it takes the message.
    RaisePostFailure(e);
  }
}

void TSocketClientConnection::PostLockHeld(TSocketRequest* request, TSocketResponse* response,
                                           const TPostCall& call) {
  std::optional<TRequestsPastStop> pastStop;
  BeginPost(call, pastStop);
  try {
    PostAttempts(request, response, call);
  } catch (const EBaseError& e) {
    RaisePostFailure(e);
  }
}

void TSocketClientConnection::PostAttempts(TSocketRequest* request, TSocketResponse* response, const TPostCall& call) {
  // A post inside the re-login of a reconnect never reconnects again.
  const bool mayReconnect = call.reconnect && fReconnectDepth == 0;
  const int timeoutMs = call.timeoutMs.value_or(fRequestTimeout.Milliseconds());
  auto notAvailable = [&] {
    return EClientError(ClassName(), "PostRequest", -1, esError,
                        Format("Server %s:%d is not available!", {Variant(fHost), Variant(fPort)}));
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool written = false;
    std::exception_ptr failure;
    if (call.requireTLS && !fTCPConnection->UsingTLS())
      throw EClientError(ClassName(), "PostRequest", -1, esError,
                         Format("The request %s carries a password and is sent only over a TLS connection",
                                {Variant(request->GetRequest())}));
    // A request not yet written when a stop came is not sent; the connection stays as it is
    // (platform/request_cut.h).
    if (RequestsCutShort()) throw ESocketError(kCutShortText);
    try {
      ReadServerMessages();
      fServerTimeStart = NowUTC();
      request->SetClientConnectionID(fClientConnectionID);
      request->SetServerConnectionID(fServerConnectionID);
      request->Send();
      written = true;
      std::optional<TAnswerPastStop> answerPastStop;
      if (call.answerPastStop) answerPastStop.emplace();
      AwaitResponse(timeoutMs);
      response->Receive(timeoutMs);
      fServerTime = response->GetServerTime();
      if (!response->Result("success", Variant(true)).AsBoolean())
        EBaseError::RaiseException(response->Result("error", Variant(std::string())).AsString());
      return;
    } catch (const ESocketError&) {
      failure = std::current_exception();
    } catch (const EConnClosedGracefully&) {
      failure = std::current_exception();
    } catch (const EReadTimeout&) {
      // The read that timed out closed the connection already (AwaitResponse, a pushed
      // message's read, the response's Receive): late bytes are never read as the next answer.
      TRequestMapping mapping;
      const int32_t id = request->GetRequestID();
      throw NoAnswer("the request " + (TRequestMappings::Find(id, mapping) ? mapping.Name : std::to_string(id)),
                     timeoutMs);
    }
    // A stop cut the wait short: the server is not asked again (platform/request_cut.h); the
    // answer that may still come must never be read as the next request's.
    if (RequestsCutShort()) {
      fTCPConnection->Disconnect();
      std::rethrow_exception(failure);
    }
    if (mayReconnect) ReconnectLockHeld();
    if (!Connected()) throw notAvailable();
    // Sending again is safe only when the server cannot have applied the request.
    if (written && !TRequestMappings::SafeToSendAgain(request->GetRequestID())) std::rethrow_exception(failure);
  }
  // Both attempts failed although the link is up: never report an unfilled response as
  // an answer.
  throw notAvailable();
}

void TSocketClientConnection::PostShortForm(TRequestID requestID, IParameters* params, IParameters* results,
                                            const TPostCall& call, TPostMember post) {
  TSocketRequest request(fTCPConnection.get(), fDiagnostics.get());
  TSocketResponse response(fTCPConnection.get(), fDiagnostics.get());
  request.SetRequestID(requestID);
  request.SetTransactionID(call.transactionID);
  if (params) {
    for (int32_t i = 0; i < params->Count(); ++i) {
      RefPtr<IParameter> p = params->Get(i);
      request.AddParam(p->GetName(), p->GetValue());
    }
  }
  if (call.data) request.GetData()->Add(call.data, call.encoded, false);
  (this->*post)(&request, &response, call);
  if (results) {
    RefPtr<IParameters> got = response.GetResults();
    for (int32_t i = 0; i < got->Count(); ++i) {
      RefPtr<IParameter> p = got->Get(i);
      results->Add(p->GetName(), p->GetValue());
    }
  }
}

void TSocketClientConnection::PostRequest(TRequestID requestID, IParameters* params, IParameters* results,
                                          const TPostCall& call) {
  PostShortForm(requestID, params, results, call, &TSocketClientConnection::Post);
}

void TSocketClientConnection::PostRequestLockHeld(TRequestID requestID, IParameters* params, IParameters* results,
                                                  const TPostCall& call) {
  PostShortForm(requestID, params, results, call, &TSocketClientConnection::PostLockHeld);
}

void TSocketClientConnection::Reconnect() {
  TMainThreadServingLock requestLock(fRequestSync);
  ReconnectLockHeld();
}

void TSocketClientConnection::ReconnectLockHeld() {
  fTCPConnection->Disconnect();
  try {
    OpenTransport();
    if (fTCPConnection->Connected()) {
      ExchangeConnectionInfo(crReconnect);
      Log().LogInfo("Reconnected to " + fHost + ":" + std::to_string(fPort));
      if (fOnReconnect) {
        ++fReconnectDepth;
        struct Depth {
          int& d;
          ~Depth() { --d; }
        } depth{fReconnectDepth};
        fOnReconnect(this);
      }
    }
  } catch (const ESocketError&) {
    throw EClientError(ClassName(), "Reconnect", -1, esError, "Server '" + fHost + "' is not available!");
  } catch (const EConnClosedGracefully&) {
    throw EClientError(ClassName(), "Reconnect", -1, esError, "Server '" + fHost + "' is not available!");
  }
}

TDateTime TSocketClientConnection::GetServerTime() {
  // No time reported (no response yet, or one without "time"): unknown, not the time
  // passed since the request.
  const TDateTime reported = fServerTime;
  return IsNoDate(reported) ? 0 : reported + (NowUTC() - fServerTimeStart);
}

TDateTime TSocketClientConnection::GetLastRequestAt() { return fServerTime; }

// ---- Pushed messages ----------------------------------------------------------------------

void TSocketClientConnection::ReadServerMessages() {
  // Asking whether the connection is up takes in what has arrived, without waiting.
  if (!Connected()) return;
  uint8_t next = 0;
  while (fTCPConnection->Buffered() > 0 && fTCPConnection->PeekByte(next, 0)) {
    if (IsBlank(next)) {
      fTCPConnection->ReadExact(&next, 1);
      continue;
    }
    // Anything else is the start of a frame, which belongs to its own reader.
    if (next != '{') return;
    ReadServerMessage();
  }
}

void TSocketClientConnection::ReadServerMessage() {
  std::string text;
  try {
    text = ReadJsonObject(*fTCPConnection, kMaxServerMessage);
  } catch (...) {
    // Part of a message may have been taken: what follows can no longer be read in step.
    fTCPConnection->Disconnect();
    throw;
  }
  RefPtr<TServerMessage> message(New<TServerMessage>());
  message->FromString(text);
  DispatchServerMessage(message.get());
}

void TSocketClientConnection::AwaitResponse(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  // Pushed messages that come first are read with the response's time-out as well.
  fTCPConnection->SetReadTimeout(timeoutMs);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int wait = -1;
    if (timeoutMs > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    uint8_t next = 0;
    if (!fTCPConnection->PeekByte(next, wait)) {
      // What arrives late must never be read as the answer to the next request.
      fTCPConnection->Disconnect();
      throw EReadTimeout("Read timed out.");
    }
    if (IsBlank(next)) {
      fTCPConnection->ReadExact(&next, 1);
    } else if (next == '{') {
      ReadServerMessage();
    } else {
      return;
    }
  }
}

void TSocketClientConnection::DispatchServerMessage(IServerMessage* message) {
  // Only the flag: this may run on a pool thread that holds the request lock while a tick
  // waits for it on the main thread; the timer itself goes with the next tick.
  if (message->Type() == kServerMessageSessionEnded) fKeepAlive.store(false);
  if (fOnServerMessage) fOnServerMessage(this, message);
}

void TSocketClientConnection::ProcessServerMessages() {
  TMainThreadServingLock requestLock(fRequestSync);
  try {
    if (Connected()) ReadServerMessages();
  } catch (const ESocketError&) {
  } catch (const EConnClosedGracefully&) {
  }
}

// ---- Keep-alive and polling -----------------------------------------------------------------

void TSocketClientConnection::SetKeepAlive(bool value) {
  if (fKeepAlive.exchange(value) == value) return;
  if (Connected()) ApplyKeepAlive();
}

void TSocketClientConnection::ApplyKeepAlive() {
  std::unique_ptr<TThreadTimer> gone;
  TMutexLock guard(fTimerLock);
  if (!fKeepAlive.load()) {
    gone = std::move(fKeepAliveTimer);
    return;
  }
  if (!fKeepAliveTimer) {
    fKeepAliveTimer = std::make_unique<TThreadTimer>();
    fKeepAliveTimer->SetInterval(kKeepAliveInterval);
    fKeepAliveTimer->SetOnTimer([this](TThreadTimer*) { KeepAliveTick(); });
  }
  fKeepAliveTimer->SetEnabled(true);
}

void TSocketClientConnection::ApplyServerMessages() {
  std::unique_ptr<TThreadTimer> gone;
  TMutexLock guard(fTimerLock);
  if (!fEnableServerMessages.load()) {
    gone = std::move(fServerMessagesTimer);
    return;
  }
  if (!fServerMessagesTimer) {
    fServerMessagesTimer = std::make_unique<TThreadTimer>();
    fServerMessagesTimer->SetInterval(kServerMessagesInterval);
    fServerMessagesTimer->SetOnTimer([this](TThreadTimer*) { ServerMessagesTick(); });
  }
  fServerMessagesTimer->SetEnabled(true);
}

void TSocketClientConnection::KeepAliveTick() {
  if (!fKeepAlive.load()) {
    // Switched off by the server (session ended): the timer frees itself.
    ApplyKeepAlive();
    return;
  }
  try {
    if (fServerConnectionID != 0) PostRequest(TRequestID::KeepAlive);
  } catch (...) {
    LogIgnoredError("The keep-alive request");
  }
}

void TSocketClientConnection::ServerMessagesTick() {
  try {
    ProcessServerMessages();
  } catch (...) {
    LogIgnoredError("Reading the server's messages");
  }
}

}  // namespace velmoran
