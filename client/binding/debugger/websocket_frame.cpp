/*
 * Encodes the server's outgoing websocket frames and assembles a client's incoming frames into
 * whole text messages. ReadMessage pulls bytes through the reader's read function, checks each
 * frame's header before taking its payload, and joins fragments until the final one. Pings and
 * closes met on the way are answered through the write function. A breach of the protocol or of
 * the size limit throws, leaving the stream in the middle of a frame, so reading cannot resume
 * after it.
 */
#include "client/binding/debugger/websocket_frame.h"

#include <algorithm>

namespace velmoran {

namespace {

constexpr uint8_t kFinal = 0x80;
constexpr uint8_t kReserved = 0x70;
constexpr uint8_t kOpcodeBits = 0x0F;
constexpr uint8_t kMasked = 0x80;
constexpr uint8_t kLengthBits = 0x7F;
constexpr uint8_t kLength16 = 126;
constexpr uint8_t kLength64 = 127;
constexpr size_t kMaxControlPayload = 125;

// Close, ping and pong are opcodes 8, 9 and 10, which share this bit; text, binary and
// continuation lack it.
bool IsControl(uint8_t opcode) { return (opcode & 0x08) != 0; }

// Big-endian number of `count` bytes.
uint64_t ReadNumber(const TWebSocketReader::TReadExact& read, size_t count) {
  // Room for the longest length field, so count may be at most 8. The bytes 01 00 give 256.
  uint8_t bytes[8];
  read(bytes, count, TWebSocketRead::kWithinMessage);
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Appends `length` payload bytes to `to` as they arrive, unmasked.
void ReadPayload(const TWebSocketReader::TReadExact& read, uint64_t length, const uint8_t (&mask)[4], std::string& to) {
  const size_t start = to.size();
  while (to.size() - start < length) {
    const size_t at = to.size();
    // Growing by pieces means that a huge announced length takes memory only as its bytes arrive.
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(length - (at - start), kWebSocketReadPiece));
    to.resize(at + piece);
    read(to.data() + at, piece, TWebSocketRead::kWithinMessage);
    // The mask index counts from this frame's first byte, not from the start of the message: a
    // fragment appended at offset 5 begins again with mask[0].
    for (size_t i = at; i < at + piece; ++i) to[i] = static_cast<char>(to[i] ^ mask[(i - start) % 4]);
  }
}

}  // namespace

std::string EncodeWebSocketFrame(TWebSocketOpcode opcode, std::string_view payload) {
  std::string frame;
  // Ten bytes cover the largest header: two fixed bytes and an eight-byte length. Frames from a
  // server carry no mask.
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
  // Writes the longer length high byte first, and nothing for a short one. A payload of 200 bytes
  // gets 126, 0, 200 after the first byte.
  for (size_t i = length_bytes; i > 0; --i) frame.push_back(static_cast<char>((length >> (8 * (i - 1))) & 0xFF));
  frame.append(payload);
  return frame;
}

std::optional<std::string> TWebSocketReader::ReadMessage() {
  std::string message;
  bool in_message = false;
  for (;;) {
    uint8_t head[2];
    // Only the wait for a message's first frame counts as between messages; once a fragment has
    // come, later headers belong to the message.
    _read(head, 2, in_message ? TWebSocketRead::kWithinMessage : TWebSocketRead::kBetweenMessages);
    const uint8_t opcode = head[0] & kOpcodeBits;
    const bool final = (head[0] & kFinal) != 0;
    if (head[0] & kReserved) throw EWebSocketError("A websocket frame uses reserved bits");
    if (!(head[1] & kMasked)) throw EWebSocketError("A client's websocket frame is not masked");
    switch (static_cast<TWebSocketOpcode>(opcode)) {
      case TWebSocketOpcode::kPing:
      case TWebSocketOpcode::kPong:
      case TWebSocketOpcode::kClose:
        break;
      case TWebSocketOpcode::kText:
        if (in_message) throw EWebSocketError("A websocket message begins inside another");
        break;
      case TWebSocketOpcode::kContinuation:
        if (!in_message) throw EWebSocketError("A websocket continuation frame has no message");
        break;
      case TWebSocketOpcode::kBinary:
        throw EWebSocketError("Binary websocket messages are not supported");
      default:
        throw EWebSocketError("Unknown websocket opcode " + std::to_string(opcode));
    }
    uint64_t length = head[1] & kLengthBits;
    if (length == kLength16)
      length = ReadNumber(_read, 2);
    else if (length == kLength64)
      length = ReadNumber(_read, 8);
    if (IsControl(opcode) && (!final || length > kMaxControlPayload))
      throw EWebSocketError("A websocket control frame is fragmented or too long");
    // Subtracting avoids the overflow that adding a 64-bit length could cause, and the check on
    // every fragment keeps message.size() within the limit. With a limit of 100 and 60 bytes held,
    // 40 more pass and 41 throw.
    if (!IsControl(opcode) && length > _max_message - message.size())
      throw EWebSocketError("A websocket message is longer than " + std::to_string(_max_message) + " bytes");
    uint8_t mask[4];
    _read(mask, 4, TWebSocketRead::kWithinMessage);

    if (!IsControl(opcode)) {
      // The message grows by the pieces that arrive.
      in_message = true;
      ReadPayload(_read, length, mask, message);
      // An empty text message returns an empty string, which differs from the nullopt of a close.
      if (final) return message;
      continue;
    }
    // A control frame may come between the fragments of a message; its payload is its own.
    std::string payload;
    ReadPayload(_read, length, mask, payload);
    switch (static_cast<TWebSocketOpcode>(opcode)) {
      case TWebSocketOpcode::kPing:
        _write(EncodeWebSocketFrame(TWebSocketOpcode::kPong, payload));
        break;
      case TWebSocketOpcode::kClose:
        // The close is answered with the client's status code, as RFC 6455 asks.
        _write(EncodeWebSocketFrame(TWebSocketOpcode::kClose, std::string_view(payload).substr(0, 2)));
        return std::nullopt;
      default:
        break;  // a pong
    }
  }
}

}  // namespace velmoran
