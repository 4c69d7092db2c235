// The script interface of a session's engine: every script class with its members, the
// global functions and, in developer mode, the type declaration file "types.d.ts".
//
// Threads: the thread of the session's engine.
#pragma once

namespace velmoran {

class TSession;

// Registers the script interface on the session's engine and installs the classes as
// globals; in developer mode writes the declaration file. TSession::JSExportClasses calls it
// once InstallScriptInterface has made it the session's exporter.
void ExportScriptInterface(TSession& session);

// Makes ExportScriptInterface the class exporter of every session (TSessionScriptHost::SetClassExporter)
// and PrepareDataClassModules the preparation of its contexts (TSessionScriptHost::SetContextPreparation),
// and installs the native classes of application records (InstallApplicationRecordClasses).
void InstallScriptInterface();

}  // namespace velmoran
