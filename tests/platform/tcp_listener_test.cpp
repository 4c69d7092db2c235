// The loopback server's streams: reads that are due by a deadline however the bytes come,
// and writes that give up on a peer that stopped reading.
#include "platform/tcp_listener.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace velmoran;

namespace {

// A connected pair over the loopback: the server's end as a stream, the client's as one too.
struct StreamPair {
  StreamPair() {
    listener.Listen(0);
    client = std::make_unique<TSocketStream>(
        ConnectFirst(ResolveHost("127.0.0.1", listener.Port()), DeadlineIn(5000), 0, "listener"));
    server = std::make_unique<TSocketStream>(listener.Accept());
  }
  TTcpListener listener;
  std::unique_ptr<TSocketStream> client, server;
};

TEST(TcpListenerTest, ReadsByADeadlineTakeWhatCameAndRaiseOnceItPasses) {
  const struct {
    const char* name;
    std::string sent;
    size_t wanted;  // by ReadExact; 0: ReadUntil the blank line
    bool whole;
  } cases[] = {
      {"exact, all there", "0123456789", 10, true},
      {"exact, the rest never comes", "012", 10, false},
      {"until, all there", "GET / HTTP/1.1\r\n\r\nnext", 0, true},
      {"until, the end never comes", "GET / HTTP/1.1\r\nHost: x", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StreamPair pair;
    pair.client->WriteAll(c.sent);
    const TDeadline deadline = DeadlineIn(200);
    if (c.wanted > 0) {
      std::string got(c.wanted, '\0');
      if (c.whole) {
        pair.server->ReadExact(got.data(), got.size(), deadline);
        EXPECT_EQ(got, c.sent);
      } else {
        EXPECT_THROW(pair.server->ReadExact(got.data(), got.size(), deadline), EReadTimeout);
      }
    } else if (c.whole) {
      EXPECT_EQ(pair.server->ReadUntil("\r\n\r\n", 1024, deadline), "GET / HTTP/1.1\r\n\r\n");
      std::string rest(4, '\0');
      pair.server->ReadExact(rest.data(), rest.size(), deadline);  // left for the next read
      EXPECT_EQ(rest, "next");
    } else {
      EXPECT_THROW(pair.server->ReadUntil("\r\n\r\n", 1024, deadline), EReadTimeout);
    }
  }
}

TEST(TcpListenerTest, AWriteToAPeerThatDoesNotReadEndsByItsTimeOut) {
  StreamPair pair;
  pair.server->SetWriteTimeout(200);
  // Far more than the socket buffers of both ends hold.
  const std::string big(64 * 1024 * 1024, 'w');
  EXPECT_THROW(pair.server->WriteAll(big), ESocketError);

  // A peer that reads gets what is written under the time-out.
  StreamPair reading;
  reading.server->SetWriteTimeout(200);
  reading.server->WriteAll("hello");
  std::string got(5, '\0');
  reading.client->ReadExact(got.data(), got.size(), 10000);
  EXPECT_EQ(got, "hello");
}

}  // namespace
