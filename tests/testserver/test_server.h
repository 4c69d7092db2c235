// The test server: speaks the client's wire protocol on 127.0.0.1 (ephemeral port), plain
// or TLS with a certificate from a test CA, and records everything it hears.
//
// Pushed messages (JSON objects without a length) go out before a response (Reply::pushed,
// optionally each split over two writes) or right after it (Reply::pushedAfter), so that
// they wait in the client's socket until its next request.
//
// A TLS server may also serve plain connections (ServerOptions::acceptPlain: a connection
// whose first byte opens no TLS record) and may answer the first TLS hellos the way a
// hostile peer on the path would (ServerOptions::tlsFault: an alert, garbage or a close).
//
// Per connection: the 8-byte magic and the connection-information JSON of the handshake
// are read and answered with the server's own JSON (ids and "lastConnected"); then framed
// requests (4-byte big-endian length, JSON, one raw frame per "data" entry) are read and
// answered from a table of replies keyed by the request path. Faults are injected through
// the options (refuse or split the handshake, close after request N), through the
// replies (delay, raw bytes such as a bad length or a frame cut short, stall, close) and by
// holding back the answer to the k-th request to a path or a handshake's reply (HoldRequest,
// HoldHandshake).
//
// The JSON is parsed with RapidJSON directly, so the format is pinned independently of
// the client's own serializer. Without recording (ServerOptions::record false) a request
// is only scanned for its path and its data entries, so that a benchmark measures the
// client rather than the server. With ServerOptions::store, requests without a reply of
// their own that a store of the server's list serves (testserver/store_list.h:
// transactions, testserver/transaction_store.h; record reads and changes,
// testserver/record_store.h; document uploads, file lists and file retrieval,
// testserver/document_store.h; data classes, their metadata and the per-user ACL of class
// rows, testserver/class_store.h) are answered by it; every other request gets its reply
// from the table, or the empty one. The stores can be filled from fixture files
// (LoadFixtures, testserver/fixture_loader.h).
// The logged user of a connection is the "NAME" of its last "/login" request, else the
// one SetLoggedUser gave.
// Thread-safe: one thread per connection; the table, the
// options and the records are guarded by one mutex.
#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testserver/class_store.h"
#include "testserver/document_store.h"
#include "testserver/lock_store.h"
#include "testserver/record_store.h"
#include "testserver/store_list.h"
#include "testserver/test_ca.h"

namespace velmoran::testserver {

struct HandshakeRecord {
  int connection = 0;                // 1 for the server's first connection, and so on
  bool tls = false;                  // the connection was TLS
  std::string magic;                 // the first 8 bytes as received
  std::string json;                  // the connection information as received
  std::vector<std::string> keys;     // its keys in order
  int64_t clientConnectionID = 0;
  int64_t serverConnectionID = 0;
  std::string reason;                // "" when absent
  bool hasLastConnected = false;
};

struct ParamRecord {
  std::string name;
  std::string value;  // the value as compact JSON text ("5", "\"text\"", "null")
  std::string kind;   // "" when absent
};

struct DataRecord {
  std::string type;
  int64_t size = 0;
  bool encoded = false;
  std::string bytes;  // the frame that followed
};

struct RequestRecord {
  int connection = 0;
  std::string json;  // the JSON frame as received
  std::vector<std::string> keys;
  std::string path;
  int64_t tid = 0, cid = 0, sid = 0;
  std::vector<ParamRecord> params;
  std::vector<DataRecord> data;
};

struct Reply {
  // The JSON frame; empty: {"cid":<client id>,"sid":<server id>} of the connection.
  std::string json;
  // Data frames written after the JSON frame (the JSON's "data" should describe them).
  std::vector<std::string> frames;
  // When not empty: written verbatim instead of the frames (bad lengths, cut frames,
  // pushed messages before a response).
  std::string raw;
  int delayMs = 0;     // wait before answering (ends early when the server stops)
  bool stall = false;  // after writing, keep the connection open and silent until stopped
  bool close = false;  // close the connection after writing
  // Pushed messages written before the response, each in its own write.
  std::vector<std::string> pushed;
  bool splitPushed = false;  // each pushed message goes out in two writes with a pause between
  int pushDelayMs = 0;       // pause between the pushed messages and the response
  // Pushed messages written in the same write as the response, after it.
  std::vector<std::string> pushedAfter;
};

// How a peer on the path answers a TLS hello instead of the server.
enum class TlsFault { none, alert, garbage, close };

struct ServerOptions {
  bool tls = true;
  bool acceptPlain = false;  // with tls: a connection that does not start TLS is served plain
  bool acceptHeld = false;   // the accept loop waits for ResumeAccepting (the listen backlog's test)
  TlsFault tlsFault = TlsFault::none;
  int tlsFaults = 0;  // how many TLS hellos (the first ones) meet tlsFault
  std::vector<std::string> certNames = {"localhost", "127.0.0.1"};
  std::shared_ptr<TestCA> ca;  // made by the server when not given
  bool refuseHandshake = false;
  std::string refusedReason = "Connection refused by the test server";
  bool splitHandshakeReply = false;  // the reply goes out in two writes with a pause between
  int64_t replyClientConnectionID = 0;  // 0: hand back the client's own id
  // "lastConnected" of replies as JSON text (date-times travel as ISO 8601 in UTC).
  std::string lastConnected = "\"2025-12-09T12:00:00.000Z\"";
  int closeAfterRequest = 0;  // close instead of answering the server's N-th request (once)
  bool record = true;  // keep the requests for Requests(); off for long benchmark runs
  // Answer transactions, records and document files from the in-memory stores (with
  // record on).
  bool store = false;

