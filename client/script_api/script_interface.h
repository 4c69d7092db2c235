// The script interface of a session's engine: every script class with its members, the
// global functions and, in developer mode, the type declaration file "types.d.ts".
//
// Threads: the thread of the session's engine.
#pragma once

#include "client/session/session_services.h"

namespace velmoran {

class TSession;

// Registers the script interface on the session's engine and installs the classes as
// globals; in developer mode writes the declaration file. TSession::JSExportClasses calls it
// when AddScriptInterface has made it the session's exporter.
void ExportScriptInterface(TSession& session);

// Makes ExportScriptInterface the class exporter of the sessions made with the services and
// PrepareDataClassModules the preparation of their contexts.
void AddScriptInterface(TSessionServices& services);

}  // namespace velmoran
