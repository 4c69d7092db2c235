// Tv8Engine: the script engine of one thread. It holds the thread's isolate, the global
// object template from which its contexts are made, the callback that tells which script
// class shows a native object, and the session stack that scripts see as their current
// session. The first engine of the process initialises the v8 library.
//
// The isolate registry maps thread ids to isolates, so that no thread ever gets a second
// one: a second engine on a thread raises "v8 supports multiple contexts per thread, but
// node.js does not!!!".
//
// The engine also keeps the registry of script classes (TClassTemplate) and of global
// script functions (TFunctionTemplate): AddClass and Function register them (both typed,
// defined with the value records in client/marshalling/class_template_of.h and
// global_function_template.h), ExportClasses installs the classes on the global object
// template before the first context. Once a context exists the global object template is
// instantiated and can no longer change: ExportClasses and global functions are refused then.
//
// Threads: an engine is used and destroyed on the thread that created it. Engines of
// different threads may be made and destroyed at the same time: one mutex guards the
// registry, the library set-up and the context-id counter.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "client/binding/engine/script_callbacks.h"
#include "client/binding/engine/script_member_access.h"
#include "client/binding/templates/member_handlers.h"
#include "common/base/session_hold.h"
#include "common/base/v8_object.h"
#include "engine_bridge/v8_api.h"

namespace velmoran {

class Tv8Context;
class TClassTemplate;
class TFunctionTemplate;
template <class T>
class TClassTemplateOf;

// Which class template shows a native object; null: the engine decides.
using TResolveJavaClassCallback = std::function<TClassTemplate*(Tv8Context*, Tv8Object*)>;
// Told of a class that a script derived from a native class: (context, script name, template).
using TRegisterJavaClassCallback = std::function<void(Tv8Context*, const std::string&, TClassTemplate*)>;

class Tv8Engine {
public:
  // The session (may be null) becomes the only entry of the session stack.
  explicit Tv8Engine(TResolveJavaClassCallback resolve = nullptr, TSessionBase* session = nullptr);
  Tv8Engine(TResolveJavaClassCallback resolve, TRegisterJavaClassCallback on_register, TSessionBase* session);
  ~Tv8Engine();
  Tv8Engine(const Tv8Engine&) = delete;
  Tv8Engine& operator=(const Tv8Engine&) = delete;

  void Enter();
  void Leave();
  // The engine's version text as the library reports it.
  static std::string Version();

  v8bridge::V8Isolate Isolate() const noexcept { return _isolate; }
  v8bridge::V8ObjectTemplate GlobalTemplate() const noexcept { return _global_template; }
  std::thread::id Thread() const noexcept { return _thread; }
  const TResolveJavaClassCallback& ResolveCallback() const noexcept { return _resolve; }
  const TRegisterJavaClassCallback& RegisterCallback() const noexcept { return _register; }

  // Class registry. AddClass<T> makes the typed template of T under the script name (the
  // native name when empty); defined in client/marshalling/class_template_of.h.
  template <class T>
  TClassTemplateOf<T>& AddClass(const std::string& name = std::string());
  // The untyped step of AddClass: lists the template, indexes it by name and by native class.
  void RegisterClass(TClassTemplate* tmpl, std::type_index native);
  // The template registered under the script name, or nil.
  TClassTemplate* GetClass(const std::string& name) const;
  template <class T>
  TClassTemplateOf<T>* GetClass(const std::string& name) const;
  // The first template registered for the native class, or nil.
  TClassTemplate* GetClass(const std::type_info& native) const;
  // The template of the object's own class or of its nearest registered base class, or nil.
  TClassTemplate* GetClassOf(TObject* obj) const;
  // Removes every template of that script name from the list, and from the indexes.
  void RemoveClass(const std::string& name);
  // The same for several names at once, in one pass over the list whatever their number.
  void RemoveClasses(const std::vector<std::string>& names);
  const std::vector<RefPtr<TClassTemplate>>& Classes() const noexcept { return _classes; }
  // Classes derived in script keep their script constructor, which lives in the context that
  // defined them: they forget it when that context goes.
  void ForgetScriptConstructors(Tv8Context* context) noexcept;
  // Installs every registered class on the global object template; refused once a context
  // exists.
  void ExportClasses();

