// The server side of TCP on the loopback interface: a listening socket bound to 127.0.0.1
// and the accepted connections as blocking byte streams with waits. Used by the debugger's
// server, which must never be reachable from another machine.
//
// Errors are the transport's (ESocketError, EConnClosedGracefully, EReadTimeout;
// platform/transport.h). Reads wait without limit, per piece or up to a deadline for the
// whole; writes wait without limit unless a write time-out is set.
//
// Threads: Accept belongs to one thread; Close may be called from another and wakes it.
// A TSocketStream reads on one thread and writes on one (possibly another) thread;
// Shutdown may be called from any thread and wakes a waiting reader.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/exception.h"
#include "platform/tcp_connect.h"
#include "platform/transport.h"

namespace velmoran {

class TTcpListener {
public:
  TTcpListener() = default;
  ~TTcpListener();
  TTcpListener(const TTcpListener&) = delete;
  TTcpListener& operator=(const TTcpListener&) = delete;

  // Binds 127.0.0.1:port (0: a free port the system chooses) and listens. Raises
  // ESocketError "Cannot listen on 127.0.0.1:<port>: <reason>".
  void Listen(uint16_t port);
  bool Listening() const { return !fClosed.load(); }
  // The port listened on (0 when not listening).
  uint16_t Port() const { return fPort; }
  // Waits for the next connection; an empty handle once the listener is closed.
  TSocketHandle Accept();
  // Stops listening and wakes a thread waiting in Accept. The socket itself is closed by
  // the next Listen or the destructor, when no thread can be in Accept any more.
  void Close() noexcept;

private:
  void Release() noexcept;

  int fFd = -1;
  std::atomic<bool> fClosed{true};
  uint16_t fPort = 0;
};

class TSocketStream {
public:
  explicit TSocketStream(TSocketHandle socket) : fSocket(std::move(socket)) {}
  TSocketStream(const TSocketStream&) = delete;
  TSocketStream& operator=(const TSocketStream&) = delete;

  // Waits up to timeoutMs (-1: no limit) for bytes to read or the peer's close; true when
  // a read would not block.
  bool WaitReadable(int timeoutMs);
  // Reads what has arrived, at most `size` bytes, after waiting like WaitReadable; 0 when
  // nothing came in time. Raises EConnClosedGracefully when the peer closed.
  size_t ReadSome(void* data, size_t size, int timeoutMs);
  // Reads exactly `size` bytes, waiting up to timeoutMs for each piece. Raises
  // EReadTimeout when a wait passes without a byte.
  void ReadExact(void* data, size_t size, int timeoutMs);
  // Reads exactly `size` bytes, all of them by the deadline; EReadTimeout when it passes
  // first, however the bytes trickle in.
  void ReadExact(void* data, size_t size, TDeadline deadline);
  // Reads up to and including the first occurrence of `end`; what follows it stays for the
  // next read. Raises EInOutError when `end` has not come within `max` bytes, and what
  // ReadExact raises.
  std::string ReadUntil(std::string_view end, size_t max, int timeoutMs);
  // The same with the whole text due by the deadline.
  std::string ReadUntil(std::string_view end, size_t max, TDeadline deadline);
  // Each later WriteAll must be done within timeoutMs (<= 0: no limit, the default).
  void SetWriteTimeout(int timeoutMs) { fWriteTimeoutMs = timeoutMs; }
  // Writes everything; never raises SIGPIPE. Raises ESocketError when the write fails or
  // the write time-out passes first (a peer that stopped reading).
  void WriteAll(const void* data, size_t size);
  void WriteAll(const std::string& bytes) { WriteAll(bytes.data(), bytes.size()); }
  // Ends both directions; a reader waiting on another thread wakes and sees the close.
  void Shutdown() noexcept;

private:
  template <class Wait>
  std::string ReadUntilWith(std::string_view end, size_t max, Wait wait);
  template <class Wait>
  void ReadExactWith(void* data, size_t size, Wait wait);
  // Waits up to timeoutMs (-1: no limit) until a write would not block.
  bool WaitWritable(int timeoutMs);

  TSocketHandle fSocket;
  std::atomic<int> fWriteTimeoutMs{0};  // set before the writes it bounds
  std::string fPending;  // bytes read beyond what ReadUntil used (reading thread only)
};

}  // namespace velmoran
