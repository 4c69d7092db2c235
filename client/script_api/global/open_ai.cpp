/*
 * Sends a chat request through an https function run in the script engine and hands the script a
 * promise for the answer. OpenAI first gathers the token, the endpoint and the certificates, and a
 * failure there raises to the caller with no promise made. After that it evaluates the request
 * script and calls the resulting function with the gathered values, turning failures into a
 * rejection. The success and error callbacks share one request object, which lets just the first
 * of them settle the promise.
 */
#include "client/script_api/global/open_ai.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "client/binding/engine/script_error.h"
#include "client/marshalling/reporting_once.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/session/roles/login_state.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "common/contracts/session_contract.h"
#include "common/model/data_interface.h"
#include "common/services/environment.h"
#include "common/services/setting_defaults.h"
#include "common/services/text_file_reader.h"
#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

// Evaluating the text gives a function; nothing is sent until that function is called. Decoding as
// a UTF-8 stream keeps a character whole when it is split between two chunks. A body that parses
// as JSON resolves the promise whatever the HTTP status, so a JSON error answer arrives as a
// value. An empty `ca` leaves the option unset.
const char* const kOpenAIRequestScript = R"JS((async (model, messages, token, host, port, ca) => {
  const https = await import('node:https');
  const body = JSON.stringify({
    model: model,
    messages: messages,
    temperature: 0,
    max_tokens: 2048,
    top_p: 1,
    frequency_penalty: 0,
    presence_penalty: 0,
  });
  const options = {
    host: host,
    port: port,
    path: '/v1/chat/completions',
    method: 'POST',
    headers: {
      'Charset': 'utf-8',
      'Content-Type': 'application/json',
      'Accept': ['*/*'],
      'Authorization': 'Bearer ' + token,
    },
  };
  if (ca) options.ca = ca;
  return await new Promise((resolve, reject) => {
    const request = https.request(options, (response) => {
      let text = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { text += chunk; });
      response.on('end', () => {
        try {
          resolve(JSON.parse(text));
        } catch (e) {
          reject(e);
        }
      });
      response.on('error', reject);
    });
    request.on('error', reject);
    request.end(body);
  });
}))JS";

namespace {

constexpr std::string_view kServerTokenName = "openAI-auth";
// The one prompt that the client's own token serves.
constexpr std::string_view kTablesModel = "gpt-4o-mini";
constexpr std::string_view kTablesPrompt =
    "Describe needed database tables for requested document type and all additional document types needed.";
constexpr const char* kNoToken =
    "Cannot call openAI() without OpenAI authorization token.\r\n"
    "Use System Management->Environment Variables app to specify `openAI-auth` value.";
constexpr uint16_t kDefaultPort = 443;

// The stored text of the server setting "openAI-auth" (names compared without regard to
// case); empty when the server has none.
std::string ServerToken(TSessionLoginState& session) {
  RefPtr<IData> settings = session.op()->SettingsRead();
  // Column 0 holds the name and column 1 the value, so a result with fewer than two columns has
  // nothing to read.
  if (!settings || settings->GetFieldsCount() < 2) return {};
  for (int32_t row = 0; row < settings->GetRecordsCount(); ++row)
    if (AsciiSameText(V2Str(settings->GetValue(row, 0)), kServerTokenName)) return V2Str(settings->GetValue(row, 1));
  return {};
}

// Whether the request is the one the client's own token serves: the model "gpt-4o-mini" and
// more than one message, the first of which has a content text holding the prompt.
bool IsTablesPrompt(const std::string& model, const Variant& messages) {
  if (model != kTablesModel || !messages.IsArray() || messages.ArrayCount() < 2) return false;
  auto* first = TTypeHelper::VariantAsObject<Tv8JsObject>(messages.Element(0));
  if (!first) return false;
  const Variant content = Tv8ObjectHelper::Get<Variant>(first, "content");
  return content.IsString() && content.AsString().find(kTablesPrompt) != std::string::npos;
}

std::string AccessToken(TSessionLoginState& session, const std::string& model, const Variant& messages) {
  const std::string own = ReadBuiltInSetting(kOpenAITokenSetting);
  std::string token = ServerToken(session);
  // A server token equal to the client's own counts as none, so a copy stored on the server does
  // not open the own token to other prompts. If both hold the same text, a request for another
  // model raises, while the tables prompt gets the token back on the next line.
  if (token == own) token.clear();
  if (token.empty() && IsTablesPrompt(model, messages)) token = own;
  if (token.empty()) throw Exception(kNoToken);
  return token;
}

struct TEndpoint {
  std::string host;
  uint16_t port = kDefaultPort;
};

// The setting's "host" or "host:port".
TEndpoint Endpoint() {
  const std::string text = ReadBuiltInSetting(kOpenAIHostSetting);
  const auto bad = [&text] {
    return Exception(Format("The setting %s must be \"host\" or \"host:port\", not \"%s\".",
                            {Variant(std::string(kOpenAIHostSetting.Name)), Variant(text)}));
  };
  TEndpoint endpoint;
  // The first colon splits the text: "host:8443" gives "host" and 8443, "host" alone keeps port
  // 443, and ":8443" raises because its host is empty.
  const size_t colon = text.find(':');
  endpoint.host = text.substr(0, colon);
  if (endpoint.host.empty()) throw bad();
  if (colon == std::string::npos) return endpoint;
  const std::string port = text.substr(colon + 1);
  // At most five digits reach stoul, so the number is 99999 at the largest and the conversion
  // cannot overflow. The range check after it then refuses 0 and 65536 to 99999, which keeps the
  // cast to 16 bits exact.
  if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) throw bad();
  const unsigned long number = std::stoul(port);
  if (number == 0 || number > 65535) throw bad();
  endpoint.port = static_cast<uint16_t>(number);
  return endpoint;
}

