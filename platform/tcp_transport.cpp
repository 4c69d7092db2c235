#include "platform/tcp_transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/request_cut.h"
#include "platform/tcp_connect.h"

namespace velmoran {

namespace {

constexpr size_t kChunk = 65536;

std::string ErrnoText(int err) { return std::strerror(err); }

// The OpenSSL error queue of this thread as one text (emptied).
std::string OpenSSLErrors() {
  std::string text;
  while (unsigned long e = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!text.empty()) text += "; ";
    text += buf;
  }
  return text.empty() ? "unknown TLS error" : text;
}

// Empties this thread's OpenSSL error queue before a TLS call, so that SSL_get_error
// answers for that call alone. Looking is cheaper than clearing an empty queue.
void ClearTLSErrors() {
  if (ERR_peek_error() != 0) ERR_clear_error();
}

struct ContextFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
struct SessionFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct BioFree {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using TBio = std::unique_ptr<BIO, BioFree>;

bool IsAddress(const std::string& host) {
  unsigned char buf[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buf) == 1 || inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

}  // namespace

// The TLS state: the context for the transport's life, the session (with the two memory
// BIOs it owns) for one connection.
struct TTcpTransport::TLS {
  std::unique_ptr<SSL_CTX, ContextFree> ctx;
  std::unique_ptr<SSL, SessionFree> ssl;
  BIO* network = nullptr;  // socket -> TLS (owned by ssl)
  BIO* output = nullptr;   // TLS -> socket (owned by ssl)
  void EndSession() noexcept {
    ssl.reset();
    network = output = nullptr;
  }
};

TTcpTransport::TTcpTransport(TTransportOptions options) : fOptions(std::move(options)) {}

TTcpTransport::~TTcpTransport() { Disconnect(); }

void TTcpTransport::Connect(const std::string& host, uint16_t port) {
  Disconnect();
  // Once a stop came, no connection is made for what it cut short (platform/request_cut.h).
  if (RequestsCutShort()) throw ESocketError(kCutShortText);
  fHost = host;
  fPort = port;
  // TLS first on every connect: a failure forced once must not decide the next one.
  fUseTLS = true;
  fTLSFailure.clear();
  try {
    // One time limit for connecting and the TLS handshake together.
    const TDeadline deadline = DeadlineIn(BoundedWaitMs(fOptions.connectTimeoutMs));
    OpenSocket(deadline);
    StartTLS(deadline);
    return;
  } catch (const ETLSVerifyError&) {
    Disconnect();
    throw;
  } catch (const ETLSError& e) {
    Disconnect();
    // A stop cut the TLS handshake short: no fall-back to plain, and the stop's own error.
    if (RequestsCutShort()) throw ESocketError(kCutShortText);
    if (!fOptions.allowPlain) {
      const std::string message = e.Message() + " (plain TCP is not allowed by the settings)";
      if (dynamic_cast<const ETLSTimeout*>(&e)) throw ETLSTimeout(message);
      throw ETLSError(message);
    }
    fUseTLS = false;  // plain for this connection
    fTLSFailure = e.Message();
  } catch (...) {
    Disconnect();
    throw;
  }
  // The plain connect after a failed TLS attempt is a connect of its own, with its own time.
  OpenSocket(DeadlineIn(BoundedWaitMs(fOptions.connectTimeoutMs)));
}

void TTcpTransport::OpenSocket(TDeadline deadline) {
  TSocketHandle socket =
      ConnectFirst(ResolveHost(fHost, fPort), deadline, fOptions.writeTimeoutMs, fHost + ":" + std::to_string(fPort));
  fFd = socket.Release();
  fPeerClosed = false;
  fRecvTimeoutMs = -1;
}

void TTcpTransport::StartTLS(TDeadline deadline) {
  ERR_clear_error();
  if (!fTLS) fTLS = std::make_unique<TLS>();
  if (!fTLS->ctx) {
    std::unique_ptr<SSL_CTX, ContextFree> ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx) throw ETLSError("The TLS library cannot be used: " + OpenSSLErrors());
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    bool loaded = fOptions.caFile.empty()
                      ? SSL_CTX_set_default_verify_paths(ctx.get()) == 1
                      : SSL_CTX_load_verify_locations(ctx.get(), fOptions.caFile.c_str(), nullptr) == 1;
    if (!loaded) {
      // A settings fault, not a failure of the TLS layer: never a reason to fall back.
      std::string why = OpenSSLErrors();
      throw ETransportError(fOptions.caFile.empty()
                                ? "The system's trusted certificates cannot be loaded: " + why
                                : "The CA file '" + fOptions.caFile + "' cannot be loaded: " + why);
    }
    fTLS->ctx = std::move(ctx);
  }
  fTLS->EndSession();
  std::unique_ptr<SSL, SessionFree> session(SSL_new(fTLS->ctx.get()));
  TBio network(BIO_new(BIO_s_mem()));
  TBio output(BIO_new(BIO_s_mem()));
  if (!session || !network || !output) throw ETLSError("The TLS library cannot be used: " + OpenSSLErrors());
  // The session takes both BIOs.
  fTLS->network = network.release();
  fTLS->output = output.release();
  SSL_set_bio(session.get(), fTLS->network, fTLS->output);
  fTLS->ssl = std::move(session);
  SSL* ssl = fTLS->ssl.get();
  SSL_set_connect_state(ssl);
  bool hostSet = IsAddress(fHost)
                     ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), fHost.c_str()) == 1
                     : SSL_set1_host(ssl, fHost.c_str()) == 1 &&
                           SSL_set_tlsext_host_name(ssl, fHost.c_str()) == 1;
  if (!hostSet) throw ETLSVerifyError("The host name '" + fHost + "' cannot be checked against a certificate");

  for (;;) {
    ERR_clear_error();
    int r = SSL_do_handshake(ssl);
    int err = r == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl, r);
    std::string sslErrors = err == SSL_ERROR_SSL ? OpenSSLErrors() : std::string();
    try {
      FlushTLS();
      if (r == 1) break;
      if (err == SSL_ERROR_WANT_READ) {
        int left = MillisecondsLeft(deadline);
        if (left == 0 || !FeedTLS(left))
          throw ETLSTimeout("The TLS handshake with " + fHost + " timed out");
        continue;
      }
    } catch (const ETLSError&) {
      throw;
    } catch (const ETransportError& e) {
      throw ETLSError("The TLS handshake with " + fHost + " failed: " + e.Message());
    }
    long verify = SSL_get_verify_result(ssl);
    if (verify != X509_V_OK)
      throw ETLSVerifyError("The certificate of server '" + fHost + "' is not accepted: " +
                            X509_verify_cert_error_string(verify));
    throw ETLSError("The TLS handshake with " + fHost + " failed: " +
                    (sslErrors.empty() ? "TLS error " + std::to_string(err) : sslErrors));
  }
}

