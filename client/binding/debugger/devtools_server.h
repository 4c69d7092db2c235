// TWebSocketServer: the debugger's HTTP and websocket server. It listens on the loopback
// interface only, answers the DevTools discovery requests, and carries the DevTools
// protocol in websocket frames: each upgraded connection is one inspector session,
// numbered by the connection's id (process-wide, counting from 1).
//
// Every request must name this machine in its Host header (localhost, 127.0.0.1 or [::1]
// with the port listened on); others are refused with 403 and their connection closed. A
// websocket request must ask for "/<target id>" (the id is a random UUID made once per
// process) and come from no Origin or a DevTools front end of this machine, so that no web
// page can open a debugging session (devtools_http.h). A connection whose peer socket belongs
// to another user than the one the program runs as (its effective user id), or whose owner
// cannot be found, is answered 403 as soon as it is accepted, without waiting for its
// request, and closed, with one warning in the log naming the user id: a session reads all
// the program holds and runs code as its user (socket_peer_owner.h). It takes no place among
// the connections, so no other user can keep the program's own from being served. The
// warnings of refused and closed connections are written once per user id and
// WarningInterval, with the count of their repeats (repeated_warning.h), so that no peer can
// flood the log.
//
// Limits (TDevToolsLimits, defaults below): at most max_connections connections of the
// program's user at once, later ones are closed at once with a warning in the log; a connection that has not upgraded must send each whole
// request head within request_timeout_ms; a websocket message, once its first byte has
// come, must be whole within message_timeout_ms (a session may be quiet between messages
// for as long as it likes); a write that cannot finish within send_timeout_ms drops its
// client; a message longer than max_message is refused. A request head longer than
// kMaxHttpRequestHead, a frame that breaks the websocket rules, a time-out, a closed peer
// or a connection thread that cannot be made ends that connection only.
//
// Threads: one thread accepts, one thread serves each connection; the handlers run on the
// connection threads. Locks: _connections_mutex guards _connections, _open and _finished,
// and is never held while writing: SendMessage takes its connection from the list and
// writes outside the lock; each connection's write mutex orders its writes (and guards no
// member: its stream is read without it);
// _handlers_mutex is held (shared) while a handler runs, so that once ClearHandlers has
// returned no handler runs any more. Handlers must not call ClearHandlers or Stop.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/binding/engine/debugger_options.h"
#include "client/binding/debugger/repeated_warning.h"
#include "client/binding/debugger/socket_peer_owner.h"
#include "platform/mutex.h"
#include "platform/tcp_listener.h"

namespace velmoran {

// The status code of the close frame that ends a session when the debugged program ends.
constexpr uint16_t kWebSocketGoingAway = 1001;

// A front end uses one websocket and now and then a discovery request; a few spare.
constexpr size_t kMaxDevToolsConnections = 8;
// A connection that has not upgraded: the time for each whole request head.
constexpr int kDevToolsRequestTimeoutMs = 10'000;
// An upgraded connection: the time for a whole message once its first byte has come.
constexpr int kDevToolsMessageTimeoutMs = 30'000;
// The time for one write to a client; a client that stops reading is dropped after it.
constexpr int kDevToolsSendTimeoutMs = 10'000;
// The longest message a front end may send.
constexpr uint64_t kMaxDevToolsMessage = 16 * 1024 * 1024;

struct TDevToolsLimits {
  size_t max_connections = kMaxDevToolsConnections;
  int request_timeout_ms = kDevToolsRequestTimeoutMs;
  int message_timeout_ms = kDevToolsMessageTimeoutMs;
  int send_timeout_ms = kDevToolsSendTimeoutMs;
  uint64_t max_message = kMaxDevToolsMessage;
  std::chrono::milliseconds WarningInterval = kDevToolsWarningInterval;
};

// Starts the thread of one connection; raises std::system_error when it cannot.
using TDevToolsThreadStart = std::function<std::thread(std::function<void()> body)>;

// The handlers of the debugger's server: one TWebSocketServer with this record in place of a
// server subclass generic over the client type (Tv8DebuggerWebSocketServer).
struct TDevToolsHandlers {
  // A new connection: answers the client object the other handlers receive.
  std::function<void*(int32_t id)> on_connect;
  std::function<void(void* client, int32_t id)> on_upgraded;
  std::function<void(void* client, int32_t id, const std::string& text)> on_message;
  // The end of an upgraded connection (a discovery connection's end is not reported).
  std::function<void(void* client, int32_t id)> on_disconnect;
};

class TWebSocketServer {
public:
  // The port 0 lets the system choose one (tests). Without a thread start, std::thread;
  // without a peer owner lookup, the kernel's socket table (SocketPeerOwner).
  TWebSocketServer(std::string v8_version, uint16_t port, TDevToolsLimits limits = {},
                   TDevToolsThreadStart thread_start = {}, TPeerOwnerLookup peerOwner = {});
  ~TWebSocketServer();
  TWebSocketServer(const TWebSocketServer&) = delete;
  TWebSocketServer& operator=(const TWebSocketServer&) = delete;

