#include "client/script_api/script_interface.h"

#include "client/binding/engine/v8_engine.h"
#include "client/script_api/global/velmoran_modules.h"
#include "client/script_api/registry/declaration_file.h"
#include "client/script_api/registry/script_classes.h"
#include "client/session/session.h"
#include "common/services/environment.h"

namespace velmoran {

void ExportScriptInterface(TSession& session) {
  Tv8Engine* engine = session.JSEngine();
  const bool developer = session.IsDeveloperMode();
  TDeclarationBuffer declarations;
  RegisterScriptClasses(*engine, developer ? &declarations : nullptr);
  engine->ExportClasses();
  if (developer) WriteDeclarationFile(Environment().CacheRootDir(), declarations.Text(), *engine);
}

void InstallScriptInterface() {
  TSession::SetClassExporter(&ExportScriptInterface);
  TSession::SetContextPreparation(&PrepareDataClassModules);
}

}  // namespace velmoran
