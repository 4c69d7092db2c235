// TTcpTransport: the client side of one TCP connection, TLS or plain, over POSIX sockets
// and OpenSSL 3. It is what the server connection reads and writes through: connect with
// a time-out, read exactly n bytes with a read time-out, write everything, look at the
// next byte without taking it, Nagle and TCP keep-alive settings.
//
// TLS: TLS 1.2 or newer; the server's certificate chain is verified against the CA file
// of the options or, when none is named, the system store, and the certificate must name
// the host that was connected to (DNS name, or IP address when the host is one). Plain
// TCP is used only when the options allow it, and only after the TLS layer itself failed
// (no TLS server at the other end, a failed TLS exchange); a certificate that fails
// verification is never a reason to fall back. Every Connect tries TLS first, so a failure
// that someone on the path forced once does not outlast that connection; TLSFailure says
// why the last one fell back.
//
// Reading goes through an input buffer of decrypted bytes, so Buffered, PeekByte and
// ReadAvailable see everything that has arrived, including what OpenSSL had decoded.
// Writes never raise SIGPIPE (the TLS records are moved by the transport itself).
//
// Threads: one thread at a time (the server connection's request lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/exception.h"
#include "platform/tcp_connect.h"
#include "platform/transport.h"

namespace velmoran {

struct TTransportOptions {
  // A PEM file of trusted CA certificates; empty: the system store.
  std::string caFile;
  // Connect as plain TCP when the TLS layer fails; off by default.
  bool allowPlain = false;
  // Time for connecting (to all of the host's addresses together) and the TLS handshake
  // together; a plain connect after a failed TLS attempt gets the time again. Resolving
  // the host name is bounded by the system's resolver.
  int connectTimeoutMs = 30000;
  // Longest wait for the socket to take more bytes while writing; <= 0: no limit.
  int writeTimeoutMs = 60000;
};

class TTcpTransport final : public TTransport {
public:
  explicit TTcpTransport(TTransportOptions options = {});
  ~TTcpTransport() override;
  const TTransportOptions& Options() const { return fOptions; }
  TTcpTransport(const TTcpTransport&) = delete;
  TTcpTransport& operator=(const TTcpTransport&) = delete;

  // Connects to host:port (host name or address). Closes an open connection first.
  // Raises ESocketError, ETLSError (plain not allowed) or ETLSVerifyError.
  void Connect(const std::string& host, uint16_t port) override;
  // Closes the connection without notifying the peer; nothing is raised.
  void Disconnect() noexcept override;
  // Whether the connection is up; takes in whatever has arrived without waiting. Bytes
  // that arrived before the peer closed keep it "up" until they are read.
  bool Connected() override;

  bool UsingTLS() const override { return fUseTLS; }
  // The negotiated protocol ("TLSv1.3"), or "plain" / "" when not connected.
  std::string ProtocolName() const override;
  std::string TLSFailure() const override { return fTLSFailure; }
  const std::string& Host() const { return fHost; }
  uint16_t Port() const { return fPort; }
  // The local address of the socket as text ("" when not connected).
  std::string LocalAddress() const;

  // Longest wait for more bytes while reading; <= 0: no limit. Stays set.
  void SetReadTimeout(int milliseconds) override { fReadTimeoutMs = milliseconds; }
  int ReadTimeout() const { return fReadTimeoutMs; }
  void SetNoDelay(bool on) override;
  // TCP keep-alive: idle time before the first probe and time between probes (the kernel
  // counts whole seconds; values round up).
  void SetKeepAlive(bool on, int idleMs, int intervalMs) override;

  // Reads exactly `size` bytes. Raises EReadTimeout when the read time-out passes without
  // a byte, EConnClosedGracefully when the peer closed, ESocketError on a socket failure.
  void ReadExact(void* data, size_t size) override;
  std::string ReadExact(size_t size);
  void WriteAll(const void* data, size_t size) override;
  using TTransport::WriteAll;

  // Bytes received and not yet read.
  size_t Buffered() const override { return fIn.size() - fInPos; }
  // The next byte without taking it: waits up to timeoutMs (0: not at all) for one to
  // arrive. False when none arrived in time; raises when the peer closed with none left.
  bool PeekByte(uint8_t& byte, int timeoutMs) override;
  // All buffered bytes; when none are buffered, what one read yields within the read
  // time-out (possibly nothing).
  std::string ReadAvailable();

private:
  void OpenSocket(TDeadline deadline);
  void StartTLS(TDeadline deadline);
  void CloseSocket() noexcept;
  void RequireOpen() const;
  // Waits up to waitMs (-1: no limit, 0: not at all) for more bytes and appends them to
  // the input buffer. False when none came in time.
  bool Fill(int waitMs);
  bool FillTLS(int waitMs);
  // Raw socket I/O; RawRecv answers 0 when nothing arrived within waitMs.
  size_t RawRecv(char* buf, size_t size, int waitMs);
  void RawSendAll(const char* data, size_t size);
  // Moves TLS output to the socket; moves socket input into TLS.
  void FlushTLS();
  bool FeedTLS(int waitMs);
  int ReadWaitMs() const { return fReadTimeoutMs > 0 ? fReadTimeoutMs : -1; }

  TTransportOptions fOptions;
  std::string fHost;
  uint16_t fPort = 0;
  int fFd = -1;
  bool fUseTLS = true;      // false while connected plain after the TLS layer failed
  std::string fTLSFailure;  // why the last Connect fell back to plain
  bool fPeerClosed = false;  // the peer's end of stream has been seen
  int fReadTimeoutMs = 0;
  int fRecvTimeoutMs = -1;  // the socket's SO_RCVTIMEO as a wait (-1: none)
  std::string fIn;  // received bytes; fIn[fInPos..] not read yet
  size_t fInPos = 0;
  struct TLS;
  std::unique_ptr<TLS> fTLS;  // the context lives for the transport, the session per connection
};

}  // namespace velmoran
