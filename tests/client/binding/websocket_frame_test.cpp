// The websocket frame reader and writer, over bytes in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/binding/debugger/websocket_frame.h"
#include "communication/allocation_probe.h"
#include "platform/transport.h"
#include "websocket_client.h"

namespace velmoran::test {
namespace {

// Reads messages from the bytes; what the reader wrote back is kept, and so is each read
// it asked for (where it stood and how many bytes).
struct FrameScript {
  // Both callbacks capture this, so a script must stay where it was built. The reader is declared
  // last, after the members its callbacks use.
  explicit FrameScript(std::string bytes_, uint64_t max = TWebSocketReader::kDefaultMaxMessage)
      : bytes(std::move(bytes_)),
        reader([this](void* data, size_t size, TWebSocketRead where) { Read(data, size, where); },
               [this](const std::string& f) { written += f; },
               max) {}
  void Read(void* data, size_t size, TWebSocketRead where) {
    // Recorded before the check below, so a read that fails is in the list too.
    reads.emplace_back(where, size);
    // at never passes the size, so the subtraction cannot wrap.
    if (size > bytes.size() - at) throw EConnClosedGracefully("end of the bytes");
    std::memcpy(data, bytes.data() + at, size);
    at += size;
  }
  std::string bytes;
  size_t at = 0;
  std::string written;
  std::vector<std::pair<TWebSocketRead, size_t>> reads;
  TWebSocketReader reader;
};

std::string Masked(TWebSocketOpcode op, const std::string& payload, bool final = true) {
  return WebSocketClient::MaskedFrame(op, payload, final);
}

TEST(WebSocketFrame, MaskedFrameOf200BytesIsReadAndUnmasked) {
  const std::string payload(200, 'x');
  const std::string frame = Masked(TWebSocketOpcode::kText, payload);
  ASSERT_EQ(static_cast<uint8_t>(frame[1]), 0xFE);  // mask bit and the 16-bit length form
  FrameScript script(frame);
  EXPECT_EQ(script.reader.ReadMessage(), payload);
}

TEST(WebSocketFrame, ServerFramesUseTheShortestLengthForm) {
  struct Case {
    size_t length;
    size_t header;
    uint8_t code;
  };
  // The lengths sit on both sides of each change of form: up to 125 the second byte holds the
  // length itself, 126 to 65535 take two more bytes, and from 65536 on eight more.
  for (const Case& c : std::vector<Case>{{0, 2, 0}, {125, 2, 125}, {126, 4, 126}, {65535, 4, 126},
                                         {65536, 10, 127}, {70000, 10, 127}}) {
    const std::string frame = EncodeWebSocketFrame(TWebSocketOpcode::kText, std::string(c.length, 'a'));
    SCOPED_TRACE(c.length);
    ASSERT_EQ(frame.size(), c.header + c.length);
    // 0x80 is the FIN bit and 1 the text opcode.
    EXPECT_EQ(static_cast<uint8_t>(frame[0]), 0x81);
    EXPECT_EQ(static_cast<uint8_t>(frame[1]), c.code);  // never masked
    uint64_t length = c.code;
    if (c.header > 2) {
      length = 0;
      // Rebuilds the length from its highest byte on: the last three bytes for 70000 are 0x01,
      // 0x11 and 0x70.
      for (size_t i = 2; i < c.header; ++i) length = (length << 8) | static_cast<uint8_t>(frame[i]);
    }
    EXPECT_EQ(length, c.length);
  }
}

TEST(WebSocketFrame, FragmentsAreJoinedAndControlFramesBetweenThemAnswered) {
  FrameScript script(Masked(TWebSocketOpcode::kText, "{\"id\":", false) + Masked(TWebSocketOpcode::kPing, "p1") +
                     Masked(TWebSocketOpcode::kContinuation, "1,", false) + Masked(TWebSocketOpcode::kPong, "") +
                     Masked(TWebSocketOpcode::kContinuation, "\"m\":2}") + Masked(TWebSocketOpcode::kText, "next"));
  EXPECT_EQ(script.reader.ReadMessage(), "{\"id\":1,\"m\":2}");
  // The ping is answered with its own payload although a message is open; the pong from the client
  // draws no answer.
  EXPECT_EQ(script.written, EncodeWebSocketFrame(TWebSocketOpcode::kPong, "p1"));
  // Another message right behind shows that the fragments of the first are not carried over.
  EXPECT_EQ(script.reader.ReadMessage(), "next");
}

TEST(WebSocketFrame, CloseIsAnsweredWithTheStatusAndEndsTheMessages) {
  // The status 0x03E8 is 1000. "bye" is a separate literal because its b is a hex digit and would
  // be read as part of the escape before it.
  FrameScript script(Masked(TWebSocketOpcode::kClose, std::string("\x03\xE8", 2) + "bye") +
                     Masked(TWebSocketOpcode::kText, "never"));
  EXPECT_EQ(script.reader.ReadMessage(), std::nullopt);
  // The answer repeats only the two status bytes; the reason text is left out.
  EXPECT_EQ(script.written, EncodeWebSocketFrame(TWebSocketOpcode::kClose, std::string("\x03\xE8", 2)));
}

TEST(WebSocketFrame, FramesThatBreakTheRulesAreRefused) {
  std::string unmasked = EncodeWebSocketFrame(TWebSocketOpcode::kText, "hi");
  std::string reserved = Masked(TWebSocketOpcode::kText, "hi");
  // Sets one of the three bits between FIN and the opcode, turning 0x81 into 0xC1.
  reserved[0] = static_cast<char>(reserved[0] | 0x40);
  // A 64-bit length far beyond the cap, with no payload behind it: refused before any allocation.
  const std::string huge = std::string("\x81\xFF", 2) + std::string("\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) + "mask";
  // Two cases sit at a limit. A ping of 126 bytes is one beyond the 125 a control frame may carry.
  // The two fragments have 5 bytes each, so either fits the cap of 8 and only their sum of 10
  // breaks it.
  const struct {
    const char* name;
    std::string bytes;
    uint64_t max;
  } cases[] = {
      {"unmasked client frame", unmasked, TWebSocketReader::kDefaultMaxMessage},
      {"reserved bits", reserved, TWebSocketReader::kDefaultMaxMessage},
      {"continuation without a message", Masked(TWebSocketOpcode::kContinuation, "x"),
       TWebSocketReader::kDefaultMaxMessage},
      {"text inside a message", Masked(TWebSocketOpcode::kText, "a", false) + Masked(TWebSocketOpcode::kText, "b"),
       TWebSocketReader::kDefaultMaxMessage},
      {"fragmented ping", Masked(TWebSocketOpcode::kPing, "p", false), TWebSocketReader::kDefaultMaxMessage},
      {"long ping", Masked(TWebSocketOpcode::kPing, std::string(126, 'p')), TWebSocketReader::kDefaultMaxMessage},
      {"binary message", Masked(TWebSocketOpcode::kBinary, "b"), TWebSocketReader::kDefaultMaxMessage},
      {"unknown opcode", Masked(static_cast<TWebSocketOpcode>(0x3), "?"), TWebSocketReader::kDefaultMaxMessage},
      {"64-bit length beyond the cap", huge, TWebSocketReader::kDefaultMaxMessage},
      {"fragments beyond the cap", Masked(TWebSocketOpcode::kText, "12345", false) +
                                       Masked(TWebSocketOpcode::kContinuation, "67890"), 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameScript script(c.bytes, c.max);
    // The type matters: running out of bytes would raise EConnClosedGracefully from the script, so
    // this expects a refusal by the reader itself.
    EXPECT_THROW(script.reader.ReadMessage(), EWebSocketError);
  }
}

TEST(WebSocketFrame, TruncatedFrameRaisesTheReadersError) {
  const std::string frame = Masked(TWebSocketOpcode::kText, std::string(300, 'z'));
  // The frame has 4 header bytes, 4 mask bytes and 300 of payload. The cuts end it inside the
  // first two bytes, inside the 16-bit length, inside the mask, and one byte before the end.
  for (size_t cut : {size_t{1}, size_t{3}, size_t{6}, frame.size() - 1}) {
    FrameScript script(frame.substr(0, cut));
    EXPECT_THROW(script.reader.ReadMessage(), EConnClosedGracefully) << cut;
  }
}

TEST(WebSocketFrame, MemoryFollowsTheBytesThatArrivedNotTheAnnouncedLength) {
  constexpr uint64_t kAnnounced = 15 * 1024 * 1024;  // under the cap
  // 0xFF is the mask bit plus 127, which announces an eight-byte length.
  std::string frame("\x81\xFF", 2);
  // Highest byte first: 15 MiB is 0xF00000, so the bytes are five zeros, 0xF0 and two zeros.
  for (int i = 7; i >= 0; --i) frame.push_back(static_cast<char>((kAnnounced >> (8 * i)) & 0xFF));
  // Four letters serve as the mask; the unmasked text is not looked at, as the message never
  // completes.
  frame += "mask";
  const struct {
    const char* name;
    size_t sent;  // payload bytes that come before the connection ends
  } cases[] = {{"a thousand bytes", 1000}, {"two pieces and a bit", 2 * kWebSocketReadPiece + 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameScript script(frame + std::string(c.sent, 'p'));
    {
      // Started after the script has been built, so the test's own strings are not measured.
      velmoran::testing::AllocationProbe probe;
      EXPECT_THROW(script.reader.ReadMessage(), EConnClosedGracefully);
      // The bound follows the bytes sent and not kAnnounced; the factor leaves room for a buffer
      // that grows in steps.
      EXPECT_LE(probe.Largest(), 4 * (c.sent + kWebSocketReadPiece));
    }
    // Sees the last, failed request as well, so asking for the whole announced length at once
    // would show up here.
    for (const auto& read : script.reads) EXPECT_LE(read.second, kWebSocketReadPiece);
  }
  // A long message that does come whole is read whole, piece by piece.
  const std::string payload(3 * kWebSocketReadPiece + 5, 'q');
  // Three full pieces and a rest of 5 bytes, so the last read is a short one.
  FrameScript whole(Masked(TWebSocketOpcode::kText, payload));
  EXPECT_EQ(whole.reader.ReadMessage(), payload);
}

TEST(WebSocketFrame, OnlyTheFirstReadOfAFrameWithNoMessageBegunStandsBetweenMessages) {
  const auto between = TWebSocketRead::kBetweenMessages;
  const auto within = TWebSocketRead::kWithinMessage;
  FrameScript script(Masked(TWebSocketOpcode::kPing, "p") + Masked(TWebSocketOpcode::kText, "a", false) +
                     Masked(TWebSocketOpcode::kContinuation, std::string(200, 'b')) +
                     Masked(TWebSocketOpcode::kText, "c"));
  EXPECT_EQ(script.reader.ReadMessage(), "a" + std::string(200, 'b'));
  EXPECT_EQ(script.reader.ReadMessage(), "c");
  // Each frame is read as 2 header bytes, 4 mask bytes and the payload; 200 bytes of payload add a
  // read of 2 for the length. The ping opens no message, so the frame after it still begins
  // between messages. The first fragment does open one, so its continuation begins within.
  const std::vector<std::pair<TWebSocketRead, size_t>> expected = {
      {between, 2}, {within, 4}, {within, 1},                  // the ping
      {between, 2}, {within, 4}, {within, 1},                  // the message's first fragment
      {within, 2},  {within, 2}, {within, 4}, {within, 200},  // its last, with a 16-bit length
      {between, 2}, {within, 4}, {within, 1},                  // the next message
  };
  // The whole list is compared, so splitting or joining reads in the reader changes this
  // expectation.
  EXPECT_EQ(script.reads, expected);
}

}  // namespace
}  // namespace velmoran::test
