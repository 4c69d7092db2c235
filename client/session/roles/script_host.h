// TSessionScriptHost: the session as the host of its script engine and context. What script
// classes and application objects ask of the session to run scripts: the engine and the
// context, evaluating in the context, new native script objects and events over it, the
// session's extensions (objects of later layers it keeps), and the error channel. It stands on
// the record gateway (TRecordSession), so a holder of the host also reaches the records'
// requests. TSession implements it; a caller that holds a TSession reaches it through
// ScriptHostOf, a caller in a script call through the context's session.
//
// Threads: the engine's thread (Error reads the running script's stack frames), except the
// flags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "client/binding/handles/script_callbacks.h"
#include "client/session/roles/session_roles.h"
#include "client/session/session_extension.h"
#include "common/base/smart_pointer.h"
#include "common/base/v8_object.h"

namespace velmoran {

class IDataClass;
class TSession;
class Tv8Engine;
class Tv8JsObject;
class Tv8PromiseResolver;

class TSessionScriptHost : public virtual TSessionBase, public virtual TSessionRoles {
public:
  // The script engine: the session's own, or its origin's for a clone; null before
  // JSEngineCreate and after JSEngineDestroy.
  Tv8Engine* JSEngine() const noexcept { return fJavaScriptEngine; }
  bool JSContextCreated() const noexcept { return _js_context != nullptr; }
  Tv8Context* JSContext() const noexcept { return _js_context; }
  bool IsClone() const noexcept { return fIsClone; }
  bool IsIDEMode() const noexcept { return fIsIDEMode; }
  void SetIDEMode(bool value) noexcept { fIsIDEMode = value; }
  bool IsCommandMode() const noexcept { return fIsCommandMode; }
  void SetCommandMode(bool value) noexcept { fIsCommandMode = value; }

  // Reports a text to the error callback: kind 0 information, 1 warning, 2 error; for kinds
  // other than 0 with up to callStackDepth frames of the running script.
  virtual void Error(int32_t kind, const std::string& text, const Variant& handler = Variant(),
                     int32_t callStackDepth = 0) = 0;
  // Drops the script class templates cached for the data class (a temporary class leaving
  // the context). On the engine's thread.
  virtual void JSForgetDataClass(IDataClass* dataClass) = 0;
  // Waits for a debugger client as the debugger was started to (session_engine.cpp).
  virtual bool JSDebuggerWaitForDebuggerClient() = 0;

  // Evaluates the script in the session's context and answers its value as T. With a success
  // callback it completes through the callbacks (the value, or the script's error, goes to
  // them; it answers the empty T at once); with only an error callback the callback sees the
  // error before it is raised; without either an error raises (client/marshalling/evaluator.h).
  template <class T>
  T JSEval(const std::string& scriptName, const std::string& source, TSuccessCallback<T> onSuccess = nullptr,
           TErrorCallback onError = nullptr);
  // A new native script object of class T in the session's context.
  template <class T, class... A>
  RefPtr<T> NewV8Object(A&&... args) {
    VELMORAN_ASSERT(_js_context != nullptr, "Cannot create V8Object without JSContext!");
    return RefPtr<T>(New<T>(static_cast<TSessionBase*>(this), std::forward<A>(args)...));
  }
  // A new empty script object of the session's context.
  inline RefPtr<Tv8JsObject> NewV8jsObject();
  // A new promise resolver of the session's context.
  inline RefPtr<Tv8PromiseResolver> NewV8PromiseResolver();
  // A new script event object of class T (Tv8JsObject or derived) over a new empty script
  // object of the session's context; the second form holds it in an owning smart pointer.
  template <class T>
  RefPtr<T> NewV8Event();
  template <class T>
  TSmartPointer<T> NewV8EventPtr();

  // Objects of later layers the session keeps (the application cache, ...): the one T of
  // this session, made on first use. Each is told ContextDestroyed when the context is torn
  // down, and all are destroyed (last made first) before the script engine goes, at logout
  // and destruction. On the thread that owns the script engine only.
  template <class T>
  T& Extension() {
    static_assert(std::is_base_of_v<TSessionExtension, T>, "a session extension derives from TSessionExtension");
    const std::type_index key(typeid(T));
    for (auto& [type, extension] : fExtensions)
      if (type == key) return static_cast<T&>(*extension);
    auto made = std::make_unique<T>();
    T& result = *made;
    fExtensions.emplace_back(key, std::move(made));
    return result;
  }
  // The extension of type T when it was made already; nil otherwise (makes nothing, so it
  // may be asked while the extensions are being walked).
  template <class T>
  T* FindExtension() const noexcept {
    const std::type_index key(typeid(T));
    for (const auto& [type, extension] : fExtensions)
      if (type == key) return static_cast<T*>(extension.get());
    return nullptr;
  }

protected:
  TSessionScriptHost() = default;

  Tv8Engine* fJavaScriptEngine = nullptr;  // the owned engine, or the origin's for a clone
  bool fIsClone = false;
  bool fIsIDEMode = false;
  bool fIsCommandMode = false;
  std::vector<std::pair<std::type_index, std::unique_ptr<TSessionExtension>>> fExtensions;  // in order made
};

// The session as the host of its scripts.
TSessionScriptHost& ScriptHostOf(TSession& session) noexcept;

}  // namespace velmoran