  // Starts listening unless it does already; answers whether it was listening before.
  // Raises ESocketError when the port cannot be had.
  bool Listen();
  // Stops listening and ends every connection (waiting for their threads); writes the counts
  // of the repeated warnings not yet written.
  void Stop();
  bool Listening() const;
  // The port listened on (the configured one while not listening).
  uint16_t Port() const;
  const std::string& TargetId() const { return _target_id; }

  void SetHandlers(TDevToolsHandlers handlers);
  void ClearHandlers();

  // Writes the text as one frame to the upgraded connection of that client and id; false
  // when there is none or the write failed (that connection is then ended). Waits for the
  // client at most the send time-out, and holds up no other connection meanwhile.
  bool SendMessage(void* client, int32_t id, const std::string& text);
  // Begins the closing handshake of that client's upgraded connection with a close frame of
  // the status code (RFC 6455); the client's close then ends the connection. False when
  // there is no such connection or the write failed.
  bool CloseSession(void* client, int32_t id, uint16_t code);

private:
  struct Connection;

  void AcceptLoop();
  // Refuses another user's connection at once; takes one of the own user into the list and
  // starts its thread; closes it when the list is full or the thread cannot be made.
  void Admit(TSocketHandle socket);
  void Serve(const std::shared_ptr<Connection>& connection);
  void Converse(Connection& connection);
  // The upgraded connection of that client and id, if there is one.
  std::shared_ptr<Connection> Find(void* client, int32_t id);
  // Frees a connection's place (before the client sees the end, so that a client that saw
  // it can connect again at once).
  void Release();
  // Ends a connection's thread: out of the list, its thread left to be joined.
  void Finish(const std::shared_ptr<Connection>& connection);
  void JoinFinished();
  template <class Fn>
  void WithHandlers(Fn fn);

  std::string _v8_version;
  std::string _target_id;
  uint16_t _port;
  TDevToolsLimits _limits;
  TDevToolsThreadStart _thread_start;
  TPeerOwnerLookup fPeerOwner;
  TRepeatedWarning fWarnings;  // keyed by user id (-1: a peer whose owner cannot be found)
  TTcpListener _listener;
  std::thread _accept_thread;
  mutable TMutex _connections_mutex;
  std::condition_variable _connection_ended;
  std::vector<std::shared_ptr<Connection>> _connections GUARDED_BY(_connections_mutex);
  // connections that hold a place: in the list and not yet released
  size_t _open GUARDED_BY(_connections_mutex) = 0;
  std::vector<std::thread> _finished GUARDED_BY(_connections_mutex);
  TSharedMutex _handlers_mutex;
  TDevToolsHandlers _handlers GUARDED_BY(_handlers_mutex);
};

}  // namespace velmoran
