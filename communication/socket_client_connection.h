// TSocketClientConnection: the client's one connection to the server, over TLS (or plain
// TCP when the settings allow it and the TLS layer fails). Every connect and reconnect
// tries TLS first, and each fall-back to plain is logged as a warning that the default log
// settings show: someone on the path can make the TLS layer fail, and a plain server looks
// the same, so allowing plain accepts cleartext, but never for longer than one connection.
// Every connect is followed by the handshake: the client writes the
// 8-character magic "VELmORAn" and its TConnectionInfo as JSON, the server answers with
// its own, which assigns the connection ids every later frame carries (or refuses).
//
// The server's certificate is verified (chain and host name) against the CA file of the
// transport options or the system store. Which protocol is in use is logged on connect.
//
// Threads: connect, the handshake and disconnect run on the thread that logs in, or
// inside a request that holds the connection's request lock; the handshake is not framed,
// so nothing else reads or writes the connection meanwhile.
//
// Requests: PostRequest sends one request and reads its response under the request lock
// fRequestSync (a plain exclusive lock; it does not nest: code that holds it posts with
// PostRequestLockHeld, and the compiler checks which side each caller is on). A main-thread wait for the lock drains the main-thread queue (it is taken
// as a TMainThreadServingLock), so a pool thread that holds the lock while handing work to
// the main thread cannot deadlock.
// The lock guards the transport, the server time and the connection ids while a request
// runs; pushed messages are read only under it, so they never interleave with a response.
//
// Pushed messages: the server may write a JSON object ("_type", "_message", "_params")
// between frames. Before a request is sent the bytes already received are read as such
// messages, and while a response is awaited a "{" where a frame length would start is
// always a pushed message (a length whose first byte is 0x7B would exceed every frame
// limit). Each message reaches OnServerMessage once, on the thread that read it.
//
// A second attempt after a transport failure is made only when the request cannot have
// been applied by the server: it was not completely written, or its row of the request
// table marks it safe to send again. A write that the server may already have applied would
// otherwise be applied twice.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/base/date_time.h"
#include "common/base/interfaced_object.h"
#include "common/contracts/session_contract.h"
#include "common/model/parameters.h"
#include "common/model/server_message.h"
#include "communication/connection_info.h"
#include "communication/request_timeout.h"
#include "communication/socket_request.h"
#include "communication/thread_timer.h"
#include "platform/exception.h"
#include "platform/mutex.h"
#include "platform/stream.h"
#include "platform/tcp_transport.h"

namespace velmoran {

class EBaseError;
class TRequestsPastStop;

using TNotifyCallback = std::function<void(TObject* sender)>;
using TOnSocketServerMessageEvent = std::function<void(TObject* sender, IServerMessage* message)>;

// A wait for the server that timed out: the TLS handshake of a connect, the reply to the
// connection's handshake, or a request's response. Its text names the server's host and
// port, what was awaited (for how long, where the connection knows it) and what to check; it
// is the transport's read time-out (EReadTimeout) told again, so callers that catch that
// catch it.
VELMORAN_EXCEPTION_CLASS(EServerNoAnswer, EReadTimeout);

// Pushed message type: the server has ended this client's session.
inline constexpr uint32_t kServerMessageSessionEnded = 100001;
// The server's error code for a session it no longer knows.
inline constexpr const char* kErrorCodeSessionEnded = "159";

// How one request is posted.
struct TPostCall {
  // The short form only (the full form's request carries its own): one data item holding
  // this stream (not owned) with its encoded flag, and the request's transaction id.
  TStream* data = nullptr;
  bool encoded = false;
  int64_t transactionID = 0;
  // The time the response may take in milliseconds (0: no limit); empty: the process-wide
  // request time-out.
  std::optional<int> timeoutMs = std::nullopt;
  // After a transport failure, reconnect before the second attempt.
  bool reconnect = true;
  // The request carries a secret (a password): it is written only over TLS, checked before
  // every attempt, so neither a plain connection nor a reconnect that fell back to plain
  // carries it. Refused with EClientError before any byte is written.
  bool requireTLS = false;
  // The request goes to the server also after a stop (the logout): neither it nor the
  // reconnect and re-login that carry it are cut short, each of their waits bounded
  // (platform/request_cut.h).
  bool pastStop = false;
  // Once the request is written, a stop lets its answer come within the stop's bound (the
  // login: a server that answered holds a session for the user, to be logged out of).
  bool answerPastStop = false;
};

class TSocketClientConnection : public TObjectImplements {
public:
  // Read time-out and TCP keep-alive applied after every connect.
  static constexpr int kReadTimeoutMs = 30000;
  static constexpr int kKeepAliveIdleMs = 5000;
  static constexpr int kKeepAliveIntervalMs = 1000;

