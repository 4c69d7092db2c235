// Tv8Engine: the script engine of one thread. It holds the thread's isolate, the global
// object template from which its contexts are made, the callback that tells which script
// class shows a native object, and the session stack that scripts see as their current
// session. The first engine of the process initialises the v8 library.
//
// The isolate registry maps thread ids to isolates, so that no thread ever gets a second
// one: a second engine on a thread raises "v8 supports multiple contexts per thread, but
// node.js does not!!!".
//
// Threads: an engine is used and destroyed on the thread that created it. Engines of
// different threads may be made and destroyed at the same time: one mutex guards the
// registry, the library set-up and the context-id counter.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/base/v8_object.h"
#include "engine_bridge/v8_api.h"

namespace velmoran {

class Tv8Context;

// The error callback of a context: sees every script error record the library reports.
using TErrorCallback = std::function<void(TErrorData*)>;
// What receives the value of an asynchronous script operation, converted to T.
template <class T>
using TSuccessCallback = std::function<void(const T&)>;
// Which class template shows a native object (opaque here); null: the engine decides.
using TResolveJavaClassCallback = std::function<void*(Tv8Context*, Tv8Object*)>;

class Tv8Engine {
public:
  // The session (may be null) becomes the only entry of the session stack.
  explicit Tv8Engine(TResolveJavaClassCallback resolve = nullptr, TSessionBase* session = nullptr);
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

  // A new context of this engine, owned by the caller, destroyed before the engine.
  std::unique_ptr<Tv8Context> NewContext(bool developer_mode, TErrorCallback error_callback);

  // The session stack: the first entry is the current session (null when empty).
  TSessionBase* Session() const noexcept;
  void SessionStackPush(TSessionBase* session);
  // Removes the first occurrence of the session, wherever it stands.
  void SessionStackPop(TSessionBase* session);

  // The program's arguments (without the program path) that the library is set up with;
  // set before the first engine is made.
  static void SetProgramArguments(std::vector<std::string> args);
  // True once the library was set up in this process.
  static bool LibraryInitialised();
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
  std::vector<TSessionBase*> _session_stack;  // not owned
  // The native functions that the bootstrap loader calls, and their template cells.
  std::vector<std::unique_ptr<v8bridge::TFunctionData>> _host_functions;
  std::vector<v8bridge::V8FunctionTemplate> _host_templates;
};

}  // namespace velmoran