  // A TLS server that also serves plain connections, behind a peer on the path that
  // answers its first `count` TLS hellos with `fault`.
  static ServerOptions BehindTlsFault(TlsFault fault, int count = 1) {
    ServerOptions o;
    o.acceptPlain = true;
    o.tlsFault = fault;
    o.tlsFaults = count;
    return o;
  }
};

class TestServer {
public:
  explicit TestServer(ServerOptions options = {});
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  uint16_t Port() const { return fPort; }
  // The CA file a client trusts for this server ("" for a plain server).
  std::string CaFile() const { return fOptions.ca ? fOptions.ca->CaFile() : std::string(); }
  const std::shared_ptr<TestCA>& CA() const { return fOptions.ca; }

  // The reply for every request to `path` (replaces an earlier one).
  void SetReply(const std::string& path, Reply reply);
  // A reply used once, before the standing one; several are used in order.
  void PushReply(const std::string& path, Reply reply);
  // Every request to `path` without a reply of its own (SetReply, PushReply) is answered
  // with what `answer` makes of it (with record on). It runs under the server's lock, so it
  // must not call the server.
  using Answerer = std::function<Reply(const RequestRecord& request)>;
  void SetAnswerer(const std::string& path, Answerer answer);
  // Changes options of a running server (handshake faults, close-after).
  void SetRefuseHandshake(bool refuse, const std::string& reason = "");
  void SetSplitHandshakeReply(bool split);
  void SetCloseAfterRequest(int n);
  // The next `count` TLS hellos meet `fault`.
  void SetTlsFault(TlsFault fault, int count);
  // Lets the accept loop of a server made with acceptHeld begin.
  void ResumeAccepting();

  // The next request, whatever its path, is answered with a server error (once).
  void FailNextRequest();
  // The `nth` request to `path` from now on (1: the next one) waits `delayMs` before it is
  // answered, as it would be otherwise (the wait ends early when the server stops).
  void HoldRequest(const std::string& path, int nth, int delayMs);
  // The handshake of the `nth` connection from now on waits `delayMs` before its reply.
  void HoldHandshake(int nth, int delayMs);
  // The store's record frames are made by this encoder (a test's binary table writer).
  void SetRowEncoder(RowEncoder encoder);
  // The transactions the store has started and ended, as "start <id>", "commit <id>" and
  // "rollback <id>" in the order it carried them out; failed requests are not listed.
  std::vector<std::string> TransactionLog() const;
  // The server services the store carried out (messages, restarts, scheduler checks,
  // application runs; testserver/server_services_store.h), in order; failed ones are not listed.
  std::vector<std::string> ServiceLog() const;
  std::optional<StoredRow> StoredRecord(const std::string& cls, const std::string& id) const;
  // Every record of the class, by ID.
  std::vector<StoredRow> StoredRecords(const std::string& cls) const;
  void PutRecord(const std::string& cls, StoredRow row);
  // A lock on the record that every lock request meets (testserver/lock_store.h).
  void HoldLock(const std::string& cls, const std::string& id, HeldLock lock);
  // The logged user's rights on a class for the store's record changes ("c" add, "w"
  // edit, "d" delete); a class not named has them all.
  void SetRights(const std::string& cls, const std::string& rights);
  // Adds the records and class texts of a fixture folder to the stores (records of the
  // same class and ID are replaced); raises FixtureError, with nothing added, when the
  // folder or one of its files is faulty.
  void LoadFixtures(const std::string& folder);
  // The definition, layout code and script the store keeps for a class ID.
  std::optional<ClassTexts> StoredClassTexts(const std::string& classID) const;
  // The user of connections that sent no "/login" (for the per-user ACL of class rows).
  void SetLoggedUser(const std::string& name);
  // The document files of the store (testserver/document_store.h) by archive id.
  std::optional<StoredFile> StoredDocumentFile(const std::string& archiveID) const;
  std::string PutDocumentFile(StoredFile file);
  // Keeps the file rows of a document version in the version store's archive
  // (testserver/version_store.h).
  void ArchiveVersionFiles(const std::string& versionID, std::vector<StoredRow> rows);

