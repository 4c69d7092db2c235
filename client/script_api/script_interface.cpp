/*
 * Builds the script side of a session's engine in a fixed order: register the classes, export
 * them, then write the declaration file, which needs both the filled buffer and the engine's
 * registered classes.
 */
#include "client/script_api/script_interface.h"

#include "client/binding/engine/v8_engine.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/global/velmoran_modules.h"
#include "client/script_api/registry/declaration_file.h"
#include "client/script_api/registry/script_classes.h"
#include "client/session/roles/script_host.h"
#include "common/services/environment.h"

namespace velmoran {

void ExportScriptInterface(TSession& session) {
  TSessionScriptHost& host = ScriptHostOf(session);
  Tv8Engine* engine = host.JSEngine();
  const bool developer = host.RecordGateway().IsDeveloperMode();
  TDeclarationBuffer declarations;
  // The null pointer switches collecting off; outside developer mode the buffer stays empty and is
  // dropped.
  RegisterScriptClasses(*engine, developer ? &declarations : nullptr);
  engine->ExportClasses();
  if (developer) WriteDeclarationFile(Environment().CacheRootDir(), declarations.Text(), *engine);
}

void AddScriptInterface(TSessionServices& services) {
  services.classExporter = &ExportScriptInterface;
  services.contextPreparation = &PrepareDataClassModules;
}

}  // namespace velmoran
