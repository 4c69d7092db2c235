// Tv8Context: one script context of an engine, with the bootstrap loader run in it. It
// runs scripts for native callers (ThreadSafe hands work from other threads to the
// context's thread), makes native objects and script values bound to it, pumps the
// context's messages, reports script errors to its owner
// through the error callback and raises script exceptions.
//
// It is the link of its native objects to the engine (common/base/script_context_link.h):
// once made it enters itself among the live contexts under its address and id, and leaves
// on destruction; Tv8Object switches its script instance and reaches its members through
// it, the members with the access handed to the constructor.
//
// Threads: everything runs on the thread that created the context, except ThreadSafe,
// which may be called from any thread and waits until the main thread ran the work.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "client/binding/debugger/debugger_options.h"
#include "client/binding/handles/context_bound.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/script_member_access.h"
#include "client/binding/engine/v8_engine.h"
#include "common/base/interfaced_object.h"
#include "common/base/script_context_link.h"
#include "engine_bridge/v8_api.h"
#include "platform/exception.h"

namespace velmoran {

class Tv8Debugger;
class Tv8JsObject;
class Tv8PromiseResolver;

class Tv8Context : private IScriptContextLink {
public:
  // The engine call that makes a script value of the context strong (weak 0) or weak again.
  using TMakeWeakCall = void (*)(v8bridge::V8Isolate, void*, v8bridge::V8Object, uint8_t weak);

  // Creates the engine context with the next context id and runs the bootstrap loader for
  // the applications root (by default the environment's); a failing loader raises.
  // `makeWeak` switches the context's script values (by default the engine's own call);
  // `members` reads and writes members of its objects' script instances (by default none:
  // such access raises).
  Tv8Context(Tv8Engine* engine, bool developer_mode, TErrorCallback error_callback, TScriptMemberAccess members = {});
  Tv8Context(Tv8Engine* engine, bool developer_mode, TErrorCallback error_callback, std::string root_dir,
             TMakeWeakCall makeWeak = &v8bridge::v8_object_make_weak, TScriptMemberAccess members = {});
  ~Tv8Context() override;
  Tv8Context(const Tv8Context&) = delete;
  Tv8Context& operator=(const Tv8Context&) = delete;

  Tv8Engine* Engine() const noexcept { return _engine; }
  v8bridge::V8Isolate Isolate() const noexcept { return _engine->Isolate(); }
  v8bridge::V8Context Handle() const noexcept { return _context; }
  int32_t Id() const noexcept { return _id; }
  bool DeveloperMode() const noexcept { return _developer_mode; }
  const std::string& RootDir() const noexcept { return _root_dir; }
  TMakeWeakCall MakeWeakCall() const noexcept { return fMakeWeak; }
  std::thread::id Thread() const noexcept { return _thread; }
  // Whether the calling thread is the context's.
  bool OnContextThread() const noexcept { return std::this_thread::get_id() == _thread; }

  // Runs a script without a result; an error raises Tv8Exception with the script's message.
  void Run(const std::string& script_name, const std::string& source);
  // Compiles without running; false (and a report) for a syntax error.
  bool Compile(const std::string& script_name, const std::string& source);
  // Runs the work on the context's thread: directly there, else through the main thread's
  // queue, waiting until it ran; its exception reaches the caller. Work for a context that
  // is not on the main thread cannot be handed over and raises; work whose context ends
  // while it waits in the queue does not run, and the caller gets an Exception saying so.
  void ThreadSafe(const std::function<void()>& work);

  // Pumps the context's messages once: 1000 passes when asked for high priority or while
  // the high-priority counter is above 0, else 10. Answers whether the engine had work (tasks
  // ran, or its event loop has timers, sockets or files pending).
  bool ProcessMessages(bool high_priority);
  int32_t PumpPasses(bool high_priority) const noexcept;
  // Between pumps: blocks until the engine has something to run (its next timer or I/O, a
  // task or debugger message handed over from another thread), `wakeFd` (-1: none) is
  // readable or `timeoutMs` passed (-1: no limit). Answers false at the time-out.
  bool WaitForEvents(int wakeFd, int32_t timeoutMs);
  // The script switch jsHighPriority: true raises the counter, false lowers it.
  void SetHighPriority(bool on) noexcept;
  bool HighPriority() const noexcept { return _high_priority > 0; }

  void Enter();
  void Leave();

