#include "client/binding/debugger/devtools_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <system_error>

#include "client/binding/debugger/devtools_http.h"
#include "client/binding/debugger/websocket_frame.h"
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
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
  }();
  return id;
}

constexpr std::string_view kHeadEnd = "\r\n\r\n";

// Answers a refused peer 403 at once, without waiting for its request: it takes neither a
// place nor a thread. The answer is a few bytes, which an empty socket buffer takes without
// blocking; what the peer sent already is taken in, so that the close ends the connection
// with its end of stream rather than a reset that could overtake the answer. The socket is
// closed with its handle.
void RefuseAtOnce(const TSocketHandle& socket) {
  const int fd = socket.Get();
  const std::string answer = HttpResponse(403, {}, {});
  [[maybe_unused]] const ssize_t written = ::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  char discard[1024];
  size_t taken = 0;
  for (ssize_t n; taken < kMaxHttpRequestHead && (n = ::recv(fd, discard, sizeof discard, MSG_DONTWAIT)) > 0;)
    taken += static_cast<size_t>(n);
}

}  // namespace

struct TWebSocketServer::Connection {
  Connection(int32_t id_, TSocketHandle socket) : id(id_), stream(std::move(socket)) {}

  // A write that fails or times out ends the connection: its thread sees the end.
  void Write(const std::string& bytes) {
    TMutexLock lock(write_mutex);
    try {
      stream.WriteAll(bytes);
    } catch (...) {
      stream.Shutdown();
      throw;
    }
  }

  const int32_t id;
  TSocketStream stream;
  void* client = nullptr;
  std::atomic<bool> upgraded{false};
  std::atomic<bool> close_sent{false};  // the server began the closing handshake
  // Orders the writes of the connection's and the debugger's threads. It guards no member:
  // the stream is read by the connection's thread without it, and its socket is written only
  // under it (Write).
  TMutex write_mutex;
  std::thread thread;   // set and taken under the server's connection lock
};

TWebSocketServer::TWebSocketServer(std::string v8_version, uint16_t port, TDevToolsLimits limits,
                                   TDevToolsThreadStart thread_start, TPeerOwnerLookup peerOwner)
    : _v8_version(std::move(v8_version)),
      _target_id(ProcessTargetId()),
      _port(port),
      _limits(limits),
      _thread_start(std::move(thread_start)),
      fPeerOwner(std::move(peerOwner)),
      fWarnings(_limits.WarningInterval) {
  if (!_thread_start) _thread_start = [](std::function<void()> body) { return std::thread(std::move(body)); };
  if (!fPeerOwner) fPeerOwner = SocketPeerOwner;
}

TWebSocketServer::~TWebSocketServer() { Stop(); }

bool TWebSocketServer::Listen() {
  if (_listener.Listening()) return true;
  if (_accept_thread.joinable()) _accept_thread.join();
  _listener.Listen(_port);
  try {
    _accept_thread = std::thread([this] { AcceptLoop(); });
  } catch (const std::system_error& e) {
    _listener.Close();
    throw ESocketError(std::string("Cannot start the debugger's server: ") + e.what());
  }
  return false;
}

bool TWebSocketServer::Listening() const { return _listener.Listening(); }

uint16_t TWebSocketServer::Port() const { return _listener.Listening() ? _listener.Port() : _port; }

void TWebSocketServer::Stop() {
  _listener.Close();
  if (_accept_thread.joinable()) _accept_thread.join();
  TMutexLock lock(_connections_mutex);
  for (auto& connection : _connections) connection->stream.Shutdown();
  lock.Wait(_connection_ended, [this]() REQUIRES(_connections_mutex) { return _connections.empty(); });
  lock.Unlock();
  JoinFinished();
  fWarnings.Flush();
}

void TWebSocketServer::SetHandlers(TDevToolsHandlers handlers) {
  TSharedMutexLock lock(_handlers_mutex);
  _handlers = std::move(handlers);
}

void TWebSocketServer::ClearHandlers() { SetHandlers({}); }

template <class Fn>
void TWebSocketServer::WithHandlers(Fn fn) {
  TSharedMutexReadLock lock(_handlers_mutex);
  fn(_handlers);
}

std::shared_ptr<TWebSocketServer::Connection> TWebSocketServer::Find(void* client, int32_t id) {
  TMutexLock lock(_connections_mutex);
  for (const auto& connection : _connections)
    if (connection->client == client && connection->id == id && connection->upgraded) return connection;
  return nullptr;
}