void TTcpTransport::Disconnect() noexcept {
  CloseSocket();
  fIn.clear();
  fInPos = 0;
}

void TTcpTransport::CloseSocket() noexcept {
  if (fTLS) fTLS->EndSession();
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
  fPeerClosed = false;
}

bool TTcpTransport::Connected() {
  if (fFd < 0) return false;
  if (!fPeerClosed) {
    try {
      while (Fill(0)) {
      }
    } catch (const ETransportError&) {
      fPeerClosed = true;
    }
  }
  if (fPeerClosed && Buffered() == 0) {
    CloseSocket();
    return false;
  }
  return true;
}

std::string TTcpTransport::ProtocolName() const {
  if (fFd < 0) return "";
  if (!fUseTLS || !fTLS || !fTLS->ssl) return "plain";
  return SSL_get_version(fTLS->ssl.get());
}

std::string TTcpTransport::LocalAddress() const {
  if (fFd < 0) return "";
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "";
  char text[INET6_ADDRSTRLEN] = {};
  const void* raw = addr.ss_family == AF_INET6
                        ? static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr)
                        : static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&addr)->sin_addr);
  return inet_ntop(addr.ss_family, raw, text, sizeof text) ? text : "";
}

void TTcpTransport::RequireOpen() const {
  if (fFd < 0) throw ESocketError("Not connected");
}

