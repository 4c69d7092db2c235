// A bare client of the test server for tests that write the wire form by hand: a transport
// connected to the server (TLS with its CA when it has one) and the reading of one frame.
#pragma once

#include <memory>
#include <string>

#include "platform/tcp_transport.h"
#include "testserver/test_server.h"

namespace velmoran::test {

inline std::unique_ptr<TTcpTransport> OpenRaw(const testserver::TestServer& server) {
  TTransportOptions o;
  o.caFile = server.CaFile();
  auto t = std::make_unique<TTcpTransport>(o);
  t->Connect("127.0.0.1", server.Port());
  t->SetReadTimeout(10000);
  return t;
}

// One frame: a 4-byte big-endian length and the bytes.
inline std::string ReadRawFrame(TTcpTransport& t) {
  unsigned char len[4];
  t.ReadExact(len, 4);
  size_t n = (size_t(len[0]) << 24) | (size_t(len[1]) << 16) | (size_t(len[2]) << 8) | size_t(len[3]);
  return t.ReadExact(n);
}

}  // namespace velmoran::test
