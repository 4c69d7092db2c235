// libFuzzer target: any byte string as the server's side of a connection (the handshake
// reply, then response frames with their data frames and pushed messages between them)
// must end in answers or in a clear error (an Exception), never in a crash, a hang or
// memory that follows an announced length instead of the bytes. No sockets: the bytes
// come from an in-memory transport, and what the client writes is dropped.
//
// The first byte chooses whether the connection starts with the handshake (odd) or goes
// straight to the requests (even), which spares the machine facts the handshake gathers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/base/interfaced_object.h"
#include "common/contracts/session_contract.h"
#include "communication/request_mappings.h"
#include "communication/request_table.h"
#include "communication/socket_client_connection.h"
#include "communication/socket_request.h"
#include "platform/transport.h"

using namespace velmoran;

namespace {

// A peer that has sent the script's bytes and then closed. A reconnect goes on with the
// bytes that are left; a few connects at most.
class ScriptedTransport final : public TTransport {
public:
  explicit ScriptedTransport(std::string_view bytes) : fBytes(bytes) {}

  void Connect(const std::string&, uint16_t) override {
    if (fConnects == kMaxConnects || Left() == 0) throw ESocketError("No more connections");
    ++fConnects;
    fOpen = true;
  }
  void Disconnect() noexcept override { fOpen = false; }
  bool Connected() override { return fOpen && Left() > 0; }
  bool UsingTLS() const override { return true; }
  std::string ProtocolName() const override { return fOpen ? "memory" : ""; }
  std::string TLSFailure() const override { return ""; }
  void SetReadTimeout(int) override {}
  void SetNoDelay(bool) override { RequireOpen(); }
  void SetKeepAlive(bool, int, int) override { RequireOpen(); }

  void ReadExact(void* data, size_t size) override {
    RequireOpen();
    if (size > Left()) {
      fPos = fBytes.size();
      throw EConnClosedGracefully("Connection closed gracefully.");
    }
    if (size > 0) fBytes.copy(static_cast<char*>(data), size, fPos);
    fPos += size;
  }
  void WriteAll(const void*, size_t) override { RequireOpen(); }
  size_t Buffered() const override { return fOpen ? Left() : 0; }
  bool PeekByte(uint8_t& byte, int) override {
    RequireOpen();
    if (Left() == 0) throw EConnClosedGracefully("Connection closed gracefully.");
    byte = static_cast<uint8_t>(fBytes[fPos]);
    return true;
  }

private:
  static constexpr int kMaxConnects = 4;
  size_t Left() const { return fBytes.size() - fPos; }
  void RequireOpen() const {
    if (!fOpen) throw ESocketError("Not connected");
  }

  std::string_view fBytes;
  size_t fPos = 0;
  int fConnects = 0;
  bool fOpen = false;
};

// Takes every frame it is shown, as an observer that keeps them would.
class ReadingDiagnostics : public TInterfacedObject, public virtual ISessionDiagnostics {
public:
  void OnSend(TStream* frame, const std::string&, const std::string& text) override { Take(frame, text); }
  void OnReceive(TStream* frame, const std::string&, const std::string& text) override { Take(frame, text); }

private:
  void Take(TStream* frame, const std::string& text) { fBytes += frame->ReadRest().size() + text.size(); }
  size_t fBytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool mapped = [] {
    TRequestMappings::InitMappings(RequestTable());
    return true;
  }();
  (void)mapped;
  static RefPtr<ReadingDiagnostics> diagnostics(New<ReadingDiagnostics>());

  if (size == 0) return 0;
  const bool handshake = (data[0] & 1) != 0;
  TSocketClientConnection connection(
      std::make_unique<ScriptedTransport>(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)));
  connection.SetHost("fuzz.invalid");
  connection.SetPort(8090);
  connection.SetDiagnostics(diagnostics.get());
  size_t messages = 0;
  connection.SetOnServerMessage([&](TObject*, IServerMessage* message) { messages += message->Message().size(); });
  try {
    if (handshake)
      connection.Connect();
    else
      connection.TCPSocket().Connect(connection.Host(), static_cast<uint16_t>(connection.Port()));
  } catch (const Exception&) {
    return 0;
  }
  // A request that only reads (sent again after a failure) and one that writes.
  for (const char* path : {"/record/get", "/record/edit", "/record/get"}) {
    TSocketRequest request(&connection.TCPSocket(), diagnostics.get());
    TSocketResponse response(&connection.TCPSocket(), diagnostics.get());
    request.SetRequest(path);
    request.AddParam("PWD", Variant("secret"));
    try {
      connection.PostRequest(&request, &response);
      TLargeDataList* items = response.GetData();
      for (int32_t i = 0; i < items->Count(); ++i)
        if (TStream* stream = items->Get(i)->GetStream()) stream->ReadRest();
    } catch (const Exception&) {
      if (!connection.Connected()) break;
    }
  }
  return 0;
}
