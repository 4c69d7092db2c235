// A small test client of the debugger's server: plain HTTP requests, the websocket
// handshake, masked frames out (also hand-made raw bytes) and server frames in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "client/binding/debugger/websocket_frame.h"
#include "platform/tcp_listener.h"

namespace velmoran::test {

struct ReceivedFrame {
  uint8_t first = 0;      // FIN and opcode
  uint8_t length_code = 0;  // the 7-bit length of the second byte
  std::string payload;
};

class WebSocketClient {
public:
  explicit WebSocketClient(uint16_t port);

  // Sends the bytes as they are.
  void SendRaw(const std::string& bytes);
  // Sends a GET for the path with the Host header given; answers the response's head and
  // body (read by its Content-Length).
  std::string Get(const std::string& path, const std::string& host);
  // The handshake for the path ("/<target id>"), with any further header lines (each ended
  // by CR LF); answers the server's response head.
  std::string Upgrade(const std::string& host, const std::string& path, const std::string& more_headers = {},
                      const std::string& key = "dGhlIHNhbXBsZSBub25jZQ==");
  // One masked text frame.
  void SendText(const std::string& text);
  // The next frame from the server (waits up to timeoutMs); none when the connection closed
  // or nothing came.
  std::optional<ReceivedFrame> ReadFrame(int timeoutMs = 10000);
  // Reads text frames until one contains the part; none when the connection ends first.
  std::optional<std::string> ReadUntil(const std::string& part, int timeoutMs = 10000);
  // What has come, up to 256 bytes (waits up to timeoutMs for the first); empty when
  // nothing came or the connection ended.
  std::string ReadSome(int timeoutMs = 10000);
  // Whether the server closed the connection (waits up to timeoutMs for the end).
  bool ClosedByServer(int timeoutMs = 5000);
  void Close() { _stream.Shutdown(); }

  // A masked client frame of any opcode and FIN bit.
  static std::string MaskedFrame(TWebSocketOpcode opcode, const std::string& payload, bool final = true);

private:
  std::string ReadHead();
  TSocketStream _stream;
};

}  // namespace velmoran::test