  std::vector<HandshakeRecord> Handshakes() const;
  std::vector<RequestRecord> Requests() const;
  int Connections() const;
  // Waits until at least n requests were recorded; false after timeoutMs.
  bool WaitForRequests(size_t n, int timeoutMs) const;

  // Stops listening, closes every connection and joins the threads.
  void Stop();

  // 4-byte big-endian length followed by the bytes.
  static std::string Frame(std::string_view body);
  // Appends a length field and the bytes.
  static void AppendFrame(std::string& out, std::string_view body);
  // A 4-byte big-endian length field alone (also negative or oversized values).
  static std::string LengthField(int64_t length);
  // {"results":[...],"data":[{"size":n},...]} for a results array text (without brackets)
  // and the frames that follow.
  static std::string ResponseJson(const std::string& results = "",
                                  const std::vector<std::string>& frames = {});
  // {"name":<name>,"value":<json value>} for a ResponseJson results text.
  static std::string Result(const std::string& name, const std::string& jsonValue);
  // A JSON text literal.
  static std::string Quote(const std::string& text);
  // A failed response: "success" false and "error" the structured error text (each line
  // "key=value" followed by "###\r\n").
  static std::string ErrorResponseJson(const std::string& exceptionClass, const std::string& method,
                                       const std::string& errorCode, const std::string& description);
  // A pushed message {"_type":type,"_message":message}.
  static std::string ServerMessage(int type, const std::string& message);

private:
  struct Conn;
  void AcceptLoop();
  void Serve(std::shared_ptr<Conn> conn);
  // Starts TLS on the connection, serves it plain or injects a fault; false: closed.
  bool StartConnection(Conn& conn);
  bool Handshake(Conn& conn);
  bool ServeRequest(Conn& conn);
  // Fills the record from the request's JSON and reads the data frames it announces.
  bool ParseRequest(Conn& conn, RequestRecord& record);
  // The reply for the path: the next one-time reply, else the standing one (the caller
  // holds fMutex).
  std::shared_ptr<const Reply> TakeReply(const std::string& path);
  // A failure asked for, or the store's answer for a request without a reply of its own;
  // null when neither applies (the caller holds fMutex).
  std::shared_ptr<const Reply> OwnReply(const RequestRecord& record);
  void Pause(int ms);
  // A request (or handshake) held back: how many more are let through first, and how long
  // the held one waits.
  struct Hold {
    int left = 0;
    int delayMs = 0;
  };
  // The wait of the hold that this request (or handshake) meets, 0 when none; counts it
  // (the caller holds fMutex).
  static int TakeHold(std::optional<Hold>& hold);

  ServerOptions fOptions;  // guarded by fMutex once running
  const bool fRecord;      // fOptions.record, which never changes
  SSL_CTX* fCtx = nullptr;
  int fListen = -1;
  uint16_t fPort = 0;
  std::thread fAcceptThread;
  mutable std::mutex fMutex;
  mutable std::condition_variable fChanged;  // new records, stop
  bool fStopping = false;
  std::vector<std::shared_ptr<Conn>> fConns;
  std::vector<std::thread> fThreads;
  std::map<std::string, std::shared_ptr<const Reply>> fReplies;
  std::map<std::string, std::deque<Reply>> fOnce;
  std::map<std::string, Answerer> fAnswerers;
  std::vector<HandshakeRecord> fHandshakes;
  std::vector<RequestRecord> fRequests;
  int fConnectionCount = 0;
  int fRequestCount = 0;
  bool fFailNext = false;
  std::map<std::string, std::optional<Hold>> fHolds;  // by request path
  std::optional<Hold> fHandshakeHold;
  StoreList fStores;
  std::map<int, std::string> fLoggedUsers;  // by connection number
  std::string fLoggedUser;                  // of connections without a login
};

}  // namespace velmoran::testserver