  // The class template to show the object with: the engine's resolve callback's answer, else
  // the template of its class or nearest registered base class, else the default.
  TClassTemplate* GetClassTemplate(Tv8Object* obj, TClassTemplate* default_template) const;
  // The engine's template of that script name (typed form: client/marshalling/class_template_of.h).
  template <class T>
  TClassTemplateOf<T>* GetClass(const std::string& name) const;
  void RemoveClass(const std::string& name) { _engine->RemoveClass(name); }
  // A new native T (Tv8JsObject or a class derived from it, such as the event objects of
  // the views) over a new empty script object of the context, type code 302.
  template <class T>
  RefPtr<T> NewEvent();
  // A new native script object T, made with its parameterless constructor and bound to this
  // context; it gets its script instance when it is first handed to a script or reached
  // through Tv8ObjectHelper.
  template <class T>
  RefPtr<T> New();
  // A new empty script object (302); a new promise resolver (306).
  RefPtr<Tv8JsObject> NewObject();
  RefPtr<Tv8PromiseResolver> NewPromiseResolver();
  // Evaluates the source and answers its value as T; a success callback makes it complete
  // through the callbacks. ThreadSafeEval does so from any thread. Both convert through the
  // value records: defined in client/marshalling/script_eval.h.
  template <class T>
  T Eval(const std::string& scriptName, const std::string& source, TSuccessCallback<T> onSuccess = nullptr,
         TErrorCallback onError = nullptr);
  template <class T>
  T ThreadSafeEval(const std::string& scriptName, const std::string& source);
  // Up to maxCount frames of the running script's stack (none outside a script).
  Tv8StackFrames GetStackFrames(int32_t maxCount) const;
  // The late-bound get and call of the object's script instance, with Variant values (made
  // first when missing). They convert through the value records: defined in
  // client/marshalling/late_bound_invoke.cpp.
  static Variant InvokeGet(Tv8Object* obj, const std::string& name);
  static Variant InvokeCall(Tv8Object* obj, const std::string& name, const std::vector<Variant>& args);
  // The context's debugger, made on first use with the options and started with the wait
  // time-out (see Tv8Debugger::Start); DebuggerStop frees it.
  Tv8Debugger* DebuggerStart(int32_t wait_timeout_ms, const TDebuggerOptions& options = {});
  void DebuggerStop();
  bool IsDebugging() const noexcept { return _debugger != nullptr; }

  TSessionBase* Session() const noexcept { return _engine->Session(); }
  TSessionHold HeldSession() const { return _engine->HeldSession(); }
  void SessionStackPush(TSessionBase* session) { _engine->SessionStackPush(session); }
  void SessionStackPop(TSessionBase* session) { _engine->SessionStackPop(session); }

  std::string CurrentScriptURL();
  std::string CurrentScriptPath();
  // The number of live wrapped native objects of the process.
  static int32_t ObjectCount();

  // Hands a script error record to the error callback, when there is one.
  void Error(TErrorData* data);
  // Reports a native error text as kind 2 with up to 5 frames of the running script.
  void Error(int32_t type, const std::string& text);
  // Throws a script error of that type into the running script; with report also Error.
  void ThrowException(int32_t type, const std::string& text, bool report);

  // A token that lives exactly as long as the context: work handed back later checks it.
  std::weak_ptr<Tv8Context*> AliveToken() const { return _alive; }
  // Whether the context of that id is made and not yet destroyed and sits at that address.
  // Native objects keep a plain pointer to their context and may outlive it (a handler held
  // by an object that native code still holds when the context goes); they reach it only
  // with the id they noted with the pointer (Tv8Object::js_context_id), so that a later
  // context made at the freed address is not taken for theirs
  // (common/base/live_script_contexts.h). Any thread.
  static bool IsLive(const Tv8Context* context, int32_t id) noexcept;
  // The id of the live context at that address; 0 when none. Any thread.
  static int32_t LiveId(const Tv8Context* context) noexcept;

  // The native holders of this context's script values and pending calls; the context
  // releases them before it goes (client/binding/context_bound.h).
  TContextBoundList& BoundHolders() noexcept { return _bound_holders; }

  // The plain function registered with the library as the context's error callback.
  static void ErrorCallback(TErrorData* data, void* self);

private:
  // IScriptContextLink: the engine's session, the switch through makeWeak, the seal, the
  // members through the access given.
  TSessionBase* CurrentSession() const noexcept override { return Session(); }
  void SwitchInstance(Tv8Object* obj, bool strong) noexcept override;
  void SealInstance(Tv8Object* obj) noexcept override;
  Variant GetMember(Tv8Object* obj, const std::string& name) override;
  void SetMember(Tv8Object* obj, const std::string& name, const Variant& value) override;
  bool FunctionMember(Tv8Object* obj, const std::string& name) override;

  Tv8Engine* _engine;  // not owned
  v8bridge::V8Context _context = nullptr;
  TErrorCallback _error_callback;
  std::thread::id _thread;
  bool _on_main_thread;
  bool _developer_mode;
  int32_t _high_priority = 0;
  int32_t _id = 0;
  std::string _root_dir;
  TMakeWeakCall fMakeWeak;
  TScriptMemberAccess fMembers;
  std::shared_ptr<Tv8Context*> _alive;
  std::unique_ptr<Tv8Debugger> _debugger;  // freed (and so stopped) before the context
  TContextBoundList _bound_holders;
};

template <class T>
RefPtr<T> Tv8Context::NewEvent() {
  void* cell = v8bridge::v8_object_new(Isolate(), _context, nullptr, nullptr, nullptr, nullptr, 0);
  if (!cell) throw Exception("The script engine could not create an object");
  return RefPtr<T>(velmoran::New<T>(this, cell, v8bridge::kV8PlainObject));
}

template <class T>
RefPtr<T> Tv8Context::New() {
  static_assert(std::is_base_of_v<Tv8Object, T>, "Tv8Context::New makes native script objects");
  RefPtr<T> obj(velmoran::New<T>());
  obj->js_context(this);
  return obj;
}

}  // namespace velmoran
