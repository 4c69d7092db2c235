// A small HTTPS server on 127.0.0.1 for tests of outgoing requests: a certificate for
// "127.0.0.1" issued by a CA made at test time (CaFile), one canned answer to every request,
// and the requests it heard. Each connection carries one request and is closed after the
// answer.
//
// Threads: one thread accepts and serves; Requests may be read from any thread.
#pragma once

#include <openssl/ssl.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/tcp_listener.h"
#include "testserver/test_ca.h"

namespace velmoran::testing {

class LoopbackHttps {
public:
  struct Request {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;  // in order, names as sent
    std::string body;  // chunked bodies put together

    // The values of the header of that name (letter case ignored), in order.
    std::vector<std::string> Header(const std::string& name) const;
  };

  // Whole: the answer as it is. Cut: its length counts one byte more than it sends before
  // the connection closes.
  enum class Answer { Whole, Cut };

  // Answers every request with status 200, the content type and the body.
  LoopbackHttps(std::string contentType, std::string body, Answer answer = Answer::Whole);
  ~LoopbackHttps();
  LoopbackHttps(const LoopbackHttps&) = delete;
  LoopbackHttps& operator=(const LoopbackHttps&) = delete;

  uint16_t Port() const { return fListener.Port(); }
  const std::string& CaFile() const { return fCa.CaFile(); }
  std::vector<Request> Requests() const;

private:
  void Serve();
  void ServeOne(TSocketHandle socket);

  std::string fContentType;
  std::string fBody;
  Answer fAnswer;
  testserver::TestCA fCa;
  SSL_CTX* fCtx = nullptr;
  TTcpListener fListener;
  mutable std::mutex fMutex;
  std::vector<Request> fRequests;  // guarded by fMutex
  std::thread fThread;
};

}  // namespace velmoran::testing
