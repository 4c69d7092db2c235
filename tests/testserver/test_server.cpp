/*
 * Runs a scriptable server on the loopback address: one thread accepts connections, and each
 * connection gets a thread that optionally starts TLS, performs the handshake and then answers
 * framed requests until one side ends. The reply to a request is chosen under fMutex, from
 * configured replies, answerers or the stores, and written after the lock is released. Test code
 * changes the same state through the public methods, and fChanged wakes whoever waits for new
 * records, for resumed accepting or for the stop. Stop shuts the sockets to free blocked threads
 * and joins them before anything is closed.
 */
#include "testserver/test_server.h"

#include "testserver/version_store.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <pthread.h>
#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <stdexcept>

#include "testserver/fixture_loader.h"
#include "testserver/json_values.h"
#include "testserver/request_params.h"
#include "testserver/server_services_store.h"
#include "testserver/transaction_store.h"

namespace velmoran::testserver {

namespace {

constexpr const char kMagic[] = "VELmORAn";
// ReadFrame compares a frame's announced length with this limit before it allocates the body.
constexpr int64_t kMaxRequestFrame = 64 * 1024 * 1024;
constexpr size_t kMaxHandshake = 1024 * 1024;

// A missing member or one that is not a number counts as 0; a fraction is cut, so 3.7 gives 3.
int64_t IntMember(const rapidjson::Value& obj, const char* key) {
  auto it = obj.FindMember(key);
  if (it == obj.MemberEnd() || !it->value.IsNumber()) return 0;
  return it->value.IsInt64() ? it->value.GetInt64() : static_cast<int64_t>(it->value.GetDouble());
}

std::string StringMember(const rapidjson::Value& obj, const char* key) {
  auto it = obj.FindMember(key);
  if (it == obj.MemberEnd() || !it->value.IsString()) return "";
  return std::string(it->value.GetString(), it->value.GetStringLength());
}

std::vector<std::string> Keys(const rapidjson::Value& obj) {
  std::vector<std::string> keys;
  for (auto it = obj.MemberBegin(); it != obj.MemberEnd(); ++it) keys.emplace_back(it->name.GetString());
  return keys;
}

// What answering a request needs when it is not recorded: the path and the number of
// "data" entries (each announces a frame), found without building a document.
struct RequestScan : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RequestScan> {
  enum Field { kOther, kRequest, kData };
  // 0 is outside the root, 1 among the root's own keys and 2 directly inside a top-level array or
  // object.
  int depth = 0;
  bool object = false;    // the root is an object
  Field field = kOther;   // the current top-level key
  bool dataOpen = false;  // inside the top-level "data" array
  bool dataSeen = false;  // the first "data" counts, as in a document
  bool pathSeen = false;
  std::string path;
  size_t dataItems = 0;

  // Called before a nested value raises the depth. In {"data":[{"size":3},[1]]} the object and the
  // inner array are met at depth 2 and counted, while 3 and 1 are met at depth 3 and are not,
  // which gives two frames.
  void Item() {
    if (dataOpen && depth == 2) ++dataItems;
  }
  // BaseReaderHandler sends nulls, booleans and numbers here. Returning true lets the parser go
  // on.
  bool Default() {
    Item();
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    Item();
    // At depth 1 the text belongs to the root itself, so a "request" nested in a parameter is not
    // taken for the path.
    if (depth == 1 && field == kRequest && !pathSeen) {
      path.assign(text, length);
      pathSeen = true;
    }
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    // Nested keys leave field alone, so it still names the top-level key while that key's value is
    // read.
    if (depth == 1) {
      const std::string_view key(text, length);
      field = key == "request" ? kRequest : key == "data" ? kData : kOther;
    }
    return true;
  }
  bool StartObject() {
    Item();
    if (depth == 0) object = true;
    ++depth;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool StartArray() {
    Item();
    // The array is opened while depth is still 1; its direct elements then arrive at depth 2,
    // where Item counts them.
    if (depth == 1 && field == kData && !dataSeen) dataOpen = dataSeen = true;
    ++depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    // Only the close of a top-level array brings the depth back to 1; an array nested inside
    // "data" returns to 2 or more and leaves the count running.
    if (--depth == 1) dataOpen = false;
    return true;
  }
};

}  // namespace

// The state of one client connection, used by the thread that serves it; Stop calls Shut from
// another thread to wake it. It is shared between that thread and fConns, which keeps it until
// Stop.
struct TestServer::Conn {
  int fd = -1;
  SSL* ssl = nullptr;
  int number = 0;
  int64_t clientId = 0;
  int64_t serverId = 0;
  char in[16384];
  // The bytes of in from inPos up to inLen have been received but not yet consumed.
  size_t inPos = 0, inLen = 0;

