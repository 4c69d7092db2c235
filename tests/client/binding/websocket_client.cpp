/*
 * Plays the client's side of HTTP and websocket over one TCP stream. The constructor connects; Get
 * or Upgrade then sends a request and reads the response head, and after an upgrade the same
 * stream carries frames. Reads consume that stream in order, so whatever one call leaves unread is
 * what the next one starts with. ReadFrame turns a failed read into an empty result, while the
 * handshake and the sends let exceptions reach the test.
 */
#include "websocket_client.h"

namespace velmoran::test {

namespace {

TSocketHandle Connect(uint16_t port) {
  return ConnectFirst(ResolveHost("127.0.0.1", port), DeadlineIn(5000), 5000, "127.0.0.1");
}

}  // namespace

WebSocketClient::WebSocketClient(uint16_t port) : _stream(Connect(port)) {}

void WebSocketClient::SendRaw(const std::string& bytes) { _stream.WriteAll(bytes); }

// Takes at most 1 << 20 bytes, up to the blank line; Get relies on the body still being on the
// stream afterwards.
std::string WebSocketClient::ReadHead() { return _stream.ReadUntil("\r\n\r\n", 1 << 20, 10000); }

std::string WebSocketClient::Get(const std::string& path, const std::string& host) {
  SendRaw("GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\n\r\n");
  std::string response = ReadHead();
  const size_t at = response.find("Content-Length: ");
  if (at != std::string::npos) {
    // 16 is the length of "Content-Length: "; stoul stops at the CR behind the digits. Without
    // that header the body is not read.
    std::string body(std::stoul(response.substr(at + 16)), '\0');
    _stream.ReadExact(body.data(), body.size(), 10000);
    response += body;
  }
  return response;
}

std::string WebSocketClient::Upgrade(const std::string& host, const std::string& path, const std::string& more_headers,
                                     const std::string& key) {
  SendRaw("GET " + path + " HTTP/1.1\r\nHost: " + host +
          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: " + key +
          "\r\n" + more_headers + "\r\n");
  // A refusal is returned like an acceptance; the caller has to look at the status line.
  return ReadHead();
}

std::string WebSocketClient::MaskedFrame(TWebSocketOpcode opcode, const std::string& payload, bool final) {
  // A server frame of the same payload, with the mask bit and a mask put in.
  std::string frame = EncodeWebSocketFrame(opcode, payload);
  // The header is 2, 4 or 10 bytes long depending on the payload, so its size is found by
  // subtraction. The mask belongs right behind it.
  const size_t header = frame.size() - payload.size();
  if (!final) frame[0] = static_cast<char>(frame[0] & 0x7F);
  frame[1] = static_cast<char>(frame[1] | 0x80);
  const char mask[4] = {0x12, 0x34, 0x56, 0x78};
  std::string masked = frame.substr(0, header) + std::string(mask, 4);
  // The four mask bytes repeat: payload byte 4 is combined with mask[0] again.
  for (size_t i = 0; i < payload.size(); ++i) masked.push_back(static_cast<char>(payload[i] ^ mask[i % 4]));
  return masked;
}

void WebSocketClient::SendText(const std::string& text) { SendRaw(MaskedFrame(TWebSocketOpcode::kText, text)); }

std::optional<ReceivedFrame> WebSocketClient::ReadFrame(int timeoutMs) {
  auto read = [&](void* data, size_t size) { _stream.ReadExact(data, size, timeoutMs); };
  try {
    uint8_t head[2];
    read(head, 2);
    ReceivedFrame frame{head[0], static_cast<uint8_t>(head[1] & 0x7F), {}};
    uint64_t length = frame.length_code;
    const size_t extra = length == 126 ? 2 : length == 127 ? 8 : 0;
    if (extra > 0) {
      uint8_t bytes[8];
      read(bytes, extra);
      length = 0;
      // The length comes highest byte first: 0x01 0x2C gives 1 * 256 + 44 = 300.
      for (size_t i = 0; i < extra; ++i) length = (length << 8) | bytes[i];
    }
    frame.payload.resize(static_cast<size_t>(length));
    if (length > 0) read(frame.payload.data(), frame.payload.size());
    return frame;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> WebSocketClient::ReadUntil(const std::string& part, int timeoutMs) {
  // Frames without the part are dropped, and timeoutMs applies to each frame, not to the whole
  // search.
  while (std::optional<ReceivedFrame> frame = ReadFrame(timeoutMs)) {
    if (frame->payload.find(part) != std::string::npos) return frame->payload;
  }
  return std::nullopt;
}

std::string WebSocketClient::ReadSome(int timeoutMs) {
  char buffer[256];
  try {
    return std::string(buffer, _stream.ReadSome(buffer, sizeof buffer, timeoutMs));
  } catch (const ETransportError&) {
    return {};
  }
}

bool WebSocketClient::ClosedByServer(int timeoutMs) {
  try {
    char buffer[256];
    // Data still arriving is thrown away, and each piece starts the wait anew.
    while (_stream.ReadSome(buffer, sizeof buffer, timeoutMs) > 0) {
    }
    return false;  // nothing more within the time, and still open
  } catch (const EConnClosedGracefully&) {
    return true;
  } catch (const ESocketError&) {
    return true;  // reset by the server
  }
}

}  // namespace velmoran::test
