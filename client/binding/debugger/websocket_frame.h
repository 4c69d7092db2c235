// Websocket frames (RFC 6455, no extensions) as the debugger's server reads and writes them.
//
// The reader takes one message from a client: masked frames only, fragmented messages
// joined, pings answered with pongs, pongs ignored, a close answered with a close. Every
// length is checked against a cap before anything is read, and a payload is taken in
// pieces of at most kWebSocketReadPiece bytes, so that memory follows the bytes that
// arrived, never a length a client announced. A frame that breaks the rules raises
// EWebSocketError; the caller then closes that connection, and only that one.
// The writer makes unmasked, final server frames with the shortest length form.
//
// Threads: a reader belongs to the thread that serves its connection; the writer keeps no
// state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/exception.h"

namespace velmoran {

VELMORAN_EXCEPTION_CLASS(EWebSocketError, Exception);

enum class TWebSocketOpcode : uint8_t {
  kContinuation = 0x0,
  kText = 0x1,
  kBinary = 0x2,
  kClose = 0x8,
  kPing = 0x9,
  kPong = 0xA,
};

// The most bytes of a payload the reader asks for (and allocates) at once.
constexpr size_t kWebSocketReadPiece = 64 * 1024;

// Where the reader stands when it reads: at the beginning of a frame with no message begun
// (a client may be quiet there for as long as it likes), or within a frame or a fragmented
// message that has begun.
enum class TWebSocketRead { kBetweenMessages, kWithinMessage };

// One whole server frame: FIN, the opcode, the length and the payload, no mask.
std::string EncodeWebSocketFrame(TWebSocketOpcode opcode, std::string_view payload);

class TWebSocketReader {
public:
  // Reads exactly n bytes into the buffer or raises (a closed connection, a time-out).
  using TReadExact = std::function<void(void* data, size_t size, TWebSocketRead at)>;
  // Writes one whole frame (the answers to pings and closes).
  using TWriteFrame = std::function<void(const std::string& frame)>;

  static constexpr uint64_t kDefaultMaxMessage = 64ull * 1024 * 1024;

  TWebSocketReader(TReadExact read, TWriteFrame write, uint64_t max_message = kDefaultMaxMessage)
      : _read(std::move(read)), _write(std::move(write)), _max_message(max_message) {}

  // The next text message (UTF-8 bytes as sent); none once the client closed the
  // connection (after the close was answered). Raises EWebSocketError for a frame that
  // breaks the rules, and whatever the read function raises.
  std::optional<std::string> ReadMessage();

private:
  TReadExact _read;
  TWriteFrame _write;
  uint64_t _max_message;
};

}  // namespace velmoran
