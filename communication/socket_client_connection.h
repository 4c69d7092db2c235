// TSocketClientConnection: the client's one connection to the server, over TLS (or plain
// TCP when the settings allow it and the TLS layer fails; then for the rest of the
// object's life). Every connect is followed by the handshake: the client writes the
// 8-character magic "VELmORAn" and its TConnectionInfo as JSON, the server answers with
// its own, which assigns the connection ids every later frame carries (or refuses).
//
// The server's certificate is verified (chain and host name) against the CA file of the
// transport options or the system store. Which protocol is in use is logged on connect.
//
// Threads: connect, the handshake and disconnect run on the thread that logs in, or
// inside a request that holds the connection's request lock; the handshake is not framed,
// so nothing else reads or writes the connection meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/date_time.h"
#include "common/interfaced_object.h"
#include "common/session_contract.h"
#include "communication/connection_info.h"
#include "platform/tcp_transport.h"

namespace velmoran {

using TNotifyCallback = std::function<void(TObject* sender)>;

class TSocketClientConnection : public TObjectImplements {
public:
  // Read time-out and TCP keep-alive applied after every connect.
  static constexpr int kReadTimeoutMs = 30000;
  static constexpr int kKeepAliveIdleMs = 5000;
  static constexpr int kKeepAliveIntervalMs = 1000;

  // The transport options carry the CA file and whether plain TCP is allowed.
  explicit TSocketClientConnection(TTransportOptions options = {});
  ~TSocketClientConnection() override;
  TSocketClientConnection(const TSocketClientConnection&) = delete;
  TSocketClientConnection& operator=(const TSocketClientConnection&) = delete;

  // Connects to Host:Port and runs the handshake (reason crConnect). A socket failure
  // raises Exception "Server '<host>' is not accessable!"; a refused handshake raises
  // EClientError with the server's reason; a TLS failure that may not fall back raises the
  // transport's ETLSError. A failed handshake closes the socket.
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
  // True until the TLS layer has failed once (and plain TCP was allowed).
  bool UsingSSL() const { return fTCPConnection->UsingTLS(); }
  TTcpTransport& TCPSocket() { return *fTCPConnection; }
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

  // A new client connection id: the absolute value of a process-wide 32-bit number that
  // starts random and grows by one on each call.
  static int64_t NewClientConnectionID();

protected:
  virtual void OnConnected(TObject* sender) {}
  virtual void OnDisconnected(TObject* sender);

  TDateTime fServerTime = 0;
  TDateTime fServerTimeStart = 0;
  TDateTime fLastConnected = 0;
  std::string fHost;
  int32_t fPort = 0;
  std::unique_ptr<TTcpTransport> fTCPConnection;
  TNotifyCallback fOnReconnect, fOnConnect, fOnDisConnect;
  int64_t fServerConnectionID = 0;
  int64_t fClientConnectionID = 0;
  std::string fApplicationType;
  RefPtr<ISessionDiagnostics> fDiagnostics;
};

}  // namespace velmoran
