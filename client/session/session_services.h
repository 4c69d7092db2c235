// TSessionServices: what a session takes from the program that makes it rather than from
// the server: the languages of the command line, the registration of the script interface
// on its engine and the preparation of its contexts (both defined by the script layer above
// the session), what its records take (TRecordSessionOptions: the document layer's
// operations among them), what its debugger is made with and the program's environment. The program builds them once
// (programs/velmoran_command/session_creator.h); a test builds the ones it needs. A clone
// keeps its origin's.
#pragma once

#include <string>

#include "client/binding/engine/debugger_options.h"
#include "client/records/contracts/record_session.h"
#include "common/services/environment.h"

namespace velmoran {

class TSession;
class TSessionCachesAndSettings;

// The registration of the script interface on a session's engine (JSExportClasses).
using TClassExporter = void (*)(TSession& session);
// Work for a new context that needs no engine (the modules of the data classes): called
// with true on a thread of its own while the engine makes the context (the engine's own
// start-up) and waited for before anything else of the context is done; called with false
// on the context's thread when the start-up scripts have ended, to let go of what they did
// not take. It must neither raise nor touch what the making of a context touches.
using TContextPreparation = void (*)(TSessionCachesAndSettings& session, bool ahead);

struct TSessionServices {
  // The value of the command line's -langs: the languages, comma-separated in the order
  // tried, whose translations a user without a language of his own reads; empty: none.
  std::string languages;
  // Nil: a session cannot export its classes (JSExportClasses raises its assertion).
  TClassExporter classExporter = nullptr;
  // Nil: nothing runs ahead of a new context.
  TContextPreparation contextPreparation = nullptr;
  TRecordSessionOptions records;
  TDebuggerOptions debugger;
  // The program's folders and the computer's identifier; null: the process's (Environment(),
  // made on first use). Not owned: it outlives the session.
  TOrvEnvironment* environment = nullptr;

  TOrvEnvironment& Env() const { return environment ? *environment : Environment(); }
};

}  // namespace velmoran