  ~Conn() {
    // SSL_set_fd does not hand over the descriptor, so freeing the TLS object leaves it open and
    // it is closed separately.
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
  }
  // Ends the connection for both sides; the descriptor is closed with the object.
  void Shut() { ::shutdown(fd, SHUT_RDWR); }

  // Reads go through a buffer: a frame's length and body (or a handshake read byte by
  // byte) cost one TLS read or recv, like any client-side peer would make them.
  bool ReadExact(char* buf, size_t size) {
    // A request may span several fills: with 3 bytes buffered and 10 wanted, 3 are copied, the
    // buffer is refilled and 7 more follow. False means the peer ended or failed before that.
    while (size > 0) {
      if (inPos == inLen && !Fill()) return false;
      const size_t take = std::min(size, inLen - inPos);
      std::memcpy(buf, in + inPos, take);
      inPos += take;
      buf += take;
      size -= take;
    }
    return true;
  }
  // Drops whatever is buffered, so it must be called only when everything has been consumed.
  bool Fill() {
    inPos = inLen = 0;
    for (;;) {
      ssize_t n;
      if (ssl) {
        size_t got = 0;
        // A TLS failure or end becomes -1, so the check after the branch treats it like a closed
        // or failed plain socket.
        n = SSL_read_ex(ssl, in, sizeof in, &got) == 1 ? static_cast<ssize_t>(got) : -1;
      } else {
        n = ::recv(fd, in, sizeof in, 0);
        if (n < 0 && errno == EINTR) continue;
      }
      if (n <= 0) return false;
      inLen = static_cast<size_t>(n);
      return true;
    }
  }
  // Repeats until all is written, since one call may take only part of the data. MSG_NOSIGNAL
  // covers plain sockets; TLS writes rely on the SIGPIPE mask inherited from AcceptLoop.
  bool WriteAll(std::string_view data) {
    while (!data.empty()) {
      ssize_t n;
      if (ssl) {
        size_t put = 0;
        n = SSL_write_ex(ssl, data.data(), data.size(), &put) == 1 ? static_cast<ssize_t>(put) : -1;
      } else {
        n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
      }
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  bool ReadFrame(std::string& body, int64_t limit) {
    unsigned char len[4];
    if (!ReadExact(reinterpret_cast<char*>(len), 4)) return false;
    // The length is big-endian: the bytes 00 00 01 02 announce 258 bytes.
    int32_t n = static_cast<int32_t>((uint32_t(len[0]) << 24) | (uint32_t(len[1]) << 16) |
                                     (uint32_t(len[2]) << 8) | uint32_t(len[3]));
    // A length with its top bit set turns negative and is refused like one over the limit, before
    // any memory is reserved for it.
    if (n < 0 || n > limit) return false;
    body.resize(static_cast<size_t>(n));
    // A length of zero is a valid, empty frame.
    return n == 0 || ReadExact(body.data(), body.size());
  }
};

// fRecord reads from fOptions and not from the parameter, which has been moved from; this relies
// on fOptions being initialised first.
TestServer::TestServer(ServerOptions options) : fOptions(std::move(options)), fRecord(fOptions.record) {
  if (fOptions.tls) {
    if (!fOptions.ca) fOptions.ca = std::make_shared<TestCA>();
    fCtx = fOptions.ca->NewServerContext(fOptions.certNames);
  }
  fListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fListen < 0) throw std::runtime_error("test server: no socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below writes the chosen one back into
  // addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  // The system's backlog: many clients at once (the main job run in hundreds) wait for the
  // accept loop instead of timing out.
  if (::bind(fListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fListen, SOMAXCONN) != 0 ||
      ::getsockname(fListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fListen);
    // The destructor does not run when a constructor throws, so the context is released here.
    if (fCtx) SSL_CTX_free(fCtx);
    throw std::runtime_error("test server: cannot listen on 127.0.0.1");
  }
  fPort = ntohs(addr.sin_port);
  // Started last, because the thread uses the listening socket and the options at once.
  fAcceptThread = std::thread([this] { AcceptLoop(); });
}

TestServer::~TestServer() {
  // The connection threads create their TLS objects from fCtx, so they must have ended before it
  // is freed.
  Stop();
  if (fCtx) SSL_CTX_free(fCtx);
}

// Ends all threads and closes the sockets; a later call finds the listening socket gone and
// returns. Descriptors are shut down first and closed only after the joins, so that no thread can
// meet a descriptor number that has been reused.
void TestServer::Stop() {
  {
    std::lock_guard lock(fMutex);
    if (fStopping && fListen < 0) return;
    // Set under the lock together with the shutdowns: a connection accepted later sees the flag in
    // AcceptLoop and is closed there, so none is missed.
    fStopping = true;
    for (auto& c : fConns) c->Shut();
  }
  // Wakes connection threads in a pause or stall and an accept loop that is still held.
  fChanged.notify_all();
  if (fListen >= 0) ::shutdown(fListen, SHUT_RDWR);
  // The accept loop adds to fThreads, so it must have ended before the list is taken.
  if (fAcceptThread.joinable()) fAcceptThread.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(fMutex);
    // The threads are joined outside the lock, because they may need fMutex to finish.
    threads.swap(fThreads);
  }
  for (auto& t : threads) t.join();
  std::lock_guard lock(fMutex);
  fConns.clear();
  if (fListen >= 0) ::close(fListen);
  fListen = -1;
}

void TestServer::AcceptLoop() {
  // Writes to a connection the client has closed must fail, not kill the process; the
  // connection threads inherit this mask. Other threads are not affected.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  {
    std::unique_lock lock(fMutex);
    // Until accepting is resumed, clients can connect into the system's backlog but nobody reads
    // what they send.
    fChanged.wait(lock, [this] { return !fOptions.acceptHeld || fStopping; });
  }
  for (;;) {
    int fd = ::accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC);
    std::lock_guard lock(fMutex);
    if (fStopping) {
      if (fd >= 0) ::close(fd);
      return;
    }
    if (fd < 0) {
      // These two errors concern a single attempt; other errors end the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    // Turns off the delay that gathers small writes, so short replies and split halves leave at
    // once.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto conn = std::make_shared<Conn>();
    conn->fd = fd;
    conn->number = ++fConnectionCount;
    fConns.push_back(conn);
    // The lambda holds its own reference to the connection, so the object outlives the thread's
    // use of it.
    fThreads.emplace_back([this, conn] { Serve(conn); });
  }
}

// Returns true when the connection is ready for the handshake, with conn.ssl set for TLS and null
// for plain traffic; false ends it.
bool TestServer::StartConnection(Conn& conn) {
  if (!fCtx) return true;
  bool acceptPlain;
  {
    std::lock_guard lock(fMutex);
    acceptPlain = fOptions.acceptPlain;
  }
  if (acceptPlain) {
    // A TLS connection starts with a handshake record (content type 22).
    unsigned char first = 0;
    ssize_t n;
    do {
      // MSG_PEEK leaves the byte in the socket, because SSL_accept or the plain handshake must
      // read it again. The plain magic starts with "V" (0x56), so one byte tells the two apart.
      n = ::recv(conn.fd, &first, 1, MSG_PEEK);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return false;
    if (first != 0x16) return true;
  }
  TlsFault fault = TlsFault::none;
  {
    std::lock_guard lock(fMutex);
    // Each connection that gets this far uses up one fault: with a count of 2, two connections
    // fail and the third gets normal TLS.
    if (fOptions.tlsFaults > 0 && fOptions.tlsFault != TlsFault::none) {
      --fOptions.tlsFaults;
      fault = fOptions.tlsFault;
    }
  }
  if (fault != TlsFault::none) {
    // The hello is taken, then answered as the fault says, and the connection ends.
    if (!conn.Fill()) return false;
    // The length is given because the text contains a zero byte and would otherwise end after
    // three characters.
    static const std::string kAlert("\x15\x03\x03\x00\x02\x02\x28", 7);  // fatal handshake_failure
    if (fault == TlsFault::alert) conn.WriteAll(kAlert);
    if (fault == TlsFault::garbage) conn.WriteAll("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
    return false;
  }
  conn.ssl = SSL_new(fCtx);
  SSL_set_fd(conn.ssl, conn.fd);
  if (SSL_accept(conn.ssl) != 1) {
    // The error queue belongs to the thread, and leftovers could be mistaken for the result of a
    // later TLS call.
    ERR_clear_error();
    return false;
  }
  return true;
}

void TestServer::Serve(std::shared_ptr<Conn> conn) {
  if (StartConnection(*conn) && Handshake(*conn)) {
    while (ServeRequest(*conn)) {
    }
  }
  ERR_clear_error();
  // fConns still holds the connection, so its descriptor stays open until Stop; without the
  // shutdown the client would not notice the end.
  conn->Shut();
}

// Reads the magic and one JSON object, records them and sends the reply. Returning true lets Serve
// go on to the requests.
bool TestServer::Handshake(Conn& conn) {
  HandshakeRecord record;
  record.connection = conn.number;
  record.tls = conn.ssl != nullptr;
  record.magic.resize(8);
  if (!conn.ReadExact(record.magic.data(), 8)) return false;
  // A wrong magic is recorded too, with empty JSON, so that a test can see what arrived.
  if (record.magic != kMagic) {
    std::lock_guard lock(fMutex);
    fHandshakes.push_back(record);
    fChanged.notify_all();
    return false;
  }
  // One JSON object, read to its closing brace (strings and escapes respected).
  int depth = 0;
  bool inString = false, escaped = false;
  // The object has no length in front, so its end is found by counting braces. In {"a":"}"} the
  // brace inside the string is skipped and the last one ends the loop. Bytes after it stay in the
  // connection's buffer for the first request.
  do {
    char c;
    if (record.json.size() >= kMaxHandshake || !conn.ReadExact(&c, 1)) return false;
    record.json += c;
    if (inString) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}') {
      --depth;
    } else if (depth == 0 && c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      return false;
    }
  } while (depth > 0);
  rapidjson::Document doc;
  doc.Parse(record.json.data(), record.json.size());
  bool valid = !doc.HasParseError() && doc.IsObject();
  if (valid) {
    record.keys = Keys(doc);
    record.clientConnectionID = IntMember(doc, "clientConnectionID");
    record.serverConnectionID = IntMember(doc, "serverConnectionID");
    record.reason = StringMember(doc, "reason");
    record.hasLastConnected = doc.HasMember("lastConnected");
  }
  std::string reply;
  bool split;
  int holdMs;
  {
    // The options are read and the record is added in one locked step; the pause and the writes
    // come later, so a held handshake does not block other connections.
    std::lock_guard lock(fMutex);
    fHandshakes.push_back(record);
    fChanged.notify_all();
    split = fOptions.splitHandshakeReply;
    holdMs = TakeHold(fHandshakeHold);
    // A configured ID replaces the one the client sent; 0 means none is configured.
    conn.clientId = fOptions.replyClientConnectionID ? fOptions.replyClientConnectionID : record.clientConnectionID;
    // Connection 3 gets the server ID 1003. The default reply in ServeRequest repeats both IDs.
    conn.serverId = 1000 + conn.number;
    // Invalid JSON ends the connection only after it has been recorded and has counted towards a
    // hold.
    if (!valid) return false;
    if (fOptions.refuseHandshake) {
      reply = "{\"refused\":true,\"refusedReason\":" + Quote(fOptions.refusedReason) + "}";
    } else {
      // lastConnected is inserted as it stands and so must already be JSON, unlike the refusal
      // reason, which is quoted.
      reply = "{\"clientConnectionID\":" + std::to_string(conn.clientId) +
              ",\"serverConnectionID\":" + std::to_string(conn.serverId) +
              ",\"lastConnected\":" + fOptions.lastConnected + "}";
    }
  }
  if (holdMs > 0) Pause(holdMs);
  if (split) {
    // Sends the reply in two writes with a pause between, so the client has to join a partial
    // read: 61 bytes go out as 30 and 31.
    size_t half = reply.size() / 2;
    if (!conn.WriteAll(std::string_view(reply).substr(0, half))) return false;
    Pause(100);
    return conn.WriteAll(std::string_view(reply).substr(half));
  }
  return conn.WriteAll(reply);
}

// Reads one request with its data frames, picks the reply under the lock and writes it. Returning
// false ends the connection.
bool TestServer::ServeRequest(Conn& conn) {
  RequestRecord record;
  record.connection = conn.number;
  if (!conn.ReadFrame(record.json, kMaxRequestFrame)) return false;
  std::string path;
  if (fRecord) {
    if (!ParseRequest(conn, record)) return false;
    // Copied because the record itself is moved into fRequests before the path is last needed by
    // its owner.
    path = record.path;
  } else {
    // Not recorded (long benchmark runs): only what the answer needs, so that the server
    // costs little next to the client it serves.
    // Parsed in place: the frame is not kept. A NUL ends the text, as a string would.
    RequestScan scan;
    rapidjson::Reader reader;
    rapidjson::InsituStringStream input(record.json.data());
    if (reader.Parse<rapidjson::kParseInsituFlag>(input, scan).IsError() || !scan.object) return false;
    std::string frame;
    // The frames are read even though they are not used; otherwise the next call would take the
    // first one for a request.
    for (size_t i = 0; i < scan.dataItems; ++i)
      if (!conn.ReadFrame(frame, kMaxRequestFrame)) return false;
    path = std::move(scan.path);
  }
  bool closeNow;
  std::shared_ptr<const Reply> standing;
  int holdMs = 0;
  {
    std::lock_guard lock(fMutex);
    ++fRequestCount;
    // The number is compared with the count over all connections, and it is cleared once met so
    // that it works one time.
    closeNow = fOptions.closeAfterRequest == fRequestCount;
    if (closeNow) fOptions.closeAfterRequest = 0;
    if (!closeNow) {
      // OwnReply needs the full record, so without recording only the replies set for the path
      // apply. TakeReply returns an empty reply at worst, so standing is not null from here on
      // unless the connection closes.
      standing = fRecord ? OwnReply(record) : nullptr;
      if (!standing) standing = TakeReply(path);
      const auto hold = fHolds.find(path);
      if (hold != fHolds.end()) holdMs = TakeHold(hold->second);
    }
    // Noted after the reply was chosen, so the login request is still answered for the earlier
    // user. It must come before the record is moved away on the next step.
    if (fRecord && record.path == "/login") fLoggedUsers[record.connection] = TextParam(record, "NAME");
    if (fRecord) fRequests.push_back(std::move(record));
    // The request is visible to WaitForRequests before its reply is sent.
    fChanged.notify_all();
  }
  if (closeNow) return false;
  if (holdMs > 0) Pause(holdMs);
  // standing keeps the reply alive while it is written, even if SetReply replaces it meanwhile.
  const Reply& reply = *standing;
  if (reply.delayMs > 0) Pause(reply.delayMs);
  // Pushed messages go out ahead of the reply, byte for byte, with no length added here.
  for (const auto& message : reply.pushed) {
    if (reply.splitPushed) {
      const size_t half = message.size() / 2;
      if (!conn.WriteAll(std::string_view(message).substr(0, half))) return false;
      Pause(50);
      if (!conn.WriteAll(std::string_view(message).substr(half))) return false;
    } else if (!conn.WriteAll(message)) {
      return false;
    }
  }
  if (!reply.pushed.empty() && reply.pushDelayMs > 0) Pause(reply.pushDelayMs);
  std::string out;
  // Raw bytes replace both the JSON frame and the data frames. With neither raw bytes nor JSON,
  // the answer just names the connection's two IDs.
  if (!reply.raw.empty()) {
    out = reply.raw;
  } else if (reply.json.empty()) {
    AppendFrame(out, "{\"cid\":" + std::to_string(conn.clientId) + ",\"sid\":" + std::to_string(conn.serverId) + "}");
  } else {
    AppendFrame(out, reply.json);
  }
  if (reply.raw.empty())
    for (const auto& f : reply.frames) AppendFrame(out, f);
  for (const auto& message : reply.pushedAfter) out += message;
  // The reply, its frames and the messages pushed after it leave in a single write.
  if (!conn.WriteAll(out)) return false;
  // The reply has been sent, but the connection then stays open and unread until the server stops.
  if (reply.stall) {
    std::unique_lock lock(fMutex);
    fChanged.wait(lock, [&] { return fStopping; });
    return false;
  }
  return !reply.close;
}

// Fills the record from the JSON and reads the data frames that follow it, which leaves the stream
// at the start of the next request.
bool TestServer::ParseRequest(Conn& conn, RequestRecord& record) {
  rapidjson::Document doc;
  doc.Parse(record.json.data(), record.json.size());
  if (doc.HasParseError() || !doc.IsObject()) return false;
  record.keys = Keys(doc);
  record.path = StringMember(doc, "request");
  record.tid = IntMember(doc, "tid");
  record.cid = IntMember(doc, "cid");
  record.sid = IntMember(doc, "sid");
  const rapidjson::Value& root = doc;
  auto params = root.FindMember("params");
  if (params != root.MemberEnd() && params->value.IsArray()) {
    for (const auto& p : params->value.GetArray()) {
      if (!p.IsObject()) continue;
      ParamRecord pr;
      pr.name = StringMember(p, "name");
      auto v = p.FindMember("value");
      // The value is kept as compact JSON: the text abc is stored with its quotes and a null as
      // "null", while a missing value is empty.
      pr.value = v == p.MemberEnd() ? "" : CompactJson(v->value);
      pr.kind = StringMember(p, "kind");
      record.params.push_back(std::move(pr));
    }
  }
  auto data = root.FindMember("data");
  if (data != root.MemberEnd() && data->value.IsArray()) {
    for (const auto& d : data->value.GetArray()) {
      DataRecord dr;
      if (d.IsObject()) {
        dr.type = StringMember(d, "type");
        // This is the announced size; the frame's own length decides how many bytes are read.
        dr.size = IntMember(d, "size");
        auto e = d.FindMember("encoded");
        dr.encoded = e != d.MemberEnd() && e->value.IsBool() && e->value.GetBool();
      }
      // Read for every entry, even one that is not an object, because each entry announces a
      // frame. RequestScan counts them the same way.
      if (!conn.ReadFrame(dr.bytes, kMaxRequestFrame)) return false;
      record.data.push_back(std::move(dr));
    }
  }
  return true;
}

// Called with fMutex held. Queued replies are used up first, in order; then the standing reply of
// the path applies, and without one an empty reply.
std::shared_ptr<const Reply> TestServer::TakeReply(const std::string& path) {
  static const auto kEmpty = std::make_shared<const Reply>();
  auto once = fOnce.find(path);
  if (once != fOnce.end() && !once->second.empty()) {
    auto r = std::make_shared<const Reply>(std::move(once->second.front()));
    once->second.pop_front();
    return r;
  }
  auto it = fReplies.find(path);
  return it == fReplies.end() ? kEmpty : it->second;
}

// Called with fMutex held. A requested failure comes first, then replies configured for the path,
// then an answerer, then the stores; null sends the caller on to TakeReply.
std::shared_ptr<const Reply> TestServer::OwnReply(const RequestRecord& record) {
  auto reply = std::make_shared<Reply>();
  if (fFailNext) {
    // Works once, for the next recorded request of any path, and leaves a queued reply for the
    // request after it.
    fFailNext = false;
    reply->json = ErrorResponseJson("EServerError", "Fail", "1", "failed as asked");
    return reply;
  }
  const auto once = fOnce.find(record.path);
  // TakeReply leaves an emptied queue in the map, so finding the path there is not enough.
  const bool configured = fReplies.count(record.path) || (once != fOnce.end() && !once->second.empty());
  if (configured) return nullptr;
  const auto answerer = fAnswerers.find(record.path);
  // The answerer runs under fMutex, so a slow one holds up the requests of other connections.
  if (answerer != fAnswerers.end()) {
    *reply = answerer->second(record);
    return reply;
  }
  if (!fOptions.store) return nullptr;
  // A connection that has logged in uses its own user; the others share fLoggedUser.
  const auto user = fLoggedUsers.find(record.connection);
  std::optional<StoreAnswer> answer =
      fStores.Answer(record, user != fLoggedUsers.end() ? user->second : fLoggedUser);
  if (!answer) return nullptr;
  if (answer->error) {
    reply->json = ErrorResponseJson("EServerError", "Store", "1", answer->message);
  } else {
    // The JSON lists the sizes of the frames, so it must be built before they are moved into the
    // reply.
    reply->json = ResponseJson(answer->results, answer->frames);
    reply->frames = std::move(answer->frames);
  }
  return reply;
}

// Counts down and gives the delay when the count runs out: with left at 3, two calls return 0 and
// the third returns delayMs and clears the hold. No hold gives 0.
int TestServer::TakeHold(std::optional<Hold>& hold) {
  if (!hold || --hold->left > 0) return 0;
  const int delayMs = hold->delayMs;
  hold.reset();
  return delayMs;
}

// Counting starts with the next request of the path, and a new hold replaces an unfinished one.
void TestServer::HoldRequest(const std::string& path, int nth, int delayMs) {
  std::lock_guard lock(fMutex);
  fHolds[path] = Hold{nth, delayMs};
}

void TestServer::HoldHandshake(int nth, int delayMs) {
  std::lock_guard lock(fMutex);
  fHandshakeHold = Hold{nth, delayMs};
}

void TestServer::FailNextRequest() {
  std::lock_guard lock(fMutex);
  fFailNext = true;
}

void TestServer::SetRowEncoder(RowEncoder encoder) {
  std::lock_guard lock(fMutex);
  fStores.Get<RecordStore>().SetRowEncoder(std::move(encoder));
}

std::vector<std::string> TestServer::TransactionLog() const {
  std::lock_guard lock(fMutex);
  return fStores.Get<TransactionStore>().Log();
}

std::vector<std::string> TestServer::ServiceLog() const {
  std::lock_guard lock(fMutex);
  // The log is copied into the return value before the lock is released, so the caller's list does
  // not change with later requests.
  return fStores.Get<ServerServicesStore>().Log();
}

std::optional<StoredRow> TestServer::StoredRecord(const std::string& cls, const std::string& id) const {
  std::lock_guard lock(fMutex);
  return fStores.Get<RecordStore>().Record(cls, id);
}

std::vector<StoredRow> TestServer::StoredRecords(const std::string& cls) const {
  std::lock_guard lock(fMutex);
  return fStores.Get<RecordStore>().Rows(cls);
}

std::optional<StoredFile> TestServer::StoredDocumentFile(const std::string& archiveID) const {
  std::lock_guard lock(fMutex);
  return fStores.Get<DocumentStore>().File(archiveID);
}

std::string TestServer::PutDocumentFile(StoredFile file) {
  std::lock_guard lock(fMutex);
  return fStores.Get<DocumentStore>().Put(std::move(file));
}

void TestServer::ArchiveVersionFiles(const std::string& versionID, std::vector<StoredRow> rows) {
  std::lock_guard lock(fMutex);
  fStores.Get<VersionStore>().Archive(versionID, std::move(rows));
}

void TestServer::PutRecord(const std::string& cls, StoredRow row) {
  std::lock_guard lock(fMutex);
  fStores.Get<RecordStore>().Put(cls, std::move(row));
}

void TestServer::HoldLock(const std::string& cls, const std::string& id, HeldLock held) {
  std::lock_guard lock(fMutex);
  fStores.Get<LockStore>().Hold(cls, id, std::move(held));
}

void TestServer::LoadFixtures(const std::string& folder) {
  // The files are read before the lock is taken, so loading does not hold up requests, and a
  // failure to read leaves the stores as they were.
  Fixtures fixtures = ReadFixtures(folder);
  std::lock_guard lock(fMutex);
  RecordStore& records = fStores.Get<RecordStore>();
  ClassStore& classes = fStores.Get<ClassStore>();
  for (auto& [cls, rows] : fixtures.records)
    for (auto& row : rows) records.Put(cls, std::move(row));
  for (auto& [id, texts] : fixtures.classes) classes.Put(id, std::move(texts));
}

std::optional<ClassTexts> TestServer::StoredClassTexts(const std::string& classID) const {
  std::lock_guard lock(fMutex);
  return fStores.Get<ClassStore>().Texts(classID);
}

void TestServer::SetLoggedUser(const std::string& name) {
  std::lock_guard lock(fMutex);
  fLoggedUser = name;
}

void TestServer::SetRights(const std::string& cls, const std::string& rights) {
  std::lock_guard lock(fMutex);
  fStores.Get<RecordStore>().SetRights(cls, rights);
}

// Sleeps without holding the lock. Other notifications do not shorten the wait, but a stop ends it
// at once.
void TestServer::Pause(int ms) {
  std::unique_lock lock(fMutex);
  fChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return fStopping; });
}

