/*
 * Turns the head of one HTTP request into the answer text for a debugger client, and tells the
 * caller whether the connection becomes a websocket or ends. AnswerDevToolsRequest is the entry:
 * it parses the headers, checks the Host, then sends the request either to the discovery answers
 * or through the Origin and path checks to the handshake. The discovery documents are templates
 * whose $ placeholders are filled from the target, after its host has been set from the request.
 * No state is kept between calls; the caller does the reading and writing.
 */
#include "client/binding/debugger/devtools_http.h"

#include <openssl/evp.h>

#include <array>

#include "common/base/string_helpers.h"
#include "common/services/crypto.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Fixed by the websocket protocol (RFC 6455): the client computes the same digest with it, so with
// any other value it would reject the handshake.
constexpr std::string_view kWebSocketGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr std::string_view kJson = "application/json; charset=UTF-8";
constexpr std::string_view kText = "text/plain; charset=UTF-8";

// The result is a view into the caller's text and lives no longer than that; text of blanks alone
// gives an empty view.
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Each pass scans the result of the one before, so the order of the replacements matters as soon
// as an inserted value itself holds a later placeholder.
std::string Fill(std::string text, const TDevToolsTarget& target) {
  text = StringReplaceAll(std::move(text), "$TARGET_ID", target.id);
  text = StringReplaceAll(std::move(text), "$HOST", target.host);
  text = StringReplaceAll(std::move(text), "$PORT", std::to_string(target.port));
  return StringReplaceAll(std::move(text), "$MODUL", target.js_module);
}

// substr stops at the end of the text, so a text shorter than the prefix compares unequal instead
// of raising.
bool Begins(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "localhost" (any case), "127.0.0.1" or "[::1]".
bool IsLoopbackName(std::string_view host) {
  return AsciiSameText(host, "localhost") || host == "127.0.0.1" || host == "[::1]";
}

// One Origin value: a DevTools page of the browser or a page of this machine's port.
bool AllowedOriginValue(std::string_view origin, uint16_t port) {
  const size_t separator = origin.find("://");
  if (separator == std::string_view::npos) return false;
  const std::string_view scheme = origin.substr(0, separator);
  const std::string_view rest = origin.substr(separator + 3);
  // Only the browser's own DevTools pages have these schemes.
  if (AsciiSameText(scheme, "devtools") || AsciiSameText(scheme, "chrome-devtools")) return true;
  uint16_t default_port;
  if (AsciiSameText(scheme, "http"))
    default_port = 80;
  else if (AsciiSameText(scheme, "https"))
    default_port = 443;
  else
    return false;
  // host, or host ":" port; an IPv6 host is bracketed.
  const size_t host_end = rest.substr(0, 1) == "[" ? rest.find(']') + 1 : rest.find(':');
  // find gives npos when "]" is missing, and npos + 1 wraps to 0. For "[::1]:9229" the bracket is
  // at 4, so host_end is 5, the host is "[::1]" and ":9229" remains.
  if (host_end == 0) return false;  // an unclosed bracket
  const std::string_view host = rest.substr(0, host_end);
  // Without a port host_end is npos, and substr would raise out_of_range for that start, hence the
  // separate empty case.
  const std::string_view after = host_end == std::string_view::npos ? std::string_view() : rest.substr(host_end);
  if (!IsLoopbackName(host)) return false;
  if (after.empty()) return port == default_port;
  // Compared as text, so anything behind the digits, such as a slash, refuses the value.
  return after == ":" + std::to_string(port);
}

}  // namespace

THttpHeaders ParseHttpHeaders(std::string_view head) {
  THttpHeaders headers;
  while (!head.empty()) {
    // A last line without CR LF gives npos: the line then takes all that remains and head becomes
    // empty, which ends the loop.
    const size_t end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    head = end == std::string_view::npos ? std::string_view() : head.substr(end + 2);
    const size_t colon = line.find(": ");
    if (colon == std::string_view::npos) continue;
    headers[std::string(Trim(line.substr(0, colon)))] = std::string(Trim(line.substr(colon + 2)));
  }
  return headers;
}

