// libFuzzer target: any bytes as a request head to the debugger's server must get one
// answer, never a crash or a hang: a status line and a blank line; a Content-Length that
// counts the body; discovery documents that are JSON; the handshake only for a websocket
// request for the target's own path that names this machine and comes from no Origin or
// a local DevTools front end; a refused request (403 or 404) closed, and nothing refused
// that names this machine and asks for no websocket.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "client/binding/debugger/devtools_http.h"

using namespace velmoran;

namespace {

constexpr uint16_t kPort = 9222;
const char kTargetId[] = "0a1b2c3d-4e5f-4071-8293-a4b5c6d7e8f9";

// The value of the response's Content-Length, or -1 without one.
long long ContentLength(std::string_view head) {
  const std::string_view name = "\r\nContent-Length: ";
  const size_t at = head.find(name);
  if (at == std::string_view::npos) return -1;
  long long value = 0;
  for (size_t i = at + name.size(); i < head.size() && head[i] >= '0' && head[i] <= '9'; ++i)
    value = value * 10 + (head[i] - '0');
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view head(reinterpret_cast<const char*>(data), size);
  const TDevToolsAnswer answer = AnswerDevToolsRequest(head, {kTargetId, "ignored", kPort, "10.2-fuzz", {}});
  const std::string& response = answer.response;
  const size_t end = response.find("\r\n\r\n");
  if (response.rfind("HTTP/1.", 0) != 0 || end == std::string::npos) __builtin_trap();
  const THttpHeaders headers = ParseHttpHeaders(head);
  const bool local = AllowedHost(headers, kPort).has_value();

  if (answer.upgrade) {
    if (answer.close || !local || !IsWebSocketRequest(headers) || !AllowedOrigin(headers, kPort) ||
        RequestTarget(head) != "/" + std::string(kTargetId) ||
        response != WebSocketUpgradeResponse(headers.at("Sec-WebSocket-Key")))
      __builtin_trap();
    return 0;
  }
  const std::string_view body = std::string_view(response).substr(end + 4);
  const long long length = ContentLength(std::string_view(response).substr(0, end + 2));
  // Every answer has its length, an empty body too.
  if (length != static_cast<long long>(body.size())) __builtin_trap();
  if (answer.close) {
    // Refused (403), not found (404) or not served (501, discovery only): the connection ends.
    const bool refused = response.rfind("HTTP/1.0 403 ", 0) == 0;
    const bool notFound = response.rfind("HTTP/1.0 404 ", 0) == 0;
    const bool notServed = response.rfind("HTTP/1.0 501 ", 0) == 0;
    if (!refused && !notFound && !notServed) __builtin_trap();
    if (local && !IsWebSocketRequest(headers) && refused) __builtin_trap();
    if (notServed && (!local || IsWebSocketRequest(headers))) __builtin_trap();
    return 0;
  }
  if (response.rfind("HTTP/1.0 2", 0) != 0) __builtin_trap();
  if (!local || IsWebSocketRequest(headers)) __builtin_trap();
  if (response.find("Content-Type: application/json") != std::string::npos) {
    rapidjson::Document document;
    document.Parse(body.data(), body.size());
    if (document.HasParseError()) __builtin_trap();
  }
  return 0;
}
