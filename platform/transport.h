// TTransport: what the server connection reads and writes through, a byte stream to one
// peer. TTcpTransport (platform/tcp_transport.h) is the one over TCP and TLS; anything else
// that answers like a peer (an in-memory script of bytes) can stand in for it.
//
// Reading goes through an input buffer: Buffered and PeekByte see what has arrived and
// not been read yet. A reader never asks for more than it is going to use.
//
// Threads: one thread at a time (the server connection's request lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exception.h"

namespace velmoran {

// Every failure of the transport.
VELMORAN_EXCEPTION_CLASS(ETransportError, EInOutError);
// The socket failed: name resolution, connect (also its time-out), reset, a failed write.
VELMORAN_EXCEPTION_CLASS(ESocketError, ETransportError);
// No address of the server took the connection (refused, unreachable, timed out): no server
// answers there.
VELMORAN_EXCEPTION_CLASS(EConnectFailed, ESocketError);
// The host's name gave no address.
VELMORAN_EXCEPTION_CLASS(EHostNotResolved, ESocketError);
// A port to listen on that another socket holds already (EADDRINUSE).
VELMORAN_EXCEPTION_CLASS(EAddressInUse, ESocketError);
// The peer closed the connection.
VELMORAN_EXCEPTION_CLASS(EConnClosedGracefully, ETransportError);
// Nothing arrived within the read time-out.
VELMORAN_EXCEPTION_CLASS(EReadTimeout, ETransportError);
// The TLS layer failed while connecting (no TLS peer, failed exchange, time-out).
VELMORAN_EXCEPTION_CLASS(ETLSError, ETransportError);
// The server's certificate is not trusted or does not name the host.
VELMORAN_EXCEPTION_CLASS(ETLSVerifyError, ETLSError);
// The TLS handshake did not end within the connect time-out.
VELMORAN_EXCEPTION_CLASS(ETLSTimeout, ETLSError);

class TTransport {
public:
  virtual ~TTransport() = default;

  // Connects to host:port, closing an open connection first. Raises ESocketError,
  // ETLSError or ETLSVerifyError.
  virtual void Connect(const std::string& host, uint16_t port) = 0;
  // Closes the connection without notifying the peer; nothing is raised.
  virtual void Disconnect() noexcept = 0;
  // Whether the connection is up; takes in whatever has arrived without waiting.
  virtual bool Connected() = 0;

  // Whether the connection is encrypted.
  virtual bool UsingTLS() const = 0;
  // The negotiated protocol ("TLSv1.3"), or "plain" / "" when not connected.
  virtual std::string ProtocolName() const = 0;
  // Why the last Connect fell back to plain TCP; empty when it did not.
  virtual std::string TLSFailure() const = 0;

  // Longest wait for more bytes while reading; <= 0: no limit. Stays set.
  virtual void SetReadTimeout(int milliseconds) = 0;
  virtual void SetNoDelay(bool on) = 0;
  // TCP keep-alive: idle time before the first probe and time between probes.
  virtual void SetKeepAlive(bool on, int idleMs, int intervalMs) = 0;

  // Reads exactly `size` bytes. Raises EReadTimeout when the read time-out passes without
  // a byte, EConnClosedGracefully when the peer closed, ESocketError on a socket failure.
  virtual void ReadExact(void* data, size_t size) = 0;
  virtual void WriteAll(const void* data, size_t size) = 0;
  void WriteAll(std::string_view data) { WriteAll(data.data(), data.size()); }

  // Bytes received and not yet read.
  virtual size_t Buffered() const = 0;
  // The next byte without taking it: waits up to timeoutMs (0: not at all) for one to
  // arrive. False when none arrived in time; raises when the peer closed with none left.
  virtual bool PeekByte(uint8_t& byte, int timeoutMs) = 0;
};

}  // namespace velmoran
