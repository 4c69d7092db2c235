/*
 * Encodes unmasked single-frame messages and reads masked client frames until a text message is
 * complete. ReadMessage takes the header, extended length, mask and payload in that order, and
 * checks the length before allocating the payload. Pings and pongs may arrive between fragments
 * without disturbing the text gathered so far; a close is answered and ends reading without a
 * value, and protocol errors throw.
 */
#include "client/binding/websocket_frame.h"

namespace velmoran {

namespace {

constexpr uint8_t kFinal = 0x80;
constexpr uint8_t kReserved = 0x70;
constexpr uint8_t kOpcodeBits = 0x0F;
constexpr uint8_t kMasked = 0x80;
constexpr uint8_t kLengthBits = 0x7F;
constexpr uint8_t kLength16 = 126;
constexpr uint8_t kLength64 = 127;
// Also the largest length that fits directly in the second header byte, as 126 and 127 announce a
// longer length field.
constexpr size_t kMaxControlPayload = 125;

bool IsControl(uint8_t opcode) { return (opcode & 0x08) != 0; }

// Big-endian number of `count` bytes.
uint64_t ReadNumber(const TWebSocketReader::TReadExact& read, size_t count) {
  // Callers ask for 2 or 8 bytes, so the buffer is large enough; the bytes 01 00 give 256.
  uint8_t bytes[8];
  read(bytes, count);
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace

std::string EncodeWebSocketFrame(TWebSocketOpcode opcode, std::string_view payload) {
  std::string frame;
  // The longest header is 10 bytes: two fixed ones and an 8-byte length.
  frame.reserve(payload.size() + 10);
  frame.push_back(static_cast<char>(kFinal | static_cast<uint8_t>(opcode)));
  const uint64_t length = payload.size();
  size_t length_bytes = 0;
  if (length <= kMaxControlPayload) {
    frame.push_back(static_cast<char>(length));
  } else if (length <= 0xFFFF) {
    frame.push_back(static_cast<char>(kLength16));
    length_bytes = 2;
  } else {
    frame.push_back(static_cast<char>(kLength64));
    length_bytes = 8;
  }
  // The highest byte goes first. A payload of 300 bytes is announced as 126, then 01 and 2C; a
  // short payload has no length bytes and skips the loop.
  for (size_t i = length_bytes; i > 0; --i) frame.push_back(static_cast<char>((length >> (8 * (i - 1))) & 0xFF));
  frame.append(payload);
  return frame;
}

std::optional<std::string> TWebSocketReader::ReadMessage() {
  std::string message;
  bool in_message = false;
  for (;;) {
    uint8_t head[2];
    _read(head, 2);
    const uint8_t opcode = head[0] & kOpcodeBits;
    const bool final = (head[0] & kFinal) != 0;
    if (head[0] & kReserved) throw EWebSocketError("A websocket frame uses reserved bits");
    if (!(head[1] & kMasked)) throw EWebSocketError("A client's websocket frame is not masked");
    uint64_t length = head[1] & kLengthBits;
    if (length == kLength16)
      length = ReadNumber(_read, 2);
    else if (length == kLength64)
      length = ReadNumber(_read, 8);
    if (IsControl(opcode) && (!final || length > kMaxControlPayload))
      throw EWebSocketError("A websocket control frame is fragmented or too long");
    // Accepted fragments keep message.size() within _max_message, so the subtraction cannot wrap,
    // whereas adding a 64-bit length to the size could.
    if (!IsControl(opcode) && length > _max_message - message.size())
      throw EWebSocketError("A websocket message is longer than " + std::to_string(_max_message) + " bytes");
    uint8_t mask[4];
    _read(mask, 4);
    std::string payload(static_cast<size_t>(length), '\0');
    if (length > 0) _read(payload.data(), payload.size());
    // The four mask bytes repeat over the payload, so byte 5 is XORed with mask[1]. The mask
    // starts anew with each frame.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);

    // In this switch, continue goes on to the next frame and leaves message alone, while break
    // leads to the append below.
    switch (static_cast<TWebSocketOpcode>(opcode)) {
      case TWebSocketOpcode::kPing:
        _write(EncodeWebSocketFrame(TWebSocketOpcode::kPong, payload));
        continue;
      case TWebSocketOpcode::kPong:
        continue;
      // An empty close payload gives an empty reply, since substr accepts position 0 there. Any
      // partly gathered message is dropped.
      case TWebSocketOpcode::kClose:
        // The close is answered with the client's status code, as RFC 6455 asks.
        _write(EncodeWebSocketFrame(TWebSocketOpcode::kClose, std::string_view(payload).substr(0, 2)));
        return std::nullopt;
      case TWebSocketOpcode::kText:
        if (in_message) throw EWebSocketError("A websocket message begins inside another");
        in_message = true;
        break;
      case TWebSocketOpcode::kContinuation:
        if (!in_message) throw EWebSocketError("A websocket continuation frame has no message");
        break;
      case TWebSocketOpcode::kBinary:
        throw EWebSocketError("Binary websocket messages are not supported");
      default:
        throw EWebSocketError("Unknown websocket opcode " + std::to_string(opcode));
    }
    message += payload;
    if (final) return message;
  }
}

}  // namespace velmoran
