// Request round trips on loopback TLS: a small request and its small response through the
// server connection (framing, serializer, TLS transport) against the test server, next to
// a bare OpenSSL client and server exchanging the same byte counts in the same run. At the
// end the median requests per second of both and their ratio are printed.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/median_reporter.h"
#include "common/model/parameters.h"
#include "communication/request_mappings.h"
#include "communication/request_table.h"
#include "communication/socket_client_connection.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

const char* kReplyJson = R"({"results":[{"name":"success","value":true},{"name":"id","value":"R-000042"}]})";

// The byte counts one round trip of the connection moves, measured once.
struct Sizes {
  size_t request = 0;
  size_t response = 0;
};
Sizes gSizes;

std::shared_ptr<TestCA> SharedCA() {
  static auto ca = std::make_shared<TestCA>();
  return ca;
}

std::unique_ptr<TSocketClientConnection> NewConnection(const TestServer& server) {
  TTransportOptions o;
  o.caFile = server.CaFile();
  auto c = std::make_unique<TSocketClientConnection>(o);
  c->SetHost("127.0.0.1");
  c->SetPort(server.Port());
  c->SetApplicationType("vel.moran.cmd");
  c->Connect();
  return c;
}

// One request through the full form, as the session's operations post it.
void RoundTrip(TSocketClientConnection& c, Sizes* sizes) {
  TSocketRequest request(&c.TCPSocket(), nullptr);
  TSocketResponse response(&c.TCPSocket(), nullptr);
  request.SetRequestID(TRequestID::RecordRead);
  request.AddParam("id", Variant("R-000042"));
  request.AddParam("dataClassID", Variant("DOCUMENTS"));
  c.PostRequest(&request, &response, {.reconnect = false});
  if (sizes) {
    sizes->request = static_cast<size_t>(request.GetSize()) + 4;
    sizes->response = static_cast<size_t>(response.GetSize()) + 4;
  }
}

std::unique_ptr<TestServer> NewServer() {
  ServerOptions so;
  so.ca = SharedCA();
  so.record = false;
  auto server = std::make_unique<TestServer>(so);
  Reply reply;
  reply.json = kReplyJson;
  server->SetReply("/record/get", reply);
  return server;
}

// The byte counts of one round trip, measured before any benchmark runs (the benchmarks
// may run in any order).
void MeasureSizes() {
  TRequestMappings::InitMappings(RequestTable());
  auto server = NewServer();
  auto c = NewConnection(*server);
  RoundTrip(*c, &gSizes);
}

void BM_ConnectionRoundTrip(benchmark::State& state) {
  auto server = NewServer();
  auto c = NewConnection(*server);
  RoundTrip(*c, nullptr);
  for (auto _ : state) RoundTrip(*c, nullptr);
  state.SetItemsProcessed(state.iterations());
  state.counters["request_bytes"] = static_cast<double>(gSizes.request);
  state.counters["response_bytes"] = static_cast<double>(gSizes.response);
}

// ---- Bare OpenSSL -------------------------------------------------------------------------

bool ReadAll(SSL* ssl, char* buf, size_t n) {
  while (n > 0) {
    size_t got = 0;
    if (SSL_read_ex(ssl, buf, n, &got) != 1) return false;
    buf += got;
    n -= got;
  }
  return true;
}

bool WriteAll(SSL* ssl, const char* buf, size_t n) {
  size_t put = 0;
  return SSL_write_ex(ssl, buf, n, &put) == 1 && put == n;
}

// A TLS server on 127.0.0.1 that answers every `in` bytes with `out` bytes.
class RawServer {
public:
  RawServer(size_t in, size_t out) : fIn(in), fOut(out) {
    fCtx = SharedCA()->NewServerContext({"localhost", "127.0.0.1"});
    fListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fListen, 1) != 0 ||
        ::getsockname(fListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      throw std::runtime_error("raw server: cannot listen");
    fPort = ntohs(addr.sin_port);
    fThread = std::thread([this] { Serve(); });
  }
  ~RawServer() {
    ::shutdown(fListen, SHUT_RDWR);
    fThread.join();
    ::close(fListen);
    SSL_CTX_free(fCtx);
  }
  uint16_t Port() const { return fPort; }

private:
  void Serve() {
    int fd = ::accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    SSL* ssl = SSL_new(fCtx);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      std::string in(fIn, '\0'), out(fOut, 'x');
      while (ReadAll(ssl, in.data(), in.size()) && WriteAll(ssl, out.data(), out.size())) {
      }
    }
    SSL_free(ssl);
    ERR_clear_error();
    ::close(fd);
  }

  size_t fIn, fOut;
  SSL_CTX* fCtx = nullptr;
  int fListen = -1;
  uint16_t fPort = 0;
  std::thread fThread;
};

void BM_RawOpenSSLRoundTrip(benchmark::State& state) {
  RawServer server(gSizes.request, gSizes.response);
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_load_verify_locations(ctx, SharedCA()->CaFile().c_str(), nullptr);
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(server.Port());
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  SSL* ssl = nullptr;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    SSL_set1_host(ssl, "127.0.0.1");
    if (SSL_connect(ssl) != 1) {
      SSL_free(ssl);
      ssl = nullptr;
    }
  }
  if (!ssl) {
    state.SkipWithError("raw TLS connect failed");
  } else {
    std::string request(gSizes.request, 'r'), response(gSizes.response, '\0');
    for (auto _ : state) {
      if (!WriteAll(ssl, request.data(), request.size()) || !ReadAll(ssl, response.data(), response.size())) {
        state.SkipWithError("raw TLS exchange failed");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations());
    SSL_shutdown(ssl);
    SSL_free(ssl);
  }
  ::close(fd);
  SSL_CTX_free(ctx);
}

// Repeated, and compared by their medians: on a shared machine the load changes between
// runs (--benchmark_enable_random_interleaving=true spreads it over both sides).
constexpr int kRepetitions = 5;
BENCHMARK(BM_ConnectionRoundTrip)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_RawOpenSSLRoundTrip)->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  try {
    MeasureSizes();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the round trip cannot be measured: %s\n", e.what());
    return 1;
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Median times per round trip (ns) as requests per second.
  const double connectionNs = reporter.Median("BM_ConnectionRoundTrip");
  const double rawNs = reporter.Median("BM_RawOpenSSLRoundTrip");
  const double connection = connectionNs > 0 ? 1e9 / connectionNs : 0;
  const double raw = rawNs > 0 ? 1e9 / rawNs : 0;
  if (connection > 0 && raw > 0) {
    std::printf("\nround trips of %zu + %zu bytes on loopback TLS\n", gSizes.request, gSizes.response);
    std::printf("connection: %.0f requests/s\nbare OpenSSL: %.0f requests/s\nratio: %.2f\n", connection, raw,
                connection / raw);
  }
  return 0;
}