// The PEM text of the certificates to trust; empty for the engine's own list.
std::string TrustedCertificates() {
  const std::string file = ReadBuiltInSetting(kOpenAICAFileSetting);
  return file.empty() ? std::string() : ReadTextFile(file);
}

// The pending promise: settled once, then let go.
class TOpenAIRequest : public TInterfacedObject {
public:
  explicit TOpenAIRequest(RefPtr<Tv8PromiseResolver> resolver) : fResolver(std::move(resolver)) {}

  void Resolve(const Variant& value) {
    RefPtr<Tv8PromiseResolver> resolver = Take();
    if (!resolver) return;
    try {
      ResolvePromise<Variant>(resolver.get(), value);
    } catch (const std::exception& e) {
      // The member is already empty here, so the rejection has to go through the local resolver;
      // calling this class's own Reject would do nothing.
      resolver->Reject(e.what());
    }
  }
  void Reject(const std::string& message) {
    if (RefPtr<Tv8PromiseResolver> resolver = Take()) resolver->Reject(message);
  }

private:
  // Moves the resolver out and leaves null behind, so whichever of Resolve and Reject comes second
  // finds nothing to settle.
  RefPtr<Tv8PromiseResolver> Take() { return std::exchange(fResolver, nullptr); }

  RefPtr<Tv8PromiseResolver> fResolver;
};

std::string ScriptName() { return Environment().AppsRootDir() + "__openAI.js"; }

}  // namespace

RefPtr<Tv8Promise> OpenAI(TSessionLoginState& session, Tv8Context* context, const std::string& model,
                          const Variant& messages) {
  const std::string token = AccessToken(session, model, messages);
  const TEndpoint endpoint = Endpoint();
  const std::string ca = TrustedCertificates();

  RefPtr<Tv8PromiseResolver> resolver = Tv8PromiseResolver::New(context);
  // The promise is fetched before the resolver is moved into the request object, since the local
  // pointer must not be used after that.
  RefPtr<Tv8Promise> promise = resolver->GetPromise();
  RefPtr<TOpenAIRequest> request(New<TOpenAIRequest>(std::move(resolver)));
  // The failure settles the promise: the script hears of it there, not in the message sink.
  TErrorCallback onError = [request](TErrorData* error) {
    if (!error) return request->Reject("The request of openAI failed.");
    VELMORAN_V8_RECORD_SET(error, _handled, uint8_t{1});
    Tv8ErrorData record;
    record.Takeover(error);
    request->Reject(record.Message());
  };
  // The promise exists from here on, so an exception is turned into its rejection instead of being
  // raised to the caller.
  try {
    RefPtr<Tv8Function> send = Eval<RefPtr<Tv8Function>>(context, ScriptName(), kOpenAIRequestScript);
    if (!send) throw Exception("The request script of openAI did not give a function.");
    CallReportingOnce(
        [&](TErrorCallback reportError) {
          // The arguments follow the parameter order of the request script: model, messages,
          // token, host, port, ca. Changing one side means changing the other. The callback holds
          // its own reference to the request object, which keeps it alive after this function has
          // returned.
          send->CallAsFunction<Variant, std::string, Variant, std::string, std::string, int32_t, std::string>(
              nullptr, model, messages, token, endpoint.host, endpoint.port, ca,
              [request](const Variant& value) { request->Resolve(value); }, std::move(reportError));
        },
        onError);
  } catch (const std::exception& e) {
    // Does nothing if a callback has already settled the promise.
    request->Reject(e.what());
  }
  return promise;
}

}  // namespace velmoran