  // The transport options carry the CA file and whether plain TCP is allowed; the requests
  // wait as long as the time-out's holder says.
  explicit TSocketClientConnection(TTransportOptions options = {},
                                   TRequestTimeout& requestTimeout = TRequestTimeout::Process());
  // Over another transport (one that is not TCP); owned.
  explicit TSocketClientConnection(std::unique_ptr<TTransport> transport,
                                   TRequestTimeout& requestTimeout = TRequestTimeout::Process());
  // Switches keep-alive and polling off, then disconnects.
  ~TSocketClientConnection() override;
  TSocketClientConnection(const TSocketClientConnection&) = delete;
  TSocketClientConnection& operator=(const TSocketClientConnection&) = delete;

  // Connects to Host:Port and runs the handshake (reason crConnect), then applies the
  // keep-alive and server-message flags. A socket failure
  // raises Exception "Server '<host>' is not accessable!"; a refused handshake raises
  // EClientError with the server's reason; a TLS failure that may not fall back raises the
  // transport's ETLSError; a TLS handshake or a handshake reply that does not come in time
  // raises EServerNoAnswer. A failed handshake closes the socket.
  void Connect();
  // Closes the connection without notifying the peer (when it is up) and sets the server
  // connection id to 0.
  void Disconnect();
  // Whether the connection is up; false when asking fails.
  bool Connected();
  // The handshake on the open transport.
  void ExchangeConnectionInfo(TConnectionReason reason);

  const std::string& Host() const { return fHost; }
  void SetHost(const std::string& host) { fHost = host; }
  int32_t Port() const { return fPort; }
  void SetPort(int32_t port) { fPort = port; }
  const std::string& ApplicationType() const { return fApplicationType; }
  void SetApplicationType(const std::string& type) { fApplicationType = type; }
  // False while the connection is plain because the TLS layer failed (and plain TCP was
  // allowed).
  bool UsingSSL() const { return fTCPConnection->UsingTLS(); }
  TTransport& TCPSocket() { return *fTCPConnection; }
  RefPtr<ISessionDiagnostics> Diagnostics() const { return fDiagnostics; }
  void SetDiagnostics(ISessionDiagnostics* diagnostics) { fDiagnostics = diagnostics; }

  int64_t ClientConnectionID() const { return fClientConnectionID; }
  int64_t ServerConnectionID() const { return fServerConnectionID; }
  TDateTime LastConnected() const { return fLastConnected; }
  TDateTime ServerTime() const { return fServerTime; }
  TDateTime LastRequestAt() const { return fServerTime; }

  void SetOnConnect(TNotifyCallback callback) { fOnConnect = std::move(callback); }
  void SetOnDisconnect(TNotifyCallback callback) { fOnDisConnect = std::move(callback); }
  void SetOnReconnect(TNotifyCallback callback) { fOnReconnect = std::move(callback); }

