// Velmoran.openAI(model, messages): one request to the chat-completions service of OpenAI,
// answered by a promise of the parsed JSON response.
//
// The access token is the server setting "openAI-auth"; the client's own token is the local
// setting "OpenAIToken" (empty unless configured) and serves only the one prompt it is meant
// for. The token never enters script text or a log: it reaches the request as an argument.
// The service's address ("host" or "host:port") and an optional file of trusted
// certificates are settings too.
//
// Threads: the thread of the context; the request runs in the engine's event loop and the
// promise settles while the session pumps messages.
#pragma once

#include <string>

#include "common/base/interfaced_object.h"
#include "common/base/variant.h"

namespace velmoran {

class Tv8Context;
class Tv8Promise;

// Raises "Cannot call openAI() without OpenAI authorization token. ..." before any request
// when no token applies.
RefPtr<Tv8Promise> OpenAI(Tv8Context* context, const std::string& model, const Variant& messages);

}  // namespace velmoran