bool TWebSocketServer::SendMessage(void* client, int32_t id, const std::string& text) {
  // Written outside the list's lock: a client that stops reading holds up only itself.
  const std::shared_ptr<Connection> connection = Find(client, id);
  if (!connection) return false;
  try {
    connection->Write(EncodeWebSocketFrame(TWebSocketOpcode::kText, text));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TWebSocketServer::CloseSession(void* client, int32_t id, uint16_t code) {
  const std::shared_ptr<Connection> connection = Find(client, id);
  if (!connection) return false;
  const char payload[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  try {
    // The client's own close then ends the connection; it is not answered again.
    connection->close_sent = true;
    connection->Write(EncodeWebSocketFrame(TWebSocketOpcode::kClose, std::string_view(payload, 2)));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TWebSocketServer::AcceptLoop() {
  while (TSocketHandle socket = _listener.Accept()) {
    JoinFinished();
    Admit(std::move(socket));
  }
}

void TWebSocketServer::Admit(TSocketHandle socket) {
  // Asked right after the accept, while the peer is surely still connected, and before a place
  // is taken: another user's connections never hold one, and never reach the handlers.
  const TPeerOwner owner = fPeerOwner(socket.Get());
  if (const std::optional<std::string> refusal = PeerRefusal(owner, geteuid())) {
    fWarnings.Note(owner.found ? int64_t{owner.uid} : int64_t{-1}, *refusal);  // counted, or one line
    RefuseAtOnce(socket);
    return;
  }
  {
    TMutexLock lock(_connections_mutex);
    if (_open >= _limits.max_connections) {
      lock.Unlock();
      // Written before the close (the handle's, on return), so that a peer that saw it
      // finds it in the log.
      fWarnings.Note(int64_t{owner.uid}, "The debugger closed a connection of its own user (user id " +
                                             std::to_string(owner.uid) + "): it serves at most " +
                                             std::to_string(_limits.max_connections) + " connections at once.");
      return;
    }
    ++_open;
  }
  auto connection = std::make_shared<Connection>(++g_connection_ids, std::move(socket));
  connection->stream.SetWriteTimeout(_limits.send_timeout_ms);
  WithHandlers([&](const TDevToolsHandlers& h) {
    if (h.on_connect) connection->client = h.on_connect(connection->id);
  });
  TMutexLock lock(_connections_mutex);
  try {
    connection->thread = _thread_start([this, connection] { Serve(connection); });
  } catch (const std::exception&) {
    // No thread for it (the system's limit): this connection is closed, the server goes on.
    --_open;
    return;
  }
  _connections.push_back(connection);
}

void TWebSocketServer::Serve(const std::shared_ptr<Connection>& connection) {
  try {
    Converse(*connection);
  } catch (const std::exception&) {
    // A closed peer, a refused or malformed request or frame, a time-out: this connection ends.
  }
  if (connection->upgraded) {
    WithHandlers([&](const TDevToolsHandlers& h) {
      if (h.on_disconnect) h.on_disconnect(connection->client, connection->id);
    });
  }
  Release();
  connection->stream.Shutdown();
  Finish(connection);
}

void TWebSocketServer::Converse(Connection& connection) {
  while (!connection.upgraded) {
    const std::string head =
        connection.stream.ReadUntil(kHeadEnd, kMaxHttpRequestHead, DeadlineIn(_limits.request_timeout_ms));
    const TDevToolsAnswer answer = AnswerDevToolsRequest(head, {_target_id, {}, Port(), _v8_version, {}});
    connection.Write(answer.response);
    if (answer.close) return;
    if (answer.upgrade) {
      {
        // Find reads the flag under the connection lock.
        TMutexLock lock(_connections_mutex);
        connection.upgraded = true;
      }
      WithHandlers([&](const TDevToolsHandlers& h) {
        if (h.on_upgraded) h.on_upgraded(connection.client, connection.id);
      });
    }
  }
  TDeadline message_due{};
  TWebSocketReader reader(
      [&](void* data, size_t size, TWebSocketRead at) {
        if (at == TWebSocketRead::kBetweenMessages) {
          // A session may be quiet for as long as it likes; its message's time begins with
          // the message's first byte.
          connection.stream.ReadExact(data, 1, -1);
          message_due = DeadlineIn(_limits.message_timeout_ms);
          connection.stream.ReadExact(static_cast<char*>(data) + 1, size - 1, message_due);
        } else {
          connection.stream.ReadExact(data, size, message_due);
        }
      },
      [&](const std::string& frame) {
        // After the server's close, the client's close ends the handshake: no second one.
        if (connection.close_sent && !frame.empty() &&
            (static_cast<uint8_t>(frame[0]) & 0x0F) == static_cast<uint8_t>(TWebSocketOpcode::kClose))
          return;
        connection.Write(frame);
      },
      _limits.max_message);
  while (std::optional<std::string> message = reader.ReadMessage()) {
    WithHandlers([&](const TDevToolsHandlers& h) {
      if (h.on_message) h.on_message(connection.client, connection.id, *message);
    });
  }
}

void TWebSocketServer::Release() {
  TMutexLock lock(_connections_mutex);
  --_open;
}

void TWebSocketServer::Finish(const std::shared_ptr<Connection>& connection) {
  TMutexLock lock(_connections_mutex);
  _connections.erase(std::find(_connections.begin(), _connections.end(), connection));
  _finished.push_back(std::move(connection->thread));
  _connection_ended.notify_all();
}

void TWebSocketServer::JoinFinished() {
  std::vector<std::thread> finished;
  {
    TMutexLock lock(_connections_mutex);
    finished.swap(_finished);
  }
  for (auto& thread : finished) thread.join();
}

}  // namespace velmoran
