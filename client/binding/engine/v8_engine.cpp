#include "client/binding/engine/v8_engine.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <unordered_set>

#include "client/binding/engine/bootstrap_loader.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"
#include "client/binding/handles/script_handles.h"
#include "client/binding/engine/v8_context.h"
#include "common/services/log.h"
#include "platform/exception.h"
#include "platform/mutex.h"

namespace velmoran {

using namespace v8bridge;

namespace {

// The isolate of one thread and the number of engines using it. Held by value in the
// registry, which is keyed by the owning thread's id: the key is the threadId.
struct Tv8IsolateInfo {
  V8Isolate isolate = nullptr;
  int32_t refCount = 0;
};

// Process-wide state of the engines: `guard` guards the members marked so.
struct TEngineProcess {
  TMutex guard;
  std::map<std::thread::id, Tv8IsolateInfo> isolates GUARDED_BY(guard);
  // Isolates made ahead of their thread's first engine (PrepareThread), not entered yet.
  std::map<std::thread::id, V8Isolate> prepared GUARDED_BY(guard);
  // The set-up that PrepareThread tried failed: the first engine raises without a second try.
  bool initFailed GUARDED_BY(guard) = false;
  // Taken without the process lock: class templates ask for it while their isolate is locked,
  // and the process lock is held while an isolate is entered.
  std::atomic<int32_t> next_context_id{1};
  bool initialised GUARDED_BY(guard) = false;
  // The engine's platform record; no v8_platform accessor, as nothing outside the engine asks for it.
  Tv8Platform platform GUARDED_BY(guard) = {};
  // The engine's version, written once by the set-up before `versionKnown`: read without the
  // process lock (a script's module load asks for it while its isolate is locked).
  std::string version;
  std::atomic<bool> versionKnown{false};
  std::vector<std::string> args GUARDED_BY(guard);
  std::vector<char*> argv GUARDED_BY(guard);
};

TEngineProcess& Process() {
  static TEngineProcess process;
  return process;
}

// Unit finalisation: the library is cleaned up once, after the last engine (and the last
// isolate made ahead). It runs at exit, registered when the library was set up, so before
// the library's own statics are gone.
void CleanupAtExit() {
  TEngineProcess& process = Process();
  TMutexLock lock(process.guard);
  if (process.initialised && process.isolates.empty() && process.prepared.empty()) v8_cleanup();
}

// The library's own lines and the engine's warnings: to the program's log, never to
// standard error (a normal run writes nothing there). Information is written at the log's
// information level, anything else as an error.
void EngineLog(int32_t kind, const char* text, void*) {
  if (kind == v8ekInformation)
    Log().LogInfo(text ? text : "");
  else
    Log().LogError(text ? text : "", "");
}

// The library's process-wide set-up, once; false when it failed.
bool InitialiseProcess(TEngineProcess& process) REQUIRES(process.guard) {
  if (process.initialised) return true;
  if (process.initFailed) return false;
  process.argv.clear();
  for (std::string& arg : process.args) process.argv.push_back(arg.data());
  std::memset(&process.platform, 0, sizeof process.platform);
  VELMORAN_V8_RECORD_SET(&process.platform, _argc, static_cast<int32_t>(process.argv.size()));
  VELMORAN_V8_RECORD_SET(&process.platform, _argv, process.argv.empty() ? nullptr : process.argv.data());
  v8_set_log(&EngineLog, nullptr);
  if (v8_init(&process.platform) != 1) {
    process.initFailed = true;
    return false;
  }
  process.initialised = true;
  if (!process.versionKnown.load(std::memory_order_relaxed)) {
    const char* text = process.platform._version;
    process.version.assign(text, strnlen(text, sizeof process.platform._version));
    process.versionKnown.store(true, std::memory_order_release);
  }
  std::atexit(&CleanupAtExit);
  return true;
}

}  // namespace

void Tv8Engine::PrepareThread(const std::vector<std::string>& programArguments) noexcept {
  TEngineProcess& process = Process();
  TMutexLock lock(process.guard);
  if (!process.initialised && !process.initFailed) {
    try {
      process.args = programArguments;
    } catch (const std::bad_alloc&) {
      // The library is set up without them.
    }
  }
  const std::thread::id thread = std::this_thread::get_id();
  if (!InitialiseProcess(process) || process.isolates.count(thread) || process.prepared.count(thread)) return;
  if (V8Isolate isolate = v8_isolate_new()) process.prepared[thread] = isolate;
}

void Tv8Engine::ReleasePreparedThread() noexcept {
  TEngineProcess& process = Process();
  TMutexLock lock(process.guard);
  auto& prepared = process.prepared;
  auto it = prepared.find(std::this_thread::get_id());
  if (it == prepared.end()) return;
  const V8Isolate isolate = it->second;
  prepared.erase(it);
  v8_isolate_free(isolate);
}

bool Tv8Engine::ThreadPrepared() {
  TEngineProcess& process = Process();
  TMutexLock lock(process.guard);
  return process.prepared.count(std::this_thread::get_id()) > 0;
}

Tv8Engine::Tv8Engine(TResolveJavaClassCallback resolve, TSessionBase* session)
    : Tv8Engine(std::move(resolve), nullptr, session) {}

Tv8Engine::Tv8Engine(TResolveJavaClassCallback resolve, TRegisterJavaClassCallback on_register, TSessionBase* session)
    : _thread(std::this_thread::get_id()), _resolve(std::move(resolve)), _register(std::move(on_register)) {
  if (session) _session_stack.emplace_back(session);
  {
    TEngineProcess& process = Process();
    TMutexLock lock(process.guard);
    if (process.isolates.count(_thread))
      throw EAssertionFailed("v8 supports multiple contexts per thread, but node.js does not!!!");
    if (!InitialiseProcess(process)) throw Exception("The script engine could not be set up");
    if (auto prepared = process.prepared.find(_thread); prepared != process.prepared.end()) {
      _isolate = prepared->second;
      process.prepared.erase(prepared);
    } else {
      _isolate = v8_isolate_new();
    }
    if (!_isolate) throw Exception("The script engine could not create an isolate");
    v8_isolate_enter(_isolate);
    process.isolates[_thread] = Tv8IsolateInfo{_isolate, 1};
  }
  _global_template = v8_object_template_new(_isolate, 0);
  InstallHostFunctions();
}

Tv8Engine::~Tv8Engine() {
  // The sessions still on the stack let go while the engine stands.
  _session_stack.clear();
  // Templates that others still hold lose their engine parts now, while the isolate lives.
  _functions.clear();
  _classes_cache_n.clear();
  _classes_cache_c.clear();
  for (RefPtr<TClassTemplate>& tmpl : _classes) tmpl->DetachEngine();
  _classes.clear();
  for (V8FunctionTemplate cell : _host_templates) v8_class_template_free(cell);
  if (_global_template) v8_object_template_free(_global_template);
  {
    TEngineProcess& process = Process();
    TMutexLock lock(process.guard);
    auto& isolates = process.isolates;
    auto it = isolates.find(_thread);
    if (it == isolates.end() || --it->second.refCount > 0) return;
    if (std::this_thread::get_id() == _thread) {
      isolates.erase(it);
      v8_isolate_leave(_isolate);
      v8_isolate_free(_isolate);
      return;
    }
  }
  // The last engine of an isolate destroyed on another thread: the isolate stays with its
  // thread, unfreed, as freeing it here would corrupt it. A destructor cannot raise (an
  // exception leaving it ends the process), so the fault goes to the error log instead.
  Log().LogError("v8Engine must be destroyed in the same thread it was created.", "");
}

void Tv8Engine::InstallHostFunctions() {
  for (const THostFunction& fn : BootstrapHostFunctions()) {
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

void Tv8Engine::RegisterClass(TClassTemplate* tmpl, std::type_index native) {
  tmpl->Index(static_cast<int32_t>(_classes.size()));
  _classes.emplace_back(tmpl);
  auto known = std::find_if(_classes_cache_c.begin(), _classes_cache_c.end(),
                            [&](const auto& entry) { return entry.first == native; });
  if (known == _classes_cache_c.end()) _classes_cache_c.emplace_back(native, tmpl);
  _classes_cache_n.emplace(tmpl->Name(), tmpl);
}

TClassTemplate* Tv8Engine::GetClass(const std::string& name) const {
  auto it = _classes_cache_n.find(name);
  return it == _classes_cache_n.end() ? nullptr : it->second;
}

TClassTemplate* Tv8Engine::GetClass(const std::type_info& native) const {
  const std::type_index key(native);
  for (const auto& [type, tmpl] : _classes_cache_c)
    if (type == key) return tmpl;
  return nullptr;
}

TClassTemplate* Tv8Engine::GetClassOf(TObject* obj) const {
  if (!obj) return nullptr;
  if (TClassTemplate* own = GetClass(typeid(*obj))) return own;
  // The nearest registered base class: of the classes obj is an instance of, the one that
  // derives from all the others.
  TClassTemplate* best = nullptr;
  for (const auto& entry : _classes_cache_c) {
    TClassTemplate* tmpl = entry.second;
    if (tmpl->IsInstance(obj) && (!best || tmpl->DerivesFrom(*best))) best = tmpl;
  }
  return best;
}

void Tv8Engine::RemoveClass(const std::string& name) { RemoveClasses({name}); }

void Tv8Engine::RemoveClasses(const std::vector<std::string>& names) {
  if (names.empty()) return;
  const std::unordered_set<std::string> gone(names.begin(), names.end());
  for (const std::string& name : gone) _classes_cache_n.erase(name);
  // No index entry may outlive the template it points at.
  std::erase_if(_classes_cache_c, [&](const auto& entry) { return gone.contains(entry.second->Name()); });
  std::erase_if(_classes, [&](const RefPtr<TClassTemplate>& tmpl) { return gone.contains(tmpl->Name()); });
}

void Tv8Engine::ForgetScriptConstructors(Tv8Context* context) noexcept {
  for (const RefPtr<TClassTemplate>& tmpl : _classes)
    if (Tv8JsObject* constructor = tmpl->JsClassConstructor(); constructor && constructor->js_context() == context)
      tmpl->ForgetScriptConstructor();
}

void Tv8Engine::ExportClasses() {
  RequireNoContext("export classes to JS");
  for (const RefPtr<TClassTemplate>& tmpl : _classes)
    if (V8ClassTemplate cell = tmpl->V8Template())
      v8_global_add_class(_isolate, _global_template, tmpl->Name16().c_str(), cell);
}

TFunctionTemplate* Tv8Engine::AddFunction(std::unique_ptr<TFunctionTemplate> function) {
  _functions.push_back(std::move(function));
  return _functions.back().get();
}

TFunctionTemplate* Tv8Engine::GetFunction(const std::string& name) const {
  for (const auto& function : _functions)
    if (function->Name() == name) return function.get();
  return nullptr;
}

Tv8Engine& Tv8Engine::FunctionDescription(const std::string& name, const std::string& desc) {
  if (TFunctionTemplate* function = GetFunction(name))
    function->Desc(desc);
  else
    _functions.push_back(std::make_unique<TFunctionTemplate>(this, name, desc));
  return *this;
}

void Tv8Engine::RequireNoContext(const std::string& what) const {
  if (_contexts_made > 0) throw EAssertionFailed("Cannot " + what + " after Context is created.");
}

void Tv8Engine::Enter() { v8_isolate_enter(_isolate); }
void Tv8Engine::Leave() { v8_isolate_leave(_isolate); }

std::string Tv8Engine::Version() {
  TEngineProcess& process = Process();
  return process.versionKnown.load(std::memory_order_acquire) ? process.version : std::string();
}

std::unique_ptr<Tv8Context> Tv8Engine::NewContext(bool developer_mode, TErrorCallback error_callback,
                                                  TScriptMemberAccess members) {
  return std::make_unique<Tv8Context>(this, developer_mode, std::move(error_callback), members);
}

TSessionBase* Tv8Engine::Session() const noexcept {
  return _session_stack.empty() ? nullptr : _session_stack.front().get();
}

TSessionHold Tv8Engine::HeldSession() const {
  return _session_stack.empty() ? TSessionHold() : _session_stack.front();
}

void Tv8Engine::SessionStackPush(TSessionBase* session) {
  VELMORAN_ASSERT(std::this_thread::get_id() == _thread, "The session stack is changed on the engine's thread");
  _session_stack.insert(_session_stack.begin(), TSessionHold(session));
}

void Tv8Engine::SessionStackPop(TSessionBase* session) {
  VELMORAN_ASSERT(std::this_thread::get_id() == _thread, "The session stack is changed on the engine's thread");
  auto it = std::find_if(_session_stack.begin(), _session_stack.end(),
                         [session](const TSessionHold& entry) { return entry.get() == session; });
  if (it == _session_stack.end()) return;
  // Taken off first: closing the session (its last hold) may reach the stack again.
  TSessionHold entry = std::move(*it);
  _session_stack.erase(it);
}

bool Tv8Engine::LibraryInitialised() {
  TEngineProcess& process = Process();
  TMutexLock lock(process.guard);
  return process.initialised;
}

int32_t Tv8Engine::PeekNextContextId() { return Process().next_context_id.load(); }

int32_t Tv8Engine::TakeNextContextId() { return Process().next_context_id.fetch_add(1); }

int32_t Tv8Engine::IsolateRefCount() {
  TEngineProcess& process = Process();
  TMutexLock lock(process.guard);
  auto& isolates = process.isolates;
  auto it = isolates.find(std::this_thread::get_id());
  return it == isolates.end() ? 0 : it->second.refCount;
}

}  // namespace velmoran