void TestServer::SetReply(const std::string& path, Reply reply) {
  auto standing = std::make_shared<const Reply>(std::move(reply));
  std::lock_guard lock(fMutex);
  fReplies[path] = std::move(standing);
}

// Replies set for the same path take precedence over the answerer, as OwnReply checks them first.
void TestServer::SetAnswerer(const std::string& path, Answerer answer) {
  std::lock_guard lock(fMutex);
  fAnswerers[path] = std::move(answer);
}

void TestServer::PushReply(const std::string& path, Reply reply) {
  std::lock_guard lock(fMutex);
  fOnce[path].push_back(std::move(reply));
}

void TestServer::SetRefuseHandshake(bool refuse, const std::string& reason) {
  std::lock_guard lock(fMutex);
  fOptions.refuseHandshake = refuse;
  // An empty reason keeps the one set before.
  if (!reason.empty()) fOptions.refusedReason = reason;
}

void TestServer::SetSplitHandshakeReply(bool split) {
  std::lock_guard lock(fMutex);
  fOptions.splitHandshakeReply = split;
}

void TestServer::SetCloseAfterRequest(int n) {
  std::lock_guard lock(fMutex);
  // Turns the relative number into a total: after 5 requests, an n of 2 closes at the 7th. 0
  // switches it off.
  fOptions.closeAfterRequest = n == 0 ? 0 : fRequestCount + n;
}