// The key's presence is part of the test because AnswerDevToolsRequest later fetches it with at(),
// which raises for a missing name.
bool IsWebSocketRequest(const THttpHeaders& headers) {
  const auto upgrade = headers.find("Upgrade");
  return upgrade != headers.end() && AsciiSameText(upgrade->second, "websocket") &&
         headers.count("Sec-WebSocket-Key") > 0;
}

std::string WebSocketAcceptKey(std::string_view key) {
  const std::string input = std::string(key) + std::string(kWebSocketGuid);
  // The buffer has room for the longest digest of the library; SHA-1 fills 20 bytes, and just
  // those counted in size are encoded, giving 28 characters of Base64.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  if (EVP_Digest(input.data(), input.size(), digest.data(), &size, EVP_sha1(), nullptr) != 1)
    throw EInOutError("SHA-1 of the websocket key failed");
  return Base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), size));
}

std::string WebSocketUpgradeResponse(std::string_view key) {
  return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
         WebSocketAcceptKey(key) + "\r\n\r\n";
}

// The host is returned as a copy in the request's own spelling, since the discovery answers repeat
// it in their addresses.
std::optional<std::string> AllowedHost(const THttpHeaders& headers, uint16_t port) {
  auto found = headers.find("host");
  if (found == headers.end()) found = headers.find("Host");
  if (found == headers.end()) return std::nullopt;
  const std::string_view value = found->second;
  // Searched from the end because an IPv6 host has colons of its own: "[::1]:9229" splits at the
  // colon at 5. A value without a colon is refused.
  const size_t colon = value.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view host = value.substr(0, colon);
  if (value.substr(colon + 1) != std::to_string(port)) return std::nullopt;
  if (!IsLoopbackName(host)) return std::nullopt;
  return std::string(host);
}

// The map tells "Origin" and "origin" apart, so both can be present; one refused value among them
// refuses the request.
bool AllowedOrigin(const THttpHeaders& headers, uint16_t port) {
  for (const auto& [name, value] : headers)
    if (AsciiSameText(name, "Origin") && !AllowedOriginValue(value, port)) return false;
  return true;
}

// The result points into head. For "GET /x HTTP/1.1" the spaces are at 3 and 6, so two characters
// from 4 on are taken: "/x".
std::string_view RequestTarget(std::string_view head) {
  const std::string_view line = head.substr(0, head.find("\r\n"));
  const size_t first = line.find(' ');
  if (first == std::string_view::npos || first == 0) return {};
  const size_t second = line.find(' ', first + 1);
  // Refuses a missing second space, an empty target (two spaces in a row) and an empty version.
  if (second == std::string_view::npos || second == first + 1 || second + 1 == line.size()) return {};
  if (line.find(' ', second + 1) != std::string_view::npos) return {};
  return line.substr(first + 1, second - first - 1);
}

std::string_view HttpReason(int code) {
  switch (code) {
    case 100: return "Continue";
    case 101: return "Switching protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Moved Temporarily";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method not allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Request Entity Too Long";
    case 414: return "Request-URI Too Long. 256 Chars max";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway timeout";
    case 505: return "HTTP version not supported";
    case 511: return "Network Authentication Required";
    default: return "Unknown Response Code";
  }
}

std::string HttpResponse(int code, std::string_view content_type, std::string_view body) {
  // AnswerDevToolsRequest recognizes a served request by this line's beginning, "HTTP/1.0 2"; a
  // change of the version text here must be made there too.
  std::string text = "HTTP/1.0 " + std::to_string(code) + " " + std::string(HttpReason(code)) + "\r\n";
  if (!content_type.empty()) text += "Content-Type: " + std::string(content_type) + "\r\n";
  // Also an empty body has its length: a client of HTTP/1.0 reads a body without one until the
  // connection closes.
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  text += "Cache-Control: no-cache\r\n\r\n";
  text += body;
  return text;
}