void TTcpTransport::SetNoDelay(bool on) {
  RequireOpen();
  int v = on ? 1 : 0;
  if (::setsockopt(fFd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v) != 0)
    throw ESocketError("TCP_NODELAY cannot be set: " + ErrnoText(errno));
}

void TTcpTransport::SetKeepAlive(bool on, int idleMs, int intervalMs) {
  RequireOpen();
  int v = on ? 1 : 0;
  bool ok = ::setsockopt(fFd, SOL_SOCKET, SO_KEEPALIVE, &v, sizeof v) == 0;
  if (ok && on) {
    int idle = idleMs > 0 ? (idleMs + 999) / 1000 : 1;
    int interval = intervalMs > 0 ? (intervalMs + 999) / 1000 : 1;
    ok = ::setsockopt(fFd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
         ::setsockopt(fFd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0;
  }
  if (!ok) throw ESocketError("TCP keep-alive cannot be set: " + ErrnoText(errno));
}

size_t TTcpTransport::RawRecv(char* buf, size_t size, int waitMs) {
  // A stop that came before this wait began interrupts nothing: the wait does not begin. One
  // that comes during it shuts the socket (CutWaitingRequests) when this thread is not the
  // one its signal interrupts.
  std::optional<TRequestWait> waiting;
  if (waitMs != 0) waiting.emplace(fFd);
  if (waitMs != 0 && RequestsCutShort()) throw ESocketError(kCutShortText);
  // After a stop, a wait that goes on is not longer than its bound (platform/request_cut.h);
  // asked once the wait is known, so that a stop from then on either bounds it or reaches it.
  if (waitMs != 0) waitMs = BoundedWaitMs(waitMs);
  // The socket blocks with SO_RCVTIMEO as the wait, so a read that has to wait costs one
  // call; a read that must not wait uses MSG_DONTWAIT. A wait with a time-out is interrupted
  // by a signal, also one whose handler restarts calls.
  if (waitMs != 0 && waitMs != fRecvTimeoutMs) {
    timeval tv{};
    if (waitMs > 0) {
      tv.tv_sec = waitMs / 1000;
      tv.tv_usec = (waitMs % 1000) * 1000;
    }
    if (::setsockopt(fFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0)
      throw ESocketError("The read time-out cannot be set: " + ErrnoText(errno));
    fRecvTimeoutMs = waitMs;
  }
  for (;;) {
    ssize_t n = ::recv(fFd, buf, size, waitMs == 0 ? MSG_DONTWAIT : 0);
    if (n > 0) return static_cast<size_t>(n);
    if (n == 0) {
      if (waiting && RequestsCutShort()) throw ESocketError(kCutShortText);
      fPeerClosed = true;
      throw EConnClosedGracefully("Connection closed gracefully.");
    }
    if (errno == EINTR || (waiting && RequestsCutShort())) {
      if (RequestsCutShort()) throw ESocketError(kCutShortText);
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    throw ESocketError("Socket error while reading: " + ErrnoText(errno));
  }
}

void TTcpTransport::RawSendAll(const char* data, size_t size) {
  // Nothing is written once a stop came (platform/request_cut.h).
  if (size > 0 && RequestsCutShort()) throw ESocketError(kCutShortText);
  while (size > 0) {
    ssize_t n = ::send(fFd, data, size, MSG_NOSIGNAL);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    // An interrupted write, or one whose socket the stop shut (CutWaitingRequests).
    if (n < 0 && RequestsCutShort()) throw ESocketError(kCutShortText);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) throw ESocketError("Socket write timed out");
    throw ESocketError("Socket error while writing: " + ErrnoText(errno));
  }
}

void TTcpTransport::FlushTLS() {
  char buf[kChunk];
  while (BIO_ctrl_pending(fTLS->output) > 0) {
    int n = BIO_read(fTLS->output, buf, sizeof buf);
    if (n <= 0) break;
    RawSendAll(buf, static_cast<size_t>(n));
  }
}

bool TTcpTransport::FeedTLS(int waitMs) {
  char buf[kChunk];
  size_t n = RawRecv(buf, sizeof buf, waitMs);
  if (n == 0) return false;
  if (BIO_write(fTLS->network, buf, static_cast<int>(n)) != static_cast<int>(n))
    throw ESocketError("TLS input cannot be buffered: " + OpenSSLErrors());
  return true;
}

bool TTcpTransport::FillTLS(int waitMs) {
  char buf[kChunk];
  for (;;) {
    // With nothing received that TLS has not seen, a read can only ask for more: the
    // socket is read first, which spares a TLS call that fails.
    if (!SSL_has_pending(fTLS->ssl.get()) && BIO_ctrl_pending(fTLS->network) == 0 && !FeedTLS(waitMs)) return false;
    ClearTLSErrors();
    size_t got = 0;
    int r = SSL_read_ex(fTLS->ssl.get(), buf, sizeof buf, &got);
    if (r == 1) {
      fIn.append(buf, got);
      return true;
    }
    int err = SSL_get_error(fTLS->ssl.get(), r);
    FlushTLS();  // a key update or other handshake message may want an answer
    if (err == SSL_ERROR_WANT_READ) {
      // Part of a record, or a handshake message that carried no data.
      if (!FeedTLS(waitMs)) return false;
      continue;
    }
    if (err == SSL_ERROR_ZERO_RETURN) {
      fPeerClosed = true;
      throw EConnClosedGracefully("Connection closed gracefully.");
    }
    throw ESocketError("TLS error while reading: " + OpenSSLErrors());
  }
}

bool TTcpTransport::Fill(int waitMs) {
  RequireOpen();
  if (fPeerClosed) throw EConnClosedGracefully("Connection closed gracefully.");
  if (fInPos > 0 && fInPos == fIn.size()) {
    fIn.clear();
    fInPos = 0;
  } else if (fInPos > kChunk && fInPos * 2 > fIn.size()) {
    fIn.erase(0, fInPos);
    fInPos = 0;
  }
  if (fUseTLS) return FillTLS(waitMs);
  char buf[kChunk];  // not zero-filled, unlike room made in the input buffer
  const size_t n = RawRecv(buf, sizeof buf, waitMs);
  fIn.append(buf, n);
  return n > 0;
}

void TTcpTransport::ReadExact(void* data, size_t size) {
  char* out = static_cast<char*>(data);
  while (size > 0) {
    if (Buffered() == 0 && !Fill(ReadWaitMs())) throw EReadTimeout("Read timed out.");
    size_t take = std::min(size, Buffered());
    std::memcpy(out, fIn.data() + fInPos, take);
    fInPos += take;
    out += take;
    size -= take;
  }
}

std::string TTcpTransport::ReadExact(size_t size) {
  std::string bytes(size, '\0');
  ReadExact(bytes.data(), size);
  return bytes;
}

void TTcpTransport::WriteAll(const void* data, size_t size) {
  RequireOpen();
  // A request not yet written when a stop came is not written (platform/request_cut.h).
  if (size > 0 && RequestsCutShort()) throw ESocketError(kCutShortText);
  if (!fUseTLS) {
    RawSendAll(static_cast<const char*>(data), size);
    return;
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ClearTLSErrors();
    size_t written = 0;
    int r = SSL_write_ex(fTLS->ssl.get(), p, size, &written);
    if (r != 1) {
      int err = SSL_get_error(fTLS->ssl.get(), r);
      if (err == SSL_ERROR_WANT_READ) {
        FlushTLS();
        if (!FeedTLS(ReadWaitMs())) throw ESocketError("TLS write timed out");
        continue;
      }
      throw ESocketError("TLS error while writing: " + OpenSSLErrors());
    }
    p += written;
    size -= written;
    FlushTLS();
  }
}

bool TTcpTransport::PeekByte(uint8_t& byte, int timeoutMs) {
  if (Buffered() == 0 && !Fill(timeoutMs)) return false;
  byte = static_cast<uint8_t>(fIn[fInPos]);
  return true;
}

std::string TTcpTransport::ReadAvailable() {
  if (Buffered() == 0) Fill(ReadWaitMs());
  std::string bytes = fIn.substr(fInPos);
  fIn.clear();
  fInPos = 0;
  return bytes;
}

}  // namespace velmoran