void TestServer::SetTlsFault(TlsFault fault, int count) {
  std::lock_guard lock(fMutex);
  fOptions.tlsFault = fault;
  fOptions.tlsFaults = count;
}

void TestServer::ResumeAccepting() {
  {
    std::lock_guard lock(fMutex);
    // Changed under the lock so that the accept loop cannot miss it between its check and its
    // wait.
    fOptions.acceptHeld = false;
  }
  fChanged.notify_all();
}

std::vector<HandshakeRecord> TestServer::Handshakes() const {
  std::lock_guard lock(fMutex);
  return fHandshakes;
}

std::vector<RequestRecord> TestServer::Requests() const {
  std::lock_guard lock(fMutex);
  return fRequests;
}

int TestServer::Connections() const {
  std::lock_guard lock(fMutex);
  return fConnectionCount;
}

// Counts recorded requests, so with recording off it runs into the timeout for any n above 0. The
// result is false on timeout.
bool TestServer::WaitForRequests(size_t n, int timeoutMs) const {
  std::unique_lock lock(fMutex);
  return fChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return fRequests.size() >= n; });
}

// Four bytes, highest first, as ReadFrame expects: 258 gives 00 00 01 02. Only the low 32 bits are
// kept.
std::string TestServer::LengthField(int64_t length) {
  uint32_t v = static_cast<uint32_t>(length);
  std::string out(4, '\0');
  out[0] = static_cast<char>(v >> 24);
  out[1] = static_cast<char>(v >> 16);
  out[2] = static_cast<char>(v >> 8);
  out[3] = static_cast<char>(v);
  return out;
}

