// TDevToolsServer: the debugger's HTTP and websocket server. It listens on the loopback
// interface only, answers the DevTools discovery requests, and carries the DevTools
// protocol in websocket frames: each upgraded connection is one inspector session,
// numbered by the connection's id (process-wide, counting from 1).
//
// Every request must name this machine in its Host header (localhost, 127.0.0.1 or [::1]
// with the port listened on); others are refused with 403 and their connection closed. A
// websocket request must ask for "/<target id>" (the id is a random UUID made once per
// process) and come from no Origin or a DevTools front end of this machine, so that no web
// page can open a debugging session (devtools_http.h).
// A request head longer than kMaxHttpRequestHead, a frame that breaks the websocket rules
// or a closed peer ends that connection only.
//
// Threads: one thread accepts, one thread serves each connection; the handlers run on the
// connection threads. Locks: _connections_mutex guards _connections and _finished and is
// held while SendMessage writes; each connection's write mutex orders its writes;
// _handlers_mutex is held (shared) while a handler runs, so that once ClearHandlers has
// returned no handler runs any more. Handlers must not call ClearHandlers or Stop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tcp_listener.h"

namespace velmoran {

constexpr uint16_t kDefaultDebuggerPort = 9222;

struct TDevToolsHandlers {
  // A new connection: answers the client object the other handlers receive.
  std::function<void*(int32_t id)> on_connect;
  std::function<void(void* client, int32_t id)> on_upgraded;
  std::function<void(void* client, int32_t id, const std::string& text)> on_message;
  // The end of an upgraded connection (a discovery connection's end is not reported).
  std::function<void(void* client, int32_t id)> on_disconnect;
};

class TDevToolsServer {
public:
  // The port 0 lets the system choose one (tests).
  TDevToolsServer(std::string v8_version, uint16_t port);
  ~TDevToolsServer();
  TDevToolsServer(const TDevToolsServer&) = delete;
  TDevToolsServer& operator=(const TDevToolsServer&) = delete;

  // Starts listening unless it does already; answers whether it was listening before.
  // Raises ESocketError when the port cannot be had.
  bool Listen();
  // Stops listening and ends every connection (waiting for their threads).
  void Stop();
  bool Listening() const;
  // The port listened on (the configured one while not listening).
  uint16_t Port() const;
  const std::string& TargetId() const { return _target_id; }

  void SetHandlers(TDevToolsHandlers handlers);
  void ClearHandlers();

  // Writes the text as one frame to the upgraded connection of that client and id; false
  // when there is none or the write failed.
  bool SendMessage(void* client, int32_t id, const std::string& text);

private:
  struct Connection;

  void AcceptLoop();
  void Serve(const std::shared_ptr<Connection>& connection);
  void Converse(Connection& connection);
  // Ends a connection's thread: out of the list, its thread left to be joined.
  void Finish(const std::shared_ptr<Connection>& connection);
  void JoinFinished();
  template <class Fn>
  void WithHandlers(Fn fn);

  std::string _v8_version;
  std::string _target_id;
  uint16_t _port;
  TTcpListener _listener;
  std::thread _accept_thread;
  mutable std::mutex _connections_mutex;
  std::condition_variable _connection_ended;
  std::vector<std::shared_ptr<Connection>> _connections;
  std::vector<std::thread> _finished;
  std::shared_mutex _handlers_mutex;
  TDevToolsHandlers _handlers;
};

}  // namespace velmoran