  // Global functions. Function<R, A...> is defined in
  // client/marshalling/global_function_template.h.
  template <class R, class... A>
  Tv8Engine& Function(const std::string& name, TGlobalHandler<R, A...> handler,
                      const std::string& desc);
  // Appends a global function template (owned from here); answers it.
  TFunctionTemplate* AddFunction(std::unique_ptr<TFunctionTemplate> function);
  TFunctionTemplate* GetFunction(const std::string& name) const;
  // Sets the declaration of a global function, or appends a declaration-only entry.
  Tv8Engine& FunctionDescription(const std::string& name, const std::string& desc);
  const std::vector<std::unique_ptr<TFunctionTemplate>>& Functions() const noexcept { return _functions; }

  // How many contexts were made from this engine (templates made earlier are instantiated).
  int32_t ContextsMade() const noexcept { return _contexts_made; }
  void NoteContextMade() noexcept { ++_contexts_made; }
  // Raises "Cannot <what> after Context is created." once a context was made.
  void RequireNoContext(const std::string& what) const;

  // A new context of this engine, owned by the caller, destroyed before the engine; it reaches
  // its objects' script members through `members` (Tv8Context's constructor).
  std::unique_ptr<Tv8Context> NewContext(bool developer_mode, TErrorCallback error_callback,
                                         TScriptMemberAccess members);

  // The session stack: the first entry is the current session (null when empty). Each entry
  // holds its session open (TSessionHold, common/base/session_hold.h), so that a second
  // session of a script lives while it stands on the stack, whatever becomes of the script
  // object that made it. The stack has no lock: it belongs to the engine's thread, which alone
  // pushes, pops and reads it (work on another thread takes its session there first, as a
  // hold: HeldSession); a push or pop from another thread raises EAssertionFailed.
  TSessionBase* Session() const noexcept;
  // The current session, held open; an empty hold when the stack is empty.
  TSessionHold HeldSession() const;
  void SessionStackPush(TSessionBase* session);
  // Removes the first occurrence of the session, wherever it stands.
  void SessionStackPop(TSessionBase* session);

  // True once the library was set up in this process.
  static bool LibraryInitialised();
  // Sets the library up for the process and makes the calling thread's isolate ahead of the
  // thread's first engine, which takes it over: the slow part of making an engine, for a
  // program that has other work (a login on another thread) to do meanwhile. The library is
  // set up with the program's arguments (without the program path) when this call sets it
  // up; an engine that sets it up gives it none. Never raises: a failed set-up is left to
  // that engine to report, without a second try.
  static void PrepareThread(const std::vector<std::string>& programArguments = {}) noexcept;
  // Frees the isolate that PrepareThread made on the calling thread when no engine took it
  // (the program ends without an engine).
  static void ReleasePreparedThread() noexcept;
  // Whether the calling thread holds an isolate that PrepareThread made and no engine took.
  static bool ThreadPrepared();
  // The id the next context receives (ids count from 1), and taking it.
  static int32_t PeekNextContextId();
  static int32_t TakeNextContextId();
  // The number of engines sharing the calling thread's isolate (0 when it has none).
  static int32_t IsolateRefCount();

private:
  void InstallHostFunctions();

  v8bridge::V8Isolate _isolate = nullptr;
  v8bridge::V8ObjectTemplate _global_template = nullptr;
  std::thread::id _thread;
  TResolveJavaClassCallback _resolve;
  TRegisterJavaClassCallback _register;
  std::vector<RefPtr<TClassTemplate>> _classes;
  std::map<std::string, TClassTemplate*> _classes_cache_n;  // not owning: _classes holds them
  // Native class -> its first template, in registration order.
  std::vector<std::pair<std::type_index, TClassTemplate*>> _classes_cache_c;
  std::vector<std::unique_ptr<TFunctionTemplate>> _functions;
  int32_t _contexts_made = 0;
  std::vector<TSessionHold> _session_stack;  // the engine's thread only
  // The native functions that the bootstrap loader calls, and their template cells.
  std::vector<std::unique_ptr<v8bridge::TFunctionData>> _host_functions;
  std::vector<v8bridge::V8FunctionTemplate> _host_templates;
};

}  // namespace velmoran