std::string DevToolsVersionDocument(const TDevToolsTarget& target) {
  return StringReplaceAll("{\r\n  \"Browser\": \"Velmoran/v$VERSION, V8 $VERSION\",\r\n  \"Protocol-Version\": \"1.1\"\r\n}\r\n",
                    "$VERSION", target.v8_version);
}

std::string DevToolsTargetList(const TDevToolsTarget& target) {
  // Shared by both front end addresses; the placeholders stay in until Fill replaces them in the
  // finished list.
  static constexpr std::string_view kQuery = "?experiments=true&v8only=true&ws=$HOST:$PORT/$TARGET_ID";
  std::string list = "[\n    {\n";
  list += "        \"id\": \"$TARGET_ID\",\n";
  list += "        \"type\": \"node\",\n";
  list += "        \"description\": \"Velmoran runtime\",\n";
  list += "        \"url\": \"file://$MODUL\",\n";
  list += "        \"devtoolsFrontendUrl\": \"devtools://devtools/bundled/js_app.html" + std::string(kQuery) + "\",\n";
  list += "        \"devtoolsFrontendUrlCompat\": \"devtools://devtools/bundled/inspector.html" + std::string(kQuery) +
          "\",\n";
  list += "        \"webSocketDebuggerUrl\": \"ws://$HOST:$PORT/$TARGET_ID\"\n";
  list += "    }\n]";
  return Fill(std::move(list), target);
}

// The tests match beginnings, so their order counts: "GET /json" also matches the longer paths and
// must stay last, or a version request would get the target list.
std::string DevToolsResponse(std::string_view head, const TDevToolsTarget& target) {
  if (Begins(head, "GET /json/version")) return HttpResponse(200, kJson, DevToolsVersionDocument(target));
  if (Begins(head, "GET /json/activate/")) return HttpResponse(200, kText, "Target activated");
  if (Begins(head, "GET /json/close/")) return HttpResponse(200, kText, "Target is closing");
  if (Begins(head, "GET /json/new?") || Begins(head, "GET /json/protocol")) return HttpResponse(501, {}, {});
  if (Begins(head, "GET /json/list") || Begins(head, "GET /json")) return HttpResponse(200, kJson, DevToolsTargetList(target));
  return HttpResponse(404, {}, {});
}

// The Host check comes before everything else, so a refused request learns nothing of the target
// id. The target is taken by value because its host is overwritten for the answer.
TDevToolsAnswer AnswerDevToolsRequest(std::string_view head, TDevToolsTarget target) {
  const THttpHeaders headers = ParseHttpHeaders(head);
  const std::optional<std::string> host = AllowedHost(headers, target.port);
  if (!host) return {HttpResponse(403, {}, {}), false, true};
  if (!IsWebSocketRequest(headers)) {
    target.host = *host;
    std::string response = DevToolsResponse(head, target);
    // What the server does not serve ends its connection, as a refusal does.
    const bool served = Begins(response, "HTTP/1.0 2");
    // served was worked out before the response is moved away. A 200 keeps the connection open for
    // a further request, such as the upgrade; a 404 or 501 closes it.
    return {std::move(response), false, !served};
  }
  if (!AllowedOrigin(headers, target.port)) return {HttpResponse(403, {}, {}), false, true};
  // The whole target must equal the id behind a slash, so a query or a further path part gives
  // 404, unlike the discovery paths, which match by their beginning.
  if (!Begins(head, "GET ") || RequestTarget(head) != "/" + target.id) return {HttpResponse(404, {}, {}), false, true};
  return {WebSocketUpgradeResponse(headers.at("Sec-WebSocket-Key")), true, false};
}

}  // namespace velmoran