  // Sends the request and fills the response (two attempts, see the file comment), or
  // raises. Takes the request lock and the time-out and reconnect of the call; its data and
  // transaction must be left empty (the request carries its own).
  // Both forms answer nothing: a post fills its response or raises, so a Boolean result would
  // always be true; retry (reconnect), data and transaction are fields of TPostCall, and the
  // lock flag is which member is called: PostRequest takes the request lock,
  // PostRequestLockHeld posts for a caller that holds it, so the compiler checks each side.
  void PostRequest(TSocketRequest* request, TSocketResponse* response, const TPostCall& call = {})
      EXCLUDES(fRequestSync);
  // Builds the request from the id, the parameters and the call's data and transaction,
  // posts it and appends every result of the response to `results` when given.
  void PostRequest(TRequestID requestID, IParameters* params = nullptr, IParameters* results = nullptr,
                   const TPostCall& call = {}) EXCLUDES(fRequestSync);
  // PostRequest's two forms with the request lock held by the caller (the lock flag false).
  void PostRequestLockHeld(TSocketRequest* request, TSocketResponse* response, const TPostCall& call = {})
      REQUIRES(fRequestSync);
  void PostRequestLockHeld(TRequestID requestID, IParameters* params = nullptr, IParameters* results = nullptr,
                           const TPostCall& call = {}) REQUIRES(fRequestSync);
  // Tells the compiler that the calling thread holds the request lock, where the holder is
  // out of its sight: the reconnect event runs inside the request (or the Reconnect) that
  // took it. Checks nothing at run time.
  void AssertRequestLockHeld() const ASSERT_CAPABILITY(fRequestSync) { fRequestSync.AssertHeld(); }
  // Closes the transport, connects again, shakes hands with crReconnect and calls the
  // reconnect event (the session logs in again there), under the request lock.
  void Reconnect() EXCLUDES(fRequestSync);
  // Reads the pushed messages that have arrived, under the request lock.
  void ProcessServerMessages() EXCLUDES(fRequestSync);

  // The server's time now: the last response's time plus the local time passed since
  // that request was sent; 0 while no response has reported a time.
  TDateTime GetServerTime();
  TDateTime GetLastRequestAt();

  void SetKeepAlive(bool value);
  bool GetKeepAlive() const { return fKeepAlive.load(); }
  void SetEnableServerMessages(bool value) { fEnableServerMessages.store(value); }
  bool GetEnableServerMessages() const { return fEnableServerMessages.load(); }
  // The timers while their flags are applied, else null (tests and diagnostics; the
  // pointers are valid until the flag is switched off on the owner thread).
  TThreadTimer* KeepAliveTimer() {
    TMutexLock guard(fTimerLock);
    return fKeepAliveTimer.get();
  }
  TThreadTimer* ServerMessagesTimer() {
    TMutexLock guard(fTimerLock);
    return fServerMessagesTimer.get();
  }
  bool HasKeepAliveTimer() { return KeepAliveTimer() != nullptr; }

  void SetOnServerMessage(TOnSocketServerMessageEvent callback) { fOnServerMessage = std::move(callback); }

  // The time a response may take (communication/request_timeout.h).
  TRequestTimeout& RequestTimeout() const noexcept { return fRequestTimeout; }

  static constexpr uint32_t kKeepAliveInterval = 60000;
  static constexpr uint32_t kServerMessagesInterval = 1000;
  static constexpr int kDefaultRequestTimeout = TRequestTimeout::kDefaultMilliseconds;

  // A new client connection id: the absolute value of a process-wide 32-bit number that
  // starts random and grows by one on each call.
  static int64_t NewClientConnectionID();

protected:
  virtual void OnConnected(TObject* sender) {}
  virtual void OnDisconnected(TObject* sender);

