// The HTTP side of the debugger's server: headers, the Host check, the handshake and the
// discovery answers.
#include <gtest/gtest.h>

#include <string>

#include "client/binding/debugger/devtools_http.h"

namespace velmoran {
namespace {

// The id and version stay fixed so that the expected documents can be written out as literal text.
// Host and port can vary because the target list writes them into its URLs.
TDevToolsTarget Target(const std::string& host = "localhost", uint16_t port = 9222) {
  return {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", host, port, "10.2.154.26-node.26", ""};
}

// In the WebSocket handshake the accept value depends only on the client's key: SHA-1 over the key
// and a fixed GUID, then base64. One known pair therefore checks the whole calculation, with no
// time or random part to control.
TEST(DevToolsHttp, AcceptKeyOfTheWebSocketExample) {
  EXPECT_EQ(WebSocketAcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  // The whole response is compared, so the order of the headers and the blank line that ends the
  // head count too. A client goes on waiting for more headers until it has read that blank line.
  EXPECT_EQ(WebSocketUpgradeResponse("dGhlIHNhbXBsZSBub25jZQ=="),
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
}

// Only a line with a colon and a space after it yields a header. "X: a: b" splits at the first
// such pair into X and "a: b", and the later X line then replaces that value. The spaces around
// the Host value are trimmed, while the colon before its port stays because no space follows it.
TEST(DevToolsHttp, HeadersAreSplitAtTheFirstColonSpaceAndTrimmed) {
  const THttpHeaders h = ParseHttpHeaders(
      "GET /json HTTP/1.1\r\nHost:  localhost:9222 \r\nX: a: b\r\nNoSeparator\r\nX: c: d\r\nupgrade: x\r\n\r\n");
  EXPECT_EQ(h.at("Host"), "localhost:9222");
  EXPECT_EQ(h.at("X"), "c: d");  // the later one wins
  EXPECT_EQ(h.at("upgrade"), "x");
  EXPECT_EQ(h.count("NoSeparator"), 0u);
  // The three are Host, X and upgrade, the last with its name in the letter case it was sent in.
  // The request line and "NoSeparator" hold no colon with a space and add nothing.
  EXPECT_EQ(h.size(), 3u);
}

// Both conditions must hold: the Upgrade value is websocket in any letter case, and there is a
// key, without which no accept value could be calculated. The second case lacks the key, the third
// asks for another protocol.
TEST(DevToolsHttp, WebSocketRequestNeedsUpgradeInAnyCaseAndAKey) {
  EXPECT_TRUE(IsWebSocketRequest({{"Upgrade", "WebSocket"}, {"Sec-WebSocket-Key", "k"}}));
  EXPECT_FALSE(IsWebSocketRequest({{"Upgrade", "websocket"}}));
  EXPECT_FALSE(IsWebSocketRequest({{"Upgrade", "h2c"}, {"Sec-WebSocket-Key", "k"}}));
}

// AllowedHost gives back the host without its port, spelled as the request had it, so LOCALHOST
// stays in capitals and [::1] keeps the brackets it needs in a URL. The name must match as a whole
// and the port must be present, numeric and the one listened on: "localhost" alone and
// "localhost:92x22" both fail.
TEST(DevToolsHttp, OnlyThisMachineWithTheListenedPortIsAllowedAsHost) {
  const struct {
    THttpHeaders headers;
    // nullopt stands for a refused request, which keeps it apart from any host text.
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
    // The label is the value of the last header in the map's order. An empty map has no last
    // element to read, so that case gets a label of its own.
    SCOPED_TRACE(c.headers.empty() ? std::string("(none)") : c.headers.rbegin()->second);
    EXPECT_EQ(AllowedHost(c.headers, 9222), c.host);
  }
}

// The version appears twice, once with a "v" in front and once after "V8". The target's host, port
// and id play no part in this document.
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

// The method belongs to what is matched, so POST /json gets 404 although GET /json is served. What
// follows the matched beginning does not matter for activate, close and new: "x" and "about:blank"
// are never looked up.
TEST(DevToolsHttp, ResponsesByTheBeginningOfTheRequest) {
  // Both documents have tests of their own above; here they only show which path leads to which
  // answer.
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
      {"GET /json/protocol HTTP/1.1\r\n\r\n", "HTTP/1.0 501 Not Implemented\r\nContent-Length: 0\r\nCache-Control: no-cache\r\n\r\n"},
      {"GET /json/new?about:blank HTTP/1.1\r\n\r\n", "HTTP/1.0 501 Not Implemented\r\nContent-Length: 0\r\nCache-Control: no-cache\r\n\r\n"},
      {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nCache-Control: no-cache\r\n\r\n"},
      {"POST /json HTTP/1.1\r\n\r\n", "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nCache-Control: no-cache\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    EXPECT_EQ(DevToolsResponse(c.request, Target()), c.response);
  }
}

// Content-Length counts bytes, not characters. The body has four characters, two of them two bytes
// long in UTF-8: 1 + 1 + 2 + 2 = 6. With a length of 4 a client would cut off the last character.
TEST(DevToolsHttp, ResponseHeadCountsTheBodysBytes) {
  EXPECT_EQ(HttpResponse(200, "text/plain; charset=UTF-8", "Gr\xC3\xBC\xC3\x9F"),
            "HTTP/1.0 200 OK\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Length: 6\r\n"
            "Cache-Control: no-cache\r\n\r\nGr\xC3\xBC\xC3\x9F");
  EXPECT_EQ(HttpReason(414), "Request-URI Too Long. 256 Chars max");
  // A code without a reason text of its own gets this general one, so the status line is never
  // left without a reason.
  EXPECT_EQ(HttpReason(418), "Unknown Response Code");
}

// A missing Origin passes, but one that is present and empty does not. An http or https origin
// must be a local host with the listened port and nothing after it, so a path such as "/x" or an
// unclosed bracket fails. The two DevTools schemes need no port.
TEST(DevToolsHttp, OnlyNoOriginOrALocalDevToolsFrontEndIsAllowedAsOrigin) {
  const struct {
    THttpHeaders headers;
    bool allowed;
  } cases[] = {
      {{}, true},  // a program, not a web page
      {{{"Origin", "devtools://devtools"}}, true},
      {{{"Origin", "chrome-devtools://devtools"}}, true},
      {{{"Origin", "http://localhost:9222"}}, true},
      {{{"Origin", "https://LocalHost:9222"}}, true},
      {{{"Origin", "http://127.0.0.1:9222"}}, true},
      {{{"Origin", "http://[::1]:9222"}}, true},
      {{{"Origin", "http://evil.example"}}, false},
      {{{"Origin", "https://evil.example:9222"}}, false},
      {{{"Origin", "http://localhost.evil.example:9222"}}, false},
      {{{"Origin", "http://127.0.0.2:9222"}}, false},
      {{{"Origin", "http://localhost:9223"}}, false},
      {{{"Origin", "http://localhost"}}, false},        // port 80
      {{{"Origin", "http://localhost:9222/x"}}, false},
      {{{"Origin", "http://[::1"}}, false},
      {{{"Origin", "file://"}}, false},
      {{{"Origin", "null"}}, false},
      {{{"Origin", ""}}, false},
      {{{"origin", "http://evil.example"}}, false},     // the name in any case
      {{{"Origin", "devtools://devtools"}, {"ORIGIN", "http://evil.example"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headers.empty() ? std::string("(none)") : c.headers.rbegin()->second);
    // In the last case one spelling of the header holds an allowed origin and the other a foreign
    // one. The answer is false, so one good value does not outweigh a bad one.
    EXPECT_EQ(AllowedOrigin(c.headers, 9222), c.allowed);
  }
}

// The line must be method, target and version with exactly one space between them. "GET /a b
// HTTP/1.1" has a space too many, and "GET /a " has no version after its second space. Such lines
// give the empty string, which cannot be mistaken for a real path because those begin with "/".
TEST(DevToolsHttp, RequestTargetIsTheMiddleOfTheRequestLine) {
  const struct {
    const char* head;
    const char* target;
  } cases[] = {
      {"GET /0a1b HTTP/1.1\r\nHost: x\r\n\r\n", "/0a1b"},
      {"GET / HTTP/1.1\r\n\r\n", "/"},
      {"GET /a b HTTP/1.1\r\n\r\n", ""},
      {"GET  /a HTTP/1.1\r\n\r\n", ""},
      {"GET /a\r\n\r\n", ""},
      {"GET /a \r\n\r\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    EXPECT_EQ(RequestTarget(c.head), c.target);
  }
}

// An upgrade needs an allowed host, an allowed origin and the path "/" plus the id, matched to its
// end. A foreign host or origin gives 403, a wrong path or method 404. Discovery requests have
// their host checked but not their origin, as the case with a foreign page shows.
TEST(DevToolsHttp, WebSocketOnlyForTheTargetsOwnPathFromALocalFrontEnd) {
  const TDevToolsTarget target = Target("localhost", 9222);
  // The fragment stops after the key's line, without the blank line that ends a head, so that a
  // case can still add an Origin header before closing it with "\r\n".
  const std::string upgrade =
      "Host: 127.0.0.1:9222\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: "
      "dGhlIHNhbXBsZSBub25jZQ==\r\n";
  const std::string own = "GET /" + target.id + " HTTP/1.1\r\n";
  const std::string switching = WebSocketUpgradeResponse("dGhlIHNhbXBsZSBub25jZQ==");
  const std::string forbidden = HttpResponse(403, {}, {});
  const std::string not_found = HttpResponse(404, {}, {});
  const struct {
    const char* name;
    std::string head;
    std::string response;
    // The two flags are never both true. An upgraded connection goes on as a WebSocket, a served
    // discovery answer sets neither flag, and each refusal sets close.
    bool upgrade, close;
  } cases[] = {
      {"a program", own + upgrade + "\r\n", switching, true, false},
      {"the browser's DevTools", own + upgrade + "Origin: devtools://devtools\r\n\r\n", switching, true, false},
      {"a page of another site", own + upgrade + "Origin: http://evil.example\r\n\r\n", forbidden, false, true},
      {"another host", "GET /" + target.id + " HTTP/1.1\r\nHost: evil.example:9222\r\nUpgrade: websocket\r\n"
                       "Sec-WebSocket-Key: k\r\n\r\n", forbidden, false, true},
      {"any other path", "GET /0f1e2d3c HTTP/1.1\r\n" + upgrade + "\r\n", not_found, false, true},
      {"the root", "GET / HTTP/1.1\r\n" + upgrade + "\r\n", not_found, false, true},
      {"the id with more", "GET /" + target.id + "/x HTTP/1.1\r\n" + upgrade + "\r\n", not_found, false, true},
      {"not a GET", "POST /" + target.id + " HTTP/1.1\r\n" + upgrade + "\r\n", not_found, false, true},
      {"discovery from a page", "GET /json/version HTTP/1.1\r\nHost: localhost:9222\r\nOrigin: http://e.example\r\n\r\n",
       HttpResponse(200, "application/json; charset=UTF-8", DevToolsVersionDocument(target)), false, false},
      {"discovery names the request's host", "GET /json HTTP/1.1\r\nHost: [::1]:9222\r\n\r\n",
       HttpResponse(200, "application/json; charset=UTF-8", DevToolsTargetList(Target("[::1]", 9222))), false, false},
      {"discovery for another host", "GET /json HTTP/1.1\r\nHost: evil.example:9222\r\n\r\n", forbidden, false, true},
      // A client waits for the end of an answer it does not get served; the connection ends.
      {"the protocol", "GET /json/protocol HTTP/1.1\r\nHost: localhost:9222\r\n\r\n",
       "HTTP/1.0 501 Not Implemented\r\nContent-Length: 0\r\nCache-Control: no-cache\r\n\r\n", false, true},
      {"a new target", "GET /json/new?x HTTP/1.1\r\nHost: localhost:9222\r\n\r\n",
       HttpResponse(501, {}, {}), false, true},
      {"an unknown path", "GET /x HTTP/1.1\r\nHost: localhost:9222\r\n\r\n", not_found, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target passed in always says localhost, yet the case with Host [::1]:9222 expects URLs
    // with [::1]. The host of the request therefore replaces the target's own, so the client gets
    // an address it has already reached.
    const TDevToolsAnswer answer = AnswerDevToolsRequest(c.head, target);
    EXPECT_EQ(answer.response, c.response);
    EXPECT_EQ(answer.upgrade, c.upgrade);
    EXPECT_EQ(answer.close, c.close);
  }
}

}  // namespace
}  // namespace velmoran
