// Velmoran.openAI(model, messages): one request to the chat-completions service of OpenAI,
// answered by a promise of the parsed JSON response.
//
// The access token is the server setting "openAI-auth"; the client's own token is the local
// setting "OpenAIToken" (empty unless configured) and serves only the one prompt it is meant
// for. The token never enters script text or a log: it reaches the request as an argument.
// The service's address ("host" or "host:port") and an optional file of trusted
// certificates are settings too (common/services/setting_defaults.h).
//
// Threads: the thread of the context; the request runs in the engine's event loop and the
// promise settles while the session pumps messages.
#pragma once

#include <string>

#include "common/base/interfaced_object.h"
#include "common/base/variant.h"

namespace velmoran {

class TSessionLoginState;
class Tv8Context;
class Tv8Promise;

// Raises "Cannot call openAI() without OpenAI authorization token. ..." before any request
// when no token applies, and a clear error for an unusable address or certificate file. The
// promise rejects with the message of a failed request or of an answer that is not JSON.
RefPtr<Tv8Promise> OpenAI(TSessionLoginState& session, Tv8Context* context, const std::string& model,
                          const Variant& messages);

// The script function that sends the request: a fixed text whose function takes the model,
// the messages, the token, the host, the port and the trusted certificates (PEM text, empty
// for the engine's own list) as arguments.
extern const char* const kOpenAIRequestScript;

}  // namespace velmoran
