// Requests of DevTools clients that the engine's inspector does not know and the debugger
// answers itself: Node.js's own domains, which clients made for Node.js (its "node inspect"
// among them) enable before anything else and wait for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

// The answer to a client's message when the debugger gives it itself ("NodeRuntime.enable"
// and "NodeWorker.enable" get the empty result); none for anything else, which goes to the
// inspector (also text that is no JSON object, or has no numeric id).
std::optional<std::string> LocalDevToolsAnswer(std::string_view message);

}  // namespace velmoran