void TestServer::AppendFrame(std::string& out, std::string_view body) {
  out += LengthField(static_cast<int64_t>(body.size()));
  out += body;
}

std::string TestServer::Frame(std::string_view body) {
  std::string out;
  out.reserve(4 + body.size());
  AppendFrame(out, body);
  return out;
}

std::string TestServer::Quote(const std::string& text) {
  // StringRef points at the text without copying it, which is enough since the value is used up
  // before the call ends.
  rapidjson::Value v(rapidjson::StringRef(text.data(), text.size()));
  return CompactJson(v);
}

// jsonValue goes in as it stands, so a text has to pass through Quote first.
std::string TestServer::Result(const std::string& name, const std::string& jsonValue) {
  return "{\"name\":" + Quote(name) + ",\"value\":" + jsonValue + "}";
}

std::string TestServer::ErrorResponseJson(const std::string& exceptionClass, const std::string& method,
                                          const std::string& errorCode, const std::string& description) {
  const std::string text = "ExceptionClass=" + exceptionClass + "###\r\nModule=TestServer###\r\nClass=TTestServer###\r\n" +
                           "Method=" + method + "###\r\nErrorCode=" + errorCode + "###\r\nSeverity=esError###\r\n" +
                           "Description=" + description + "###\r\n";
  // A failure is a normal response whose "success" result is false; Quote escapes the line breaks
  // of the text.
  return ResponseJson(Result("success", "false") + "," + Result("error", Quote(text)));
}

std::string TestServer::ServerMessage(int type, const std::string& message) {
  return "{\"_type\":" + std::to_string(type) + ",\"_message\":" + Quote(message) + "}";
}

// results is a comma-separated list without brackets. Frames of 5 and 0 bytes add
// "data":[{"size":5},{"size":0}], and the frames must then follow in that order; without frames
// "data" is left out.
std::string TestServer::ResponseJson(const std::string& results, const std::vector<std::string>& frames) {
  std::string json = "{\"results\":[" + results + "]";
  if (!frames.empty()) {
    json += ",\"data\":[";
    for (size_t i = 0; i < frames.size(); ++i) {
      if (i) json += ",";
      json += "{\"size\":" + std::to_string(frames[i].size()) + "}";
    }
    json += "]";
  }
  return json + "}";
}

}  // namespace velmoran::testserver
