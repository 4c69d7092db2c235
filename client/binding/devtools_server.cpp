/*
 * Accepts debugger connections on one thread and serves each on a thread of its own. A connection
 * gets its client object from on_connect, answers HTTP requests until one upgrades it, then passes
 * each text message to on_message. A thread cannot join itself, so a connection that ends moves
 * its thread object to _finished, for the accept loop or Stop to join. _connections_mutex guards
 * both lists and the upgrade, so SendMessage finds a connection only between its upgrade and its
 * removal.
 */
#include "client/binding/devtools_server.h"

#include <algorithm>
#include <atomic>

#include "client/binding/devtools_http.h"
#include "client/binding/websocket_frame.h"
#include "common/services/guid.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

std::atomic<int32_t> g_connection_ids{0};

// A random UUID (version 4, lower-case), made once per process: a websocket must name it,
// and only a client that may read the discovery answers learns it.
const std::string& ProcessTargetId() {
  static const std::string id = [] {
    const std::string hex = AsciiLowerCase(GuidToHex(CreateGuid()));
    // 32 digits are cut 8-4-4-4-12, which with the dashes makes 36 characters.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
  }();
  return id;
}

constexpr std::string_view kHeadEnd = "\r\n\r\n";

}  // namespace

struct TDevToolsServer::Connection {
  Connection(int32_t id_, TSocketHandle socket) : id(id_), stream(std::move(socket)) {}

  // Pongs come from the connection's own thread and messages from the callers of SendMessage; the
  // lock keeps their frames from mixing.
  void Write(const std::string& bytes) {
    std::lock_guard lock(write_mutex);
    stream.WriteAll(bytes);
  }

  const int32_t id;
  TSocketStream stream;
  // Set before the thread starts and not changed later, so it is read without a lock.
  void* client = nullptr;
  std::atomic<bool> upgraded{false};
  std::mutex write_mutex;
  std::thread thread;   // set and taken under the server's connection lock
};

TDevToolsServer::TDevToolsServer(std::string v8_version, uint16_t port)
    : _v8_version(std::move(v8_version)), _target_id(ProcessTargetId()), _port(port) {}

TDevToolsServer::~TDevToolsServer() { Stop(); }

bool TDevToolsServer::Listen() {
  if (_listener.Listening()) return true;
  // An accept thread that has ended stays joinable until joined, and assigning over a joinable
  // std::thread ends the process.
  if (_accept_thread.joinable()) _accept_thread.join();
  _listener.Listen(_port);
  _accept_thread = std::thread([this] { AcceptLoop(); });
  return false;
}

bool TDevToolsServer::Listening() const { return _listener.Listening(); }

uint16_t TDevToolsServer::Port() const { return _listener.Listening() ? _listener.Port() : _port; }

void TDevToolsServer::Stop() {
  // The accept thread is joined first, so that no connection enters the list after the shutdowns
  // below.
  _listener.Close();
  if (_accept_thread.joinable()) _accept_thread.join();
  std::unique_lock lock(_connections_mutex);
  for (auto& connection : _connections) connection->stream.Shutdown();
  // The wait releases the mutex, which each connection's thread needs in Finish to leave the list.
  _connection_ended.wait(lock, [this] { return _connections.empty(); });
  lock.unlock();
  JoinFinished();
}

void TDevToolsServer::SetHandlers(TDevToolsHandlers handlers) {
  std::unique_lock lock(_handlers_mutex);
  _handlers = std::move(handlers);
}

void TDevToolsServer::ClearHandlers() { SetHandlers({}); }

template <class Fn>
void TDevToolsServer::WithHandlers(Fn fn) {
  std::shared_lock lock(_handlers_mutex);
  fn(_handlers);
}

bool TDevToolsServer::SendMessage(void* client, int32_t id, const std::string& text) {
  std::lock_guard lock(_connections_mutex);
  for (auto& connection : _connections) {
    if (connection->client != client || connection->id != id || !connection->upgraded) continue;
    try {
      connection->Write(EncodeWebSocketFrame(TWebSocketOpcode::kText, text));
      return true;
    } catch (const std::exception&) {
      connection->stream.Shutdown();  // its thread sees the end
      return false;
    }
  }
  return false;
}

void TDevToolsServer::AcceptLoop() {
  while (TSocketHandle socket = _listener.Accept()) {
    JoinFinished();
    auto connection = std::make_shared<Connection>(++g_connection_ids, std::move(socket));
    WithHandlers([&](const TDevToolsHandlers& h) {
      if (h.on_connect) connection->client = h.on_connect(connection->id);
    });
    // Held until the thread member is set: a connection that ends at once waits in Finish, where
    // it would otherwise move an empty thread.
    std::lock_guard lock(_connections_mutex);
    _connections.push_back(connection);
    connection->thread = std::thread([this, connection] { Serve(connection); });
  }
}

void TDevToolsServer::Serve(const std::shared_ptr<Connection>& connection) {
  try {
    Converse(*connection);
  } catch (const std::exception&) {
    // A closed peer, a refused or malformed request or frame: this connection ends.
  }
  if (connection->upgraded) {
    WithHandlers([&](const TDevToolsHandlers& h) {
      if (h.on_disconnect) h.on_disconnect(connection->client, connection->id);
    });
  }
  connection->stream.Shutdown();
  Finish(connection);
}

void TDevToolsServer::Converse(Connection& connection) {
  while (!connection.upgraded) {
    const std::string head = connection.stream.ReadUntil(kHeadEnd, kMaxHttpRequestHead, -1);
    const TDevToolsAnswer answer = AnswerDevToolsRequest(head, {_target_id, {}, Port(), _v8_version, {}});
    // Sent before the flag is set, so that no frame from SendMessage can precede the upgrade
    // answer.
    connection.Write(answer.response);
    if (answer.close) return;
    if (answer.upgrade) {
      {
        // SendMessage reads the flag under the connection lock.
        std::lock_guard lock(_connections_mutex);
        connection.upgraded = true;
      }
      WithHandlers([&](const TDevToolsHandlers& h) {
        if (h.on_upgraded) h.on_upgraded(connection.client, connection.id);
      });
    }
  }
  TWebSocketReader reader([&](void* data, size_t size, TWebSocketRead) { connection.stream.ReadExact(data, size, -1); },
                          [&](const std::string& frame) { connection.Write(frame); });
  // An empty message is still a value and the loop goes on; a missing one, after the close, ends
  // it.
  while (std::optional<std::string> message = reader.ReadMessage()) {
    WithHandlers([&](const TDevToolsHandlers& h) {
      if (h.on_message) h.on_message(connection.client, connection.id, *message);
    });
  }
}

void TDevToolsServer::Finish(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(_connections_mutex);
  _connections.erase(std::find(_connections.begin(), _connections.end(), connection));
  _finished.push_back(std::move(connection->thread));
  // Notified under the lock: when Stop sees the empty list, this thread is already in _finished.
  _connection_ended.notify_all();
}

void TDevToolsServer::JoinFinished() {
  std::vector<std::thread> finished;
  {
    std::lock_guard lock(_connections_mutex);
    finished.swap(_finished);
  }
  // Joined outside the lock, so that other connections can finish or send meanwhile.
  for (auto& thread : finished) thread.join();
}

}  // namespace velmoran