  // Reads the pushed messages already received.
  void ReadServerMessages() REQUIRES(fRequestSync);
  // Reads one pushed message that starts at the next byte and dispatches it.
  void ReadServerMessage() REQUIRES(fRequestSync);
  // Waits for the first byte of the response, reading pushed messages that come first.
  void AwaitResponse(int timeoutMs) REQUIRES(fRequestSync);
  void DispatchServerMessage(IServerMessage* message);
  // Connects the transport (TLS first), warns of a fall-back to plain and applies the read
  // time-out, Nagle and TCP keep-alive settings.
  void OpenTransport();
  // Creates or frees the timers as the flags say.
  void ApplyKeepAlive();
  void ApplyServerMessages();
  void KeepAliveTick();
  void ServerMessagesTick();
  // The time-out of a wait for `awaited` ("the TLS handshake", "the request /login"),
  // naming the server; `waitedMs` 0: the time is the transport's own.
  EServerNoAnswer NoAnswer(const std::string& awaited, int waitedMs) const;
  // Both forms of both members: the keep-alive restart, the attempts (PostLockHeld under the
  // caller's lock, Post under its own) and the ended session.
  void Post(TSocketRequest* request, TSocketResponse* response, const TPostCall& call) EXCLUDES(fRequestSync);
  void PostLockHeld(TSocketRequest* request, TSocketResponse* response, const TPostCall& call)
      REQUIRES(fRequestSync);
  // Before the lock: restarts the keep-alive countdown and lets the call pass a stop.
  void BeginPost(const TPostCall& call, std::optional<TRequestsPastStop>& pastStop);
  // Inside the catch of a post's EBaseError: the server's error for an ended session goes to
  // the session as a pushed message and ends the caller's operation (EAbort); any other
  // error is raised again.
  [[noreturn]] void RaisePostFailure(const EBaseError& failure);
  void PostAttempts(TSocketRequest* request, TSocketResponse* response, const TPostCall& call)
      REQUIRES(fRequestSync);
  void ReconnectLockHeld() REQUIRES(fRequestSync);
  // The short form of both members: builds the request from the id, the parameters and the
  // call's data and transaction, posts it through `post` (Post or PostLockHeld, whose callers
  // the compiler checks) and appends the response's results to `results` (when given).
  using TPostMember = void (TSocketClientConnection::*)(TSocketRequest*, TSocketResponse*, const TPostCall&);
  void PostShortForm(TRequestID requestID, IParameters* params, IParameters* results, const TPostCall& call,
                     TPostMember post);

  // Guards the transport, the server time and the connection ids while a request runs (see
  // the file comment) and the reconnect depth; mutable: asserting it held does not change it.
  mutable TMutex fRequestSync;
  std::atomic<bool> fKeepAlive{false};
  std::atomic<bool> fEnableServerMessages{false};
  // fTimerLock guards the two timer pointers (a request of any thread restarts the
  // keep-alive countdown); a timer is freed only after the lock is released.
  TMutex fTimerLock;
  std::unique_ptr<TThreadTimer> fKeepAliveTimer GUARDED_BY(fTimerLock);
  std::unique_ptr<TThreadTimer> fServerMessagesTimer GUARDED_BY(fTimerLock);
  TOnSocketServerMessageEvent fOnServerMessage;
  int fReconnectDepth GUARDED_BY(fRequestSync) = 0;  // re-login posts never reconnect again

  // Written under the request lock, read from any thread.
  std::atomic<TDateTime> fServerTime{0};
  std::atomic<TDateTime> fServerTimeStart{0};
  TDateTime fLastConnected = 0;
  std::string fHost;
  int32_t fPort = 0;
  std::unique_ptr<TTransport> fTCPConnection;
  TRequestTimeout& fRequestTimeout;  // not owned: outlives the connection
  TNotifyCallback fOnReconnect, fOnConnect, fOnDisConnect;
  // Written by connect and the handshake, read from any thread (the keep-alive tick).
  std::atomic<int64_t> fServerConnectionID{0};
  std::atomic<int64_t> fClientConnectionID{0};
  std::string fApplicationType;
  RefPtr<ISessionDiagnostics> fDiagnostics;
};

}  // namespace velmoran
