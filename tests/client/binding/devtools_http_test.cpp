// The HTTP side of the debugger's server: headers, the Host check, the handshake and the
// discovery answers.
#include <gtest/gtest.h>

#include <string>

#include "client/binding/devtools_http.h"

namespace velmoran {
namespace {

TDevToolsTarget Target(const std::string& host = "localhost", uint16_t port = 9222) {
  return {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", host, port, "10.2.154.26-node.26", ""};
}

TEST(DevToolsHttp, AcceptKeyOfTheWebSocketExample) {
  EXPECT_EQ(WebSocketAcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  EXPECT_EQ(WebSocketUpgradeResponse("dGhlIHNhbXBsZSBub25jZQ=="),
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

TEST(DevToolsHttp, HeadersAreSplitAtTheFirstColonSpaceAndTrimmed) {
  const THttpHeaders h = ParseHttpHeaders(
      "GET /json HTTP/1.1\r\nHost:  localhost:9222 \r\nX: a: b\r\nNoSeparator\r\nX: c: d\r\nupgrade: x\r\n\r\n");
  EXPECT_EQ(h.at("Host"), "localhost:9222");
  EXPECT_EQ(h.at("X"), "c: d");  // the later one wins
  EXPECT_EQ(h.at("upgrade"), "x");
  EXPECT_EQ(h.count("NoSeparator"), 0u);
  EXPECT_EQ(h.size(), 3u);
}

TEST(DevToolsHttp, WebSocketRequestNeedsUpgradeInAnyCaseAndAKey) {
  EXPECT_TRUE(IsWebSocketRequest({{"Upgrade", "WebSocket"}, {"Sec-WebSocket-Key", "k"}}));
  EXPECT_FALSE(IsWebSocketRequest({{"Upgrade", "websocket"}}));
  EXPECT_FALSE(IsWebSocketRequest({{"Upgrade", "h2c"}, {"Sec-WebSocket-Key", "k"}}));
}

TEST(DevToolsHttp, OnlyThisMachineWithTheListenedPortIsAllowedAsHost) {
  const struct {
    THttpHeaders headers;
    std::optional<std::string> host;
  } cases[] = {
      {{{"Host", "localhost:9222"}}, "localhost"},
      {{{"Host", "LOCALHOST:9222"}}, "LOCALHOST"},
      {{{"Host", "127.0.0.1:9222"}}, "127.0.0.1"},
      {{{"Host", "[::1]:9222"}}, "[::1]"},
      {{{"host", "127.0.0.1:9222"}, {"Host", "evil.example:9222"}}, "127.0.0.1"},
      {{{"Host", "evil.example:9222"}}, std::nullopt},
      {{{"Host", "localhost.evil.example:9222"}}, std::nullopt},
      {{{"Host", "127.0.0.2:9222"}}, std::nullopt},
      {{{"Host", "localhost:9223"}}, std::nullopt},
      {{{"Host", "localhost:92x22"}}, std::nullopt},
      {{{"Host", "localhost"}}, std::nullopt},
      {{{"Host", ""}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers.empty() ? std::string("(none)") : c.headers.rbegin()->second);
    EXPECT_EQ(AllowedHost(c.headers, 9222), c.host);
  }
}

TEST(DevToolsHttp, VersionDocumentIsTheFixedText) {
  EXPECT_EQ(DevToolsVersionDocument(Target()),
            "{\r\n  \"Browser\": \"Velmoran/v10.2.154.26-node.26, V8 10.2.154.26-node.26\",\r\n"
            "  \"Protocol-Version\": \"1.1\"\r\n}\r\n");
}

TEST(DevToolsHttp, TargetListNamesTheRequestsHostAndPort) {
  const std::string list = DevToolsTargetList(Target("127.0.0.1", 40123));
  EXPECT_EQ(list,
            "[\n    {\n"
            "        \"id\": \"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9\",\n"
            "        \"type\": \"node\",\n"
            "        \"description\": \"Velmoran runtime\",\n"
            "        \"url\": \"file://\",\n"
            "        \"devtoolsFrontendUrl\": \"devtools://devtools/bundled/js_app.html?experiments=true&v8only=true&"
            "ws=127.0.0.1:40123/0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9\",\n"
            "        \"devtoolsFrontendUrlCompat\": \"devtools://devtools/bundled/inspector.html?experiments=true&"
            "v8only=true&ws=127.0.0.1:40123/0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9\",\n"
            "        \"webSocketDebuggerUrl\": \"ws://127.0.0.1:40123/0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9\"\n"
            "    }\n]");
}

TEST(DevToolsHttp, ResponsesByTheBeginningOfTheRequest) {
  const std::string version = DevToolsVersionDocument(Target());
  const std::string list = DevToolsTargetList(Target());
  const struct {
    const char* request;
    std::string response;
  } cases[] = {
      {"GET /json/version HTTP/1.1\r\n\r\n", HttpResponse(200, "application/json; charset=UTF-8", version)},
      {"GET /json/list HTTP/1.1\r\n\r\n", HttpResponse(200, "application/json; charset=UTF-8", list)},
      {"GET /json HTTP/1.1\r\n\r\n", HttpResponse(200, "application/json; charset=UTF-8", list)},
      {"GET /json/activate/x HTTP/1.1\r\n\r\n", HttpResponse(200, "text/plain; charset=UTF-8", "Target activated")},
      {"GET /json/close/x HTTP/1.1\r\n\r\n", HttpResponse(200, "text/plain; charset=UTF-8", "Target is closing")},
      {"GET /json/protocol HTTP/1.1\r\n\r\n", "HTTP/1.0 501 Not Implemented\r\nCache-Control: no-cache\r\n\r\n"},
      {"GET /json/new?about:blank HTTP/1.1\r\n\r\n", "HTTP/1.0 501 Not Implemented\r\nCache-Control: no-cache\r\n\r\n"},
      {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.0 404 Not Found\r\nCache-Control: no-cache\r\n\r\n"},
      {"POST /json HTTP/1.1\r\n\r\n", "HTTP/1.0 404 Not Found\r\nCache-Control: no-cache\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(DevToolsResponse(c.request, Target()), c.response);
  }
}

TEST(DevToolsHttp, ResponseHeadCountsTheBodysBytes) {
  EXPECT_EQ(HttpResponse(200, "text/plain; charset=UTF-8", "Gr\xC3\xBC\xC3\x9F"),
            "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: 6\r\n"
            "Cache-Control: no-cache\r\n\r\nGr\xC3\xBC\xC3\x9F");
  EXPECT_EQ(HttpReason(414), "Request-URI Too Long. 256 Chars max");
  EXPECT_EQ(HttpReason(418), "Unknown Response Code");
}

}  // namespace
}  // namespace velmoran
