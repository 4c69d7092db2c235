#include "communication/socket_client_connection.h"

#include <atomic>
#include <random>

#include "common/base_error.h"
#include "common/environment.h"
#include "common/log.h"
#include "communication/json_object_reader.h"
#include "communication/system_info.h"
#include "platform/network_interfaces.h"

namespace velmoran {

namespace {

constexpr const char kMagic[] = "VELmORAn";
// The handshake reply is one small JSON object.
constexpr size_t kMaxHandshakeReply = 1024 * 1024;

}  // namespace

int64_t TSocketClientConnection::NewClientConnectionID() {
  static std::atomic<uint32_t> next{[] {
    std::random_device device;
    return static_cast<uint32_t>(device());
  }()};
  const auto value = static_cast<int32_t>(next.fetch_add(1));
  return value < 0 ? -static_cast<int64_t>(value) : value;
}

TSocketClientConnection::TSocketClientConnection(TTransportOptions options)
    : fTCPConnection(std::make_unique<TTcpTransport>(std::move(options))),
      fClientConnectionID(NewClientConnectionID()) {
  fTCPConnection->SetReadTimeout(6000);
}

TSocketClientConnection::~TSocketClientConnection() {
  try {
    Disconnect();
  } catch (...) {
  }
}

void TSocketClientConnection::Connect() {
  fServerConnectionID = 0;
  const bool triedTLS = fTCPConnection->UsingTLS();
  try {
    fTCPConnection->Connect(fHost, static_cast<uint16_t>(fPort));
    OnConnected(this);
    if (triedTLS && !fTCPConnection->UsingTLS())
      Log().LogInfo("The TLS connection to " + fHost + " failed; the settings allow plain TCP, which is used from now on");
    Log().LogInfo("Connected to " + fHost + ":" + std::to_string(fPort) + " (" + fTCPConnection->ProtocolName() + ")");
    fTCPConnection->SetReadTimeout(kReadTimeoutMs);
    fTCPConnection->SetNoDelay(true);
    fTCPConnection->SetKeepAlive(true, kKeepAliveIdleMs, kKeepAliveIntervalMs);
    ExchangeConnectionInfo(crConnect);
    if (fOnConnect) fOnConnect(this);
  } catch (const ESocketError&) {
    fTCPConnection->Disconnect();
    throw Exception("Server '" + fHost + "' is not accessable!");
  } catch (...) {
    fTCPConnection->Disconnect();
    throw;
  }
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
  } catch (...) {
    // A connection whose handshake failed is of no use and is not left open.
    fTCPConnection->Disconnect();
    throw;
  }
  fClientConnectionID = info.ClientConnectionID;
  fServerConnectionID = info.ServerConnectionID;
  fLastConnected = info.LastConnected;
}

}  // namespace velmoran
