/*
 * Builds the script class Velmoran by chaining its static members onto the engine's class of that
 * name. Each session-bound member is a thin lambda that gets from the context the session role its
 * native function needs and passes the script's arguments on. The module functions, the logging
 * and openAI work this way, while rootDir and safeMode ignore the context. Registration also
 * installs the function that keeps module code caches.
 */
#include "client/script_api/global/velmoran_js.h"

#include <atomic>
#include <cstdint>
#include <string>

#include "client/binding/engine/bootstrap_loader.h"
#include "client/marshalling/class_template_of.h"
#include "client/records/contracts/record_session.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/script_api/global/open_ai.h"
#include "client/script_api/global/velmoran_modules.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "common/services/environment.h"

namespace velmoran {

namespace {

// One flag for the process: setting it from one script context changes what the others read. It is
// atomic, so threads can read and write it without a lock.
std::atomic<bool> g_safe_mode{false};

// The text of any script value goes to the session's message sink with up to five
// script stack frames (for warnings and errors).
void Log(Tv8Context* context, int32_t kind, const Variant& text, const Variant& clickHandler) {
  constexpr int32_t kStackDepth = 5;
  ScriptRole<TSessionScriptHost>(context).Error(kind, V2Str(text, std::string()), clickHandler, kStackDepth);
}

// Makes the handler for one message kind. The kind is captured by value because the handler
// outlives this call; logInfo, logWarning and logError pass 0, 1 and 2.
TStaticHandler<void, Variant, Variant> LogOf(int32_t kind) {
  return [kind](Tv8Context* context, const Variant& text, const Variant& clickHandler) {
    Log(context, kind, text, clickHandler);
  };
}

}  // namespace

bool TVelmoranJS::SafeMode() noexcept { return g_safe_mode.load(); }
void TVelmoranJS::SetSafeMode(bool on) noexcept { g_safe_mode.store(on); }

void RegisterVelmoranChain(Tv8Engine& engine) {
  // Completes what LoadModule starts: it marks a data class's module with "__keepCache" and notes
  // the hash of its text, and KeepModuleCache later takes that hash to store the cache under.
  SetModuleCacheKeeper(&KeepModuleCache);
  engine.GetClass<TVelmoranJS>("Velmoran")
      ->New([](Tv8Context*, const std::string& className, void*) -> TVelmoranJS* {
        // The lambda has a return type but no return statement, so RaiseScriptRefusal must leave
        // by an exception.
        RaiseScriptRefusal(Format("Cannot create instance of %s class. Use its static members instead.", {className}));
      })
      .StaticFunction<bool, std::string, std::string, std::string, std::string, RefPtr<Tv8JsObject>>(
          "downloadModule",
          [](Tv8Context* context, const std::string& loaderType, const std::string& scheme,
             const std::string& specifier, const std::string& parent, const RefPtr<Tv8JsObject>& request) {
            // The record goes on as a raw pointer that may be null, while the reference held by
            // the handler's caller keeps the object alive during the call.
            return DownloadModule(ScriptRole<TSessionCachesAndSettings>(context), loaderType, scheme, specifier, parent,
                                  request.get());
          })
      .StaticFunction<bool, std::string, RefPtr<Tv8JsObject>>(
          "loadModule",
          [](Tv8Context* context, const std::string& path, const RefPtr<Tv8JsObject>& result) {
            return LoadModule(ScriptRole<TRecordSession>(context), path, result.get());
          })
      .StaticFunction<bool, std::string, std::string, RefPtr<Tv8JsObject>>(
          "downloadDataClass",
          [](Tv8Context* context, const std::string& specifier, const std::string& parent,
             const RefPtr<Tv8JsObject>& request) {
            return DownloadDataClass(ScriptRole<TSessionScriptHost>(context), specifier, parent, request.get());
          })
      .StaticProperty<std::string>(
          "rootDir", [](Tv8Context*) { return Environment().AppsRootDirNoTrailingDelimiter(); }, nullptr,
          "static readonly rootDir: string")
      .StaticFunction<void, Variant, Variant>("logInfo", LogOf(0),
                                              "static logInfo(text: any, clickHandler?: ()=>any): void")
      .StaticFunction<void, Variant, Variant>("logWarning", LogOf(1),
                                              "static logWarning(text: any, clickHandler?: ()=>any): void")
      .StaticFunction<void, Variant, Variant>("logError", LogOf(2),
                                              "static logError(text: any, clickHandler?: ()=>any): void")
      .StaticFunction<RefPtr<Tv8Promise>, std::string, Variant>(
          "openAI",
          [](Tv8Context* context, const std::string& model, const Variant& messages) {
            // The context is passed beside the session role because OpenAI creates the promise and
            // evaluates its request script in that context.
            return OpenAI(ScriptRole<TSessionLoginState>(context), context, model, messages);
          },
          "static openAI(model: string, messages: any[]): any")
      .StaticProperty<bool>(
          "jsHighPriority", [](Tv8Context* context) { return context->HighPriority(); },
          [](Tv8Context* context, const bool& on) { context->SetHighPriority(on); })
      .StaticProperty<bool>(
          "safeMode", [](Tv8Context*) { return TVelmoranJS::SafeMode(); },
          [](Tv8Context*, const bool& on) { TVelmoranJS::SetSafeMode(on); });
}

}  // namespace velmoran
