/*
 * Runs a small HTTPS server on a thread of its own, which records the requests it receives and
 * answers each with the same fixed body. Serve() takes clients one after another; ServeOne() does
 * the handshake, reads head and body through a TlsReader, stores the request and then answers. A
 * request that cannot be read in full is neither stored nor answered. The list of requests is
 * shared with the test's thread, so fMutex guards it on both sides.
 */
#include "loopback_https.h"

#include <openssl/err.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cstdlib>

#include "platform/ascii_text.h"

namespace velmoran::testing {

namespace {

// Nothing is ever waited for longer than this: a client that stops talking ends its
// connection instead of holding the server thread.
constexpr int kReceiveLimitSeconds = 10;
constexpr size_t kMaxRequestBytes = 1 << 20;

// The bytes of one TLS connection, read as far as a parse step needs them.
class TlsReader {
public:
  explicit TlsReader(SSL* ssl) : fSsl(ssl) {}

  // Everything up to and including `end`, taken from the buffer; false when the connection
  // ended or grew too long first.
  bool Until(const std::string& end, std::string& out) {
    size_t at;
    // The search starts again from the front after each read, so an end mark split between two
    // reads is still found. Bytes after the mark stay buffered for the next step.
    while ((at = fBuffer.find(end)) == std::string::npos)
      if (!More()) return false;
    out = fBuffer.substr(0, at + end.size());
    fBuffer.erase(0, at + end.size());
    return true;
  }
  bool Exactly(size_t size, std::string& out) {
    while (fBuffer.size() < size)
      if (!More()) return false;
    out = fBuffer.substr(0, size);
    fBuffer.erase(0, size);
    return true;
  }

private:
  bool More() {
    // The size is checked before the read, so the buffer can pass the limit by at most one chunk
    // of 4096 bytes.
    if (fBuffer.size() > kMaxRequestBytes) return false;
    char chunk[4096];
    size_t got = 0;
    if (SSL_read_ex(fSsl, chunk, sizeof chunk, &got) != 1) return false;
    fBuffer.append(chunk, got);
    return true;
  }

  // Borrowed: ServeOne() creates and frees it.
  SSL* fSsl;
  std::string fBuffer;
};

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // Blank text has to leave here, since the length below needs a character to count from.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The head (request line and headers, ending with the empty line) into the request.
bool ParseHead(const std::string& head, LoopbackHttps::Request& request) {
  size_t lineEnd = head.find("\r\n");
  const std::string line = head.substr(0, lineEnd);
  const size_t space1 = line.find(' ');
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the two characters from 4.
  const size_t space2 = space1 == std::string::npos ? space1 : line.find(' ', space1 + 1);
  if (space1 == std::string::npos || space2 == std::string::npos) return false;
  request.method = line.substr(0, space1);
  request.target = line.substr(space1 + 1, space2 - space1 - 1);
  for (size_t start = lineEnd + 2; start < head.size(); start = lineEnd + 2) {
    lineEnd = head.find("\r\n", start);
    if (lineEnd == start || lineEnd == std::string::npos) break;
    const std::string header = head.substr(start, lineEnd - start);
    const size_t colon = header.find(':');
    if (colon == std::string::npos) return false;
    request.headers.emplace_back(header.substr(0, colon), Trim(header.substr(colon + 1)));
  }
  return true;
}

bool ReadChunkedBody(TlsReader& reader, std::string& body) {
  for (;;) {
    std::string sizeLine;
    if (!reader.Until("\r\n", sizeLine)) return false;
    char* end = nullptr;
    // The size is hexadecimal and parsing stops at the first other character: "1a\r\n" gives 26.
    const unsigned long size = std::strtoul(sizeLine.c_str(), &end, 16);
    if (end == sizeLine.c_str() || size > kMaxRequestBytes) return false;
    std::string chunk;
    if (size == 0) return reader.Until("\r\n", chunk);  // no trailers are sent
    // The two extra bytes are the line end after the chunk's data; left in the buffer, they would
    // be read as the next size line.
    if (!reader.Exactly(size + 2, chunk)) return false;
    body += chunk.substr(0, size);
  }
}

bool ReadBody(TlsReader& reader, const LoopbackHttps::Request& request, std::string& body) {
  const auto encoding = request.Header("Transfer-Encoding");
  if (!encoding.empty() && AsciiSameText(encoding.front(), "chunked")) return ReadChunkedBody(reader, body);
  const auto length = request.Header("Content-Length");
  // With neither header the request has no body, which is a success and not a failure.
  if (length.empty()) return true;
  const unsigned long size = std::strtoul(length.front().c_str(), nullptr, 10);
  return size <= kMaxRequestBytes && reader.Exactly(size, body);
}

}  // namespace

std::vector<std::string> LoopbackHttps::Request::Header(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& [key, value] : headers)
    if (AsciiSameText(key, name)) out.push_back(value);
  return out;
}

LoopbackHttps::LoopbackHttps(std::string contentType, std::string body, Answer answer)
    : fContentType(std::move(contentType)), fBody(std::move(body)), fAnswer(answer), fCtx(fCa.NewServerContext({"127.0.0.1"})) {
  fListener.Listen(0);
  // The thread starts last because Serve() uses the listener at once.
  fThread = std::thread([this] { Serve(); });
}

LoopbackHttps::~LoopbackHttps() {
  // Closing comes first so that Accept() stops yielding clients and the thread can be joined; the
  // context is freed after that, as a connection still being served uses it.
  fListener.Close();
  if (fThread.joinable()) fThread.join();
  SSL_CTX_free(fCtx);
}

std::vector<LoopbackHttps::Request> LoopbackHttps::Requests() const {
  std::lock_guard lock(fMutex);
  return fRequests;
}

void LoopbackHttps::Serve() {
  // A client that has gone must fail a write, not end the process.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  // The mask applies to this thread alone.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  while (TSocketHandle socket = fListener.Accept()) ServeOne(std::move(socket));
}

void LoopbackHttps::ServeOne(TSocketHandle socket) {
  timeval limit{kReceiveLimitSeconds, 0};
  ::setsockopt(socket.Get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  SSL* ssl = SSL_new(fCtx);
  SSL_set_fd(ssl, socket.Get());
  Request request;
  std::string head;
  TlsReader reader(ssl);
  if (SSL_accept(ssl) == 1 && reader.Until("\r\n\r\n", head) && ParseHead(head, request) &&
      ReadBody(reader, request, request.body)) {
    {
      // Stored before the answer goes out, so a client that has its answer finds its request in
      // Requests().
      std::lock_guard lock(fMutex);
      fRequests.push_back(request);
    }
    // For Answer::Cut the announced length is one more than is sent: a body of 5 bytes is declared
    // as 6, and the connection ends early.
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: " + fContentType +
                               "\r\nContent-Length: " + std::to_string(fBody.size() + (fAnswer == Answer::Cut ? 1 : 0)) +
                               "\r\nConnection: close\r\n\r\n" + fBody;
    size_t written = 0;
    SSL_write_ex(ssl, answer.data(), answer.size(), &written);
    SSL_shutdown(ssl);
  }
  // OpenSSL keeps its error queue per thread, and this thread goes on to serve the next client.
  ERR_clear_error();
  SSL_free(ssl);
}

}  // namespace velmoran::testing
