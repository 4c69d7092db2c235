// libFuzzer target: any bytes as what a client sends on the debugger's websocket must read
// as messages or end in a clear error (an Exception), never in a crash, a hang or memory
// that follows an announced length instead of the bytes: no read asks for more than a piece,
// no message is longer than the cap or than the bytes that came. What the reader writes
// back (pongs, the close) are whole, unmasked server control frames. Each message read,
// sent again as a client frame, reads back the same.
//
// The first byte chooses the message cap, so that small caps reach the limit checks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "client/binding/debugger/websocket_frame.h"
#include "platform/transport.h"

using namespace velmoran;

namespace {

// The bytes as a connection that ends after them.
class ScriptedClient {
public:
  explicit ScriptedClient(std::string_view bytes) : fBytes(bytes) {}
  void Read(void* data, size_t size) {
    if (size > kWebSocketReadPiece) __builtin_trap();
    if (size > fBytes.size() - fPos) {
      fPos = fBytes.size();
      throw EConnClosedGracefully("Connection closed gracefully.");
    }
    if (size > 0) std::memcpy(data, fBytes.data() + fPos, size);
    fPos += size;
  }

private:
  std::string_view fBytes;
  size_t fPos = 0;
};

// Whether the text is a row of whole server control frames (pong or close).
bool WholeControlFrames(std::string_view frames) {
  while (!frames.empty()) {
    if (frames.size() < 2) return false;
    const uint8_t first = static_cast<uint8_t>(frames[0]), second = static_cast<uint8_t>(frames[1]);
    if (first != 0x8A && first != 0x88) return false;
    if (second > 125) return false;  // unmasked, a short length
    if (frames.size() < 2u + second) return false;
    frames.remove_prefix(2u + second);
  }
  return true;
}

// The message as one masked client text frame.
std::string ClientFrame(const std::string& payload, const uint8_t (&mask)[4]) {
  std::string frame = EncodeWebSocketFrame(TWebSocketOpcode::kText, payload);
  const size_t header = frame.size() - payload.size();
  frame[1] = static_cast<char>(frame[1] | 0x80);
  std::string masked = frame.substr(0, header);
  masked.append(reinterpret_cast<const char*>(mask), 4);
  for (size_t i = 0; i < payload.size(); ++i) masked.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  return masked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static constexpr uint64_t kCaps[] = {16, 300, kWebSocketReadPiece + 1, TWebSocketReader::kDefaultMaxMessage};
  const uint64_t cap = kCaps[data[0] % 4];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  ScriptedClient client(bytes);
  std::string written;
  TWebSocketReader reader([&](void* to, size_t n, TWebSocketRead) { client.Read(to, n); },
                          [&](const std::string& frame) { written += frame; }, cap);
  const uint8_t mask[4] = {data[0], 0x5A, 0xA5, 0x3C};
  size_t total = 0;
  try {
    while (std::optional<std::string> message = reader.ReadMessage()) {
      total += message->size();
      if (message->size() > cap || total > bytes.size()) __builtin_trap();
      const std::string again = ClientFrame(*message, mask);
      ScriptedClient echo(again);
      TWebSocketReader echoed([&](void* to, size_t n, TWebSocketRead) { echo.Read(to, n); },
                              [](const std::string&) { __builtin_trap(); }, cap);
      if (echoed.ReadMessage() != message) __builtin_trap();
    }
  } catch (const Exception&) {
  }
  if (!WholeControlFrames(written)) __builtin_trap();
  return 0;
}
