// The HTTP side of the debugger's server: the request head and its headers, the checks of
// the Host and Origin headers and of the websocket's path, the websocket handshake and the
// answers to the DevTools discovery requests. Pure text in, text out, so that it is tested
// without a socket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

// The longest request head (request line and headers) the server reads.
constexpr size_t kMaxHttpRequestHead = 16 * 1024;

// The headers of a request head: the text split at CR LF, each line at its first ": ",
// name and value trimmed; a later header of a name replaces an earlier one. Names are
// compared exactly; the request line yields nothing.
using THttpHeaders = std::map<std::string, std::string>;
THttpHeaders ParseHttpHeaders(std::string_view head);

// Whether the headers ask for a websocket: "Upgrade" is "websocket" in any case and
// "Sec-WebSocket-Key" is given.
bool IsWebSocketRequest(const THttpHeaders& headers);
// Base64 of the SHA-1 digest of the key followed by the websocket GUID.
std::string WebSocketAcceptKey(std::string_view key);
// The answer that switches the connection to the websocket protocol.
std::string WebSocketUpgradeResponse(std::string_view key);

// The host that a request names ("host", else "Host"), when it names this machine by
// "localhost", "127.0.0.1" or "[::1]" with the port listened on; none otherwise, so that a
// page of another site that was made to resolve to this machine is refused.
std::optional<std::string> AllowedHost(const THttpHeaders& headers, uint16_t port);

// Whether a request may come from where its Origin headers (the name in any case) say: none
// given (a program such as a command-line debugger, not a web page), or a DevTools front end
// of this machine: "devtools://..." or "chrome-devtools://...", or "http://" or "https://"
// with localhost, 127.0.0.1 or [::1] and the port listened on. A web page cannot leave the
// header out nor choose its value, so no other site's page can open a debugging session.
bool AllowedOrigin(const THttpHeaders& headers, uint16_t port);

// The request target of the head's request line ("GET /x HTTP/1.1" gives "/x"); empty when
// the line is not a method, a target and a version separated by single spaces.
std::string_view RequestTarget(std::string_view head);

// The reason text of a status code ("Unknown Response Code" for codes without one).
// Named HttpReason, not SetResponseNo: a pure function that only builds text.
std::string_view HttpReason(int code);
// A whole answer: status line, content type when given, the body's length (also 0),
// "Cache-Control: no-cache", a blank line and the body.
// Named HttpResponse, not WriteWebResponse: a pure function that only builds the text; the
// server writes it.
std::string HttpResponse(int code, std::string_view content_type, std::string_view body);

// What the discovery answers describe.
struct TDevToolsTarget {
  std::string id;          // the one target's id (UUID form)
  std::string host;        // as the request named it
  uint16_t port = 0;
  std::string v8_version;  // the engine's version text
  std::string js_module;   // shown in the target list's url; empty
};
std::string DevToolsVersionDocument(const TDevToolsTarget& target);
std::string DevToolsTargetList(const TDevToolsTarget& target);
// The answer to a request that is not a websocket request, by the beginning of its head.
std::string DevToolsResponse(std::string_view head, const TDevToolsTarget& target);

// What the server does with one request head.
struct TDevToolsAnswer {
  std::string response;  // written to the client as it is
  bool upgrade = false;  // the connection carries websocket frames from here on
  bool close = false;    // a refused request: the connection ends after the response
};
// The answer to one request head. Refused with 403, and the connection closed: a Host other
// than this machine with the port listened on, and a websocket request from a foreign
// Origin. Refused with 404, and closed: a websocket request other than "GET /<target id>".
// A websocket request otherwise gets the handshake, any other request its discovery answer,
// which names the host as the request did (target.host is replaced); a discovery request
// that is not served (501, 404) also closes its connection.
TDevToolsAnswer AnswerDevToolsRequest(std::string_view head, TDevToolsTarget target);

}  // namespace velmoran
