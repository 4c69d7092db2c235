/*
 * Gives each thread its own isolate and keeps the process-wide state that engines share. The first
 * engine sets up the library under the mutex; an engine then creates and enters its isolate,
 * records it in the registry, and builds a global template holding the host functions. Destruction
 * releases the templates first, then the registry entry and the isolate. The static queries lock
 * the same non-recursive mutex, so they must not be called while it is held.
 */
#include "client/binding/v8_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "client/binding/bootstrap_loader.h"
#include "client/binding/v8_context.h"
#include "platform/exception.h"

namespace velmoran {

using namespace v8bridge;

namespace {

struct TIsolateInfo {
  V8Isolate isolate = nullptr;
  int32_t refCount = 0;
};

// Process-wide state of the engines, guarded by Guard().
struct TEngineProcess {
  std::map<std::thread::id, TIsolateInfo> isolates;
  int32_t next_context_id = 1;
  bool initialised = false;
  Tv8Platform platform{};
  std::vector<std::string> args;
  // Its entries point into the strings of args, and the platform record points at this array, so
  // both are kept here rather than in the constructor.
  std::vector<char*> argv;
};

std::mutex& Guard() {
  static std::mutex guard;
  return guard;
}

TEngineProcess& Process() {
  static TEngineProcess process;
  return process;
}

// Unit finalisation: the library is cleaned up once, after the last engine. It runs at exit,
// registered when the library was set up, so before the library's own statics are gone.
void CleanupAtExit() {
  std::lock_guard<std::mutex> lock(Guard());
  TEngineProcess& process = Process();
  // An isolate still in the registry keeps the library from being cleaned up under it.
  if (process.initialised && process.isolates.empty()) v8_cleanup();
}

}  // namespace

Tv8Engine::Tv8Engine(TResolveJavaClassCallback resolve, TSessionBase* session)
    : _thread(std::this_thread::get_id()), _resolve(std::move(resolve)) {
  if (session) _session_stack.push_back(session);
  {
    std::lock_guard<std::mutex> lock(Guard());
    TEngineProcess& process = Process();
    // The look-up and the insertion below happen under one lock, so the registry cannot change
    // between them.
    if (process.isolates.count(_thread))
      throw EAssertionFailed("v8 supports multiple contexts per thread, but node.js does not!!!");
    if (!process.initialised) {
      process.argv.clear();
      for (std::string& arg : process.args) process.argv.push_back(arg.data());
      std::memset(&process.platform, 0, sizeof process.platform);
      VELMORAN_V8_RECORD_SET(&process.platform, _argc, static_cast<int32_t>(process.argv.size()));
      VELMORAN_V8_RECORD_SET(&process.platform, _argv, process.argv.empty() ? nullptr : process.argv.data());
      // A failed set-up leaves initialised false, so the next engine tries again with a freshly
      // built argv and a zeroed record.
      if (v8_init(&process.platform) != 1) throw Exception("The script engine could not be set up");
      process.initialised = true;
      // Exit handlers run in reverse order with the destruction of statics. The mutex and the
      // process state were both constructed before this call, so they are still alive when the
      // handler runs.
      std::atexit(&CleanupAtExit);
    }
    _isolate = v8_isolate_new();
    if (!_isolate) throw Exception("The script engine could not create an isolate");
    v8_isolate_enter(_isolate);
    // Entered only once the isolate exists, so a failed creation leaves the thread free to try
    // again.
    process.isolates[_thread] = TIsolateInfo{_isolate, 1};
  }
  _global_template = v8_object_template_new(_isolate, 0);
  InstallHostFunctions();
}

Tv8Engine::~Tv8Engine() {
  // The templates were made in the isolate, so they are freed while it still exists.
  for (V8FunctionTemplate cell : _host_templates) v8_class_template_free(cell);
  if (_global_template) v8_object_template_free(_global_template);
  std::lock_guard<std::mutex> lock(Guard());
  auto& isolates = Process().isolates;
  auto it = isolates.find(_thread);
  // With the count of 1 set by the constructor, the decrement gives 0 and destruction goes on.
  if (it == isolates.end() || --it->second.refCount > 0) return;
  // An engine destroyed on another thread cannot free the isolate there: it stays with its
  // thread rather than being freed where the engine would corrupt it.
  if (std::this_thread::get_id() != _thread) return;
  isolates.erase(it);
  // V8 requires an isolate to be left before it is disposed of, so this undoes the enter of the
  // constructor.
  v8_isolate_leave(_isolate);
  v8_isolate_free(_isolate);
}

void Tv8Engine::InstallHostFunctions() {
  for (const THostFunction& fn : BootstrapHostFunctions()) {
    // Each record has its own heap allocation, so the address given to the template stays valid
    // when _host_functions grows or the pointer is moved into it.
    auto record = std::make_unique<TFunctionData>();
    std::memset(record.get(), 0, sizeof(TFunctionData));
    VELMORAN_V8_RECORD_SET(record.get(), _name, fn.name);
    VELMORAN_V8_RECORD_SET(record.get(), _func, reinterpret_cast<void*>(fn.callback));
    VELMORAN_V8_RECORD_SET(record.get(), _args_count, int32_t{-1});
    V8FunctionTemplate cell = v8_function_template_new(_isolate, record.get());
    if (!cell) throw Exception("The script engine could not register its host functions");
    v8_global_add_function(_isolate, _global_template, fn.name, cell);
    _host_templates.push_back(cell);
    _host_functions.push_back(std::move(record));
  }
}

void Tv8Engine::Enter() { v8_isolate_enter(_isolate); }
void Tv8Engine::Leave() { v8_isolate_leave(_isolate); }

std::string Tv8Engine::Version() {
  std::lock_guard<std::mutex> lock(Guard());
  const char* text = Process().platform._version;
  // The length is bounded by the array size, so text that fills the array without a terminator is
  // not read past its end. Before the library is set up the record is zeroed and the result is
  // empty.
  return std::string(text, strnlen(text, sizeof Process().platform._version));
}

std::unique_ptr<Tv8Context> Tv8Engine::NewContext(bool developer_mode, TErrorCallback error_callback) {
  return std::make_unique<Tv8Context>(this, developer_mode, std::move(error_callback));
}

TSessionBase* Tv8Engine::Session() const noexcept {
  return _session_stack.empty() ? nullptr : _session_stack.front();
}

// Pushing B onto a stack holding A gives B, A, and B becomes current. Popping A then leaves B
// current, so sessions may end in a different order than they began.
void Tv8Engine::SessionStackPush(TSessionBase* session) { _session_stack.insert(_session_stack.begin(), session); }

void Tv8Engine::SessionStackPop(TSessionBase* session) {
  auto it = std::find(_session_stack.begin(), _session_stack.end(), session);
  if (it != _session_stack.end()) _session_stack.erase(it);
}

void Tv8Engine::SetProgramArguments(std::vector<std::string> args) {
  std::lock_guard<std::mutex> lock(Guard());
  Process().args = std::move(args);
}

bool Tv8Engine::LibraryInitialised() {
  std::lock_guard<std::mutex> lock(Guard());
  return Process().initialised;
}

int32_t Tv8Engine::PeekNextContextId() {
  std::lock_guard<std::mutex> lock(Guard());
  return Process().next_context_id;
}

int32_t Tv8Engine::TakeNextContextId() {
  std::lock_guard<std::mutex> lock(Guard());
  // The counter is shared by all engines of the process: the first call returns 1 and leaves 2 for
  // the next, on whichever thread that comes.
  return Process().next_context_id++;
}

int32_t Tv8Engine::IsolateRefCount() {
  std::lock_guard<std::mutex> lock(Guard());
  auto& isolates = Process().isolates;
  auto it = isolates.find(std::this_thread::get_id());
  return it == isolates.end() ? 0 : it->second.refCount;
}

}  // namespace velmoran
