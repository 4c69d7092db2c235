// Script contexts: the global object template, v8_context_new with its Node.js environment,
// v8_context_free, entering and leaving, and the global object.
#include <node.h>

#include <memory>
#include <vector>

#include "engine_bridge/callback_stop.h"
#include "engine_bridge/context_record.h"
#include "engine_bridge/engine_state.h"
#include "engine_bridge/entry_frame.h"
#include "engine_bridge/error_report.h"
#include "engine_bridge/eval_wrapper_source.h"
#include "engine_bridge/handle_cell.h"
#include "engine_bridge/heap_text.h"
#include "engine_bridge/host_call.h"
#include "engine_bridge/inspector_client.h"
#include "engine_bridge/message_pump.h"
#include "engine_bridge/script_string.h"
#include "engine_bridge/uncaught_error.h"
#include "engine_bridge/value_conversion.h"

namespace velmoran::v8bridge {
namespace {

constexpr int32_t kPumpPasses = 10;

// Default behaviour, console windows of child processes hidden, no global module search
// paths, no inspector of Node.js's own.
constexpr uint64_t kEnvironmentFlags = node::EnvironmentFlags::kDefaultFlags |
                                       node::EnvironmentFlags::kHideConsoleWindows |
                                       node::EnvironmentFlags::kNoGlobalSearchPaths |
                                       node::EnvironmentFlags::kNoCreateInspector;
// The four flags are the bits 1, 32, 128 and 512, which add up to 673. The build stops here if the
// Node.js headers give one of them another value.
static_assert(kEnvironmentFlags == 673);

// ToLocalChecked ends the process on failure, so this is for the fixed texts of the bridge; names
// that come from the host go through ScriptString.
v8::Local<v8::String> Str(v8::Isolate* isolate, const char* text) {
  return v8::String::NewFromUtf8(isolate, text).ToLocalChecked();
}

// The debug-break global: pauses in the context's debugger when one is attached.
void DebugBreak(const v8::FunctionCallbackInfo<v8::Value>& info) {
  // The record is found through the current context, so this one callback serves the contexts of
  // different debuggers.
  ContextRecord* record = RecordOf(info.GetIsolate()->GetCurrentContext());
  // Without a debugger, or without a session of it, nothing happens.
  if (record) DebugBreakIn(record->inspector_client);
}

// Runs a source through vm.runInThisContext and returns its value.
v8::MaybeLocal<v8::Value> RunThroughVm(v8::Local<v8::Context> context, v8::Local<v8::Function> run,
                                       const char* source) {
  // The source runs as a global script and its last value comes back. "( ()=>
  // require('url').fileURLToPath )()" therefore returns the function itself, and a source that is
  // an arrow function returns that function uncalled.
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Value> args[] = {Str(isolate, source)};
  return run->Call(context, v8::Undefined(isolate), 1, args);
}

// Node.js's warnings (an experimental feature in use, a deprecation) go to the host's log,
// not to standard error: its own writer is replaced by one that hands each warning over.
constexpr const char* kWarningRouteSource =
    "(process, log) => { process.removeAllListeners('warning');"
    " process.on('warning', (w) => log(w instanceof Error ? w.name + ': ' + w.message : String(w))); }";

// A value that cannot be turned into text leaves *text null, and the line is logged with nothing
// after its prefix.
void LogWarning(const v8::FunctionCallbackInfo<v8::Value>& info) {
  v8::String::Utf8Value text(info.GetIsolate(), info[0]);
  LogLine(std::string("Node.js: ") + (*text ? *text : ""), kLogInformation);
}

// The source only evaluates to a function; the second call, with process and the log function,
// does the replacing. False from here makes StartExecution fail, and with it v8_context_new.
bool RouteWarnings(v8::Local<v8::Context> context, v8::Local<v8::Function> run, v8::Local<v8::Object> process) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::Local<v8::Value> route;
  v8::Local<v8::Function> log;
  if (!RunThroughVm(context, run, kWarningRouteSource).ToLocal(&route) || !route->IsFunction() ||
      !v8::Function::New(context, LogWarning).ToLocal(&log))
    return false;
  v8::Local<v8::Value> args[] = {process, log};
  return !route.As<v8::Function>()->Call(context, v8::Undefined(isolate), 2, args).IsEmpty();
}

// LoadEnvironment calls this in place of running a main script. Each empty return makes the load
// come back empty, which v8_context_new reports as a failure. The record's functions are stored
// last, once the steps that can fail are behind.
v8::MaybeLocal<v8::Value> StartExecution(ContextRecord* record, v8::Local<v8::Context> context,
                                         const node::StartExecutionCallbackInfo& info) {
  v8::Isolate* isolate = context->GetIsolate();
  v8::EscapableHandleScope scope(isolate);
  // The global require has to exist before the snippets below run: they are global scripts and
  // reach the url module through it.
  if (!context->Global()->Set(context, Str(isolate, "require"), info.native_require).FromMaybe(false)) return {};
  v8::Local<v8::Value> args[] = {Str(isolate, "vm")};
  v8::Local<v8::Value> vm, run;
  if (!info.native_require->Call(context, v8::Undefined(isolate), 1, args).ToLocal(&vm) || !vm->IsObject())
    return {};
  if (!vm.As<v8::Object>()->Get(context, Str(isolate, "runInThisContext")).ToLocal(&run) || !run->IsFunction())
    return {};
  auto run_fn = run.As<v8::Function>();
  v8::Local<v8::Value> to_path, to_url, wrapper, install;
  if (!RunThroughVm(context, run_fn, "( ()=> require('url').fileURLToPath )()").ToLocal(&to_path) ||
      !RunThroughVm(context, run_fn, "( ()=> require('url').pathToFileURL )()").ToLocal(&to_url) ||
      !RunThroughVm(context, run_fn, kEvalWrapperSource).ToLocal(&wrapper) ||
      !RunThroughVm(context, run_fn, kUncaughtHandlingSource).ToLocal(&install))
    return {};
  if (!to_path->IsFunction() || !to_url->IsFunction() || !wrapper->IsFunction()) return {};
  if (!InstallUncaughtHandling(context, install, info.process_object)) return {};
  if (!RouteWarnings(context, run_fn, info.process_object)) return {};
  KeepAsyncStackAccess(record, context, run_fn);
  record->file_url_to_path.Reset(isolate, to_path.As<v8::Function>());
  record->path_to_file_url.Reset(isolate, to_url.As<v8::Function>());
  // Scripts and modules share one wrapper function. A filled eval_script is also the sign by which
  // v8_context_new knows that this function got to its end.
  record->eval_script.Reset(isolate, wrapper.As<v8::Function>());
  record->eval_module.Reset(isolate, wrapper.As<v8::Function>());
  // Only the process object outlives the handle scope; the functions survive through the record's
  // persistent handles.
  return scope.Escape(info.process_object);
}

// Locks held on this thread between v8_context_enter and v8_context_leave.
struct HeldEntry {
  // Compared by v8_context_leave, so that a leave for another isolate does not release this lock.
  v8::Isolate* isolate;
  std::unique_ptr<v8::Locker> locker;
  std::unique_ptr<v8::Isolate::Scope> scope;
  HeldEntry(v8::Isolate* i, std::unique_ptr<v8::Locker> l, std::unique_ptr<v8::Isolate::Scope> s)
      : isolate(i), locker(std::move(l)), scope(std::move(s)) {}
  // Moving empties both pointers of the source, so the destructor of a moved-from entry releases
  // nothing.
  HeldEntry(HeldEntry&&) = default;
  HeldEntry& operator=(HeldEntry&&) = default;
  ~HeldEntry() {
    scope.reset();  // the isolate scope is left before the lock is released
    locker.reset();
  }
};

// One stack for each thread, because a v8::Locker belongs to the thread that took it. The last
// element is the innermost enter.
std::vector<HeldEntry>& HeldEntries() {
  thread_local std::vector<HeldEntry> held;
  return held;
}

}  // namespace
}  // namespace velmoran::v8bridge

using namespace velmoran::v8bridge;

extern "C" VELMORAN_V8_EXPORT V8ObjectTemplate v8_object_template_new(V8Isolate isolate, int32_t internal_fields) {
  return Guarded("v8_object_template_new", static_cast<V8ObjectTemplate>(nullptr), [&]() -> V8ObjectTemplate {
    // Templates belong to the isolate and not to a context, so the frame is opened without one.
    EntryFrame frame(isolate);
    if (!frame) return nullptr;
    v8::Local<v8::ObjectTemplate> templ = v8::ObjectTemplate::New(frame.isolate());
    templ->SetInternalFieldCount(internal_fields > 0 ? internal_fields : 0);
    return NewHandle<V8ObjectTemplate>(frame.isolate(), templ);
  });
}

namespace {

// A class template or a global function template becomes a property of the global template.
void AddGlobalTemplate(const char* export_name, V8Isolate isolate, V8ObjectTemplate global, const char16_t* name,
                       const void* template_cell) {
  // Call this before v8_context_new: a context gets the properties of its global object when it is
  // made. An empty cell for either template leaves the global template unchanged.
  GuardedVoid(export_name, [&] {
    EntryFrame frame(isolate);
    if (!frame) return;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Data> templ = CellData(iso, global);
    v8::Local<v8::Data> member = CellData(iso, template_cell);
    if (templ.IsEmpty() || member.IsEmpty()) return;
    templ.As<v8::ObjectTemplate>()->Set(ScriptString(iso, name), member, v8::None);
  });
}

}  // namespace

extern "C" VELMORAN_V8_EXPORT void v8_global_add_class(V8Isolate isolate, V8ObjectTemplate global,
                                                        const char16_t* name, V8ClassTemplate class_template) {
  AddGlobalTemplate("v8_global_add_class", isolate, global, name, class_template);
}

extern "C" VELMORAN_V8_EXPORT void v8_global_add_function(V8Isolate isolate, V8ObjectTemplate global,
                                                           const char16_t* name, V8FunctionTemplate function_template) {
  AddGlobalTemplate("v8_global_add_function", isolate, global, name, function_template);
}

extern "C" VELMORAN_V8_EXPORT void v8_global_add_constant(V8Isolate isolate, V8ObjectTemplate global,
                                                        const char16_t* name, TArg* value) {
  GuardedVoid("v8_global_add_constant", [&] {
    if (!value) return;
    EntryFrame frame(isolate);
    if (!frame) return;
    v8::Isolate* iso = frame.isolate();
    v8::Local<v8::Data> templ = CellData(iso, global);
    if (templ.IsEmpty()) return;
    // A template holds primitives (and templates) only, and a Date needs a context.
    int32_t code = VELMORAN_V8_RECORD_GET(value, _v8VType);
    // No context exists yet, so the conversion gets an empty one. A number or a string passes the
    // test below; a Date is refused by its type code, whatever the conversion gave for it.
    v8::Local<v8::Value> v = RecordToValue(iso, v8::Local<v8::Context>(), value);
    if (code == kV8Date || v.IsEmpty() || v->IsObject()) {
      LogLine("v8_global_add_constant: a constant must be a primitive value other than a Date; not added");
      return;
    }
    templ.As<v8::ObjectTemplate>()->Set(ScriptString(iso, name), v, v8::None);
  });
}

extern "C" VELMORAN_V8_EXPORT V8Context v8_context_new(V8Isolate isolate, int32_t context_id, V8ObjectTemplate global,
                                                     ErrorCallback error_callback, void* callback_data) {
  // The steps depend on each other: the engine context comes first, then the isolate data, the
  // environment, the binding of the record and the loading of Node.js. A failed step reports to
  // the host's error callback and returns null.
  return Guarded("v8_context_new", static_cast<V8Context>(nullptr), [&]() -> V8Context {
    v8::Isolate* iso = EngineIsolate(isolate);
    EngineState& engine = Engine();
    // The start-up result, the platform and the loop are used below without another test. The loop
    // is the one v8_isolate_new stored in the isolate.
    if (!iso || !engine.init_result || !engine.platform || !IsolateLoop(iso)) {
      ReportToCallback(error_callback, callback_data, u"Cannot create a context: the engine is not initialised");
      return nullptr;
    }
    EntryFrame frame(iso);
    v8::Local<v8::ObjectTemplate> templ;
    v8::Local<v8::Data> given = CellData(iso, global);
    templ = given.IsEmpty() ? v8::ObjectTemplate::New(iso) : given.As<v8::ObjectTemplate>();
    // These names are added to the host's own template, not to a copy, so a second context made
    // from it just sets them again.
    for (const char* name : {"debugBreak", "DebugBreak"})
      templ->Set(Str(iso, name), v8::FunctionTemplate::New(iso, DebugBreak), v8::None);

    // Node.js's own function is used because it also prepares the context for Node.js, which a
    // plain v8::Context::New does not do.
    v8::Local<v8::Context> context = node::NewContext(iso, templ);
    if (context.IsEmpty()) {
      ReportToCallback(error_callback, callback_data, u"Cannot create a context: the engine refused it");
      return nullptr;
    }
    // The context stays entered to the end of the function, as creating and loading a Node.js
    // environment requires.
    v8::Context::Scope context_scope(context);
    // Everything made from here on belongs to the record: on a failure its destructor takes
    // it down again.
    auto record = std::make_unique<ContextRecord>(iso, context_id, callback_data, error_callback);
    // Contexts of one isolate share its loop, but each gets its own isolate data and environment.
    record->isolate_data =
        node::CreateIsolateData(iso, IsolateLoop(iso), engine.platform.get(), engine.allocator.get());
    if (record->isolate_data)
      record->environment = node::CreateEnvironment(record->isolate_data, context, engine.init_result->args(),
                                                    engine.init_result->exec_args(),
                                                    static_cast<node::EnvironmentFlags::Flags>(kEnvironmentFlags));
    // This also catches missing isolate data, since the environment is then not created.
    if (!record->environment) {
      ReportToCallback(error_callback, callback_data, u"Cannot create the Node.js environment of a context");
      return nullptr;
    }
    // A script's process.exit() must not end the host process: the host would end under its
    // own feet, without its logout and without writing its result.
    node::SetProcessExitHandler(record->environment, [](node::Environment*, int code) {
      LogLine("a script asked the process to exit with code " + std::to_string(code) +
              "; ignored, the host keeps running");
    });
    // Bound before the environment loads, so that code running during the start already finds its
    // record through RecordOf.
    record->Bind(context);

    v8::MaybeLocal<v8::Value> loaded;
    {
      // An exception during the start ends in this trap; the host sees only the general message
      // below.
      v8::TryCatch trap(iso);
      ContextRecord* raw = record.get();
      // The callback takes a plain pointer because the unique_ptr must keep the record until the
      // start has succeeded.
      loaded = node::LoadEnvironment(raw->environment, [raw, context](const node::StartExecutionCallbackInfo& info) {
        return StartExecution(raw, context, info);
      });
    }
    // A non-empty result alone is not enough: eval_script shows that StartExecution stored its
    // functions.
    if (loaded.IsEmpty() || record->eval_script.IsEmpty()) {
      ReportToCallback(error_callback, callback_data, u"Cannot load the Node.js environment of a context");
      return nullptr;
    }
    record.release();  // from now on the context's slot owns it, until v8_context_free
    Pump(iso, kPumpPasses);
    return NewHandle<V8Context>(iso, context);
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_context_free(V8Isolate isolate, V8Context context) {
  GuardedVoid("v8_context_free", [&] {
    if (!context) return;
    EntryFrame frame(isolate, context, EntryFrame::kReadContext);
    if (!frame) return;
    v8::Isolate* iso = frame.isolate();
    // Declared after the frame and so destroyed before it: the record's destructor runs while the
    // frame still stands.
    std::unique_ptr<ContextRecord> record;
    if (frame.has_context()) {
      record.reset(RecordOf(frame.context()));
      // The context's slot gives up the record here, so this function's pointer is its one owner
      // and frees it on return.
      if (record) record->Unbind();
    }
    // The host's handle goes before the collections below, because it would keep the context
    // reachable through them.
    FreeCell(context);
    if (!record) return;
    // The environment is stopped first; the pump and the drain then run what is still queued,
    // while the objects that work may use still exist.
    record->StopEnvironment();
    Pump(iso, kPumpPasses);
    Engine().platform->DrainTasks(iso);
    iso->ContextDisposedNotification();
    // Objects that a WeakRef has handed out are kept alive until released here; otherwise the
    // collection below could not take them.
    iso->ClearKeptObjects();
    iso->PerformMicrotaskCheckpoint();
    iso->LowMemoryNotification();
    iso->MemoryPressureNotification(v8::MemoryPressureLevel::kCritical);
    // Collections can queue clean-up work of their own, which gets this last pump before the
    // destructor runs.
    Pump(iso, kPumpPasses);
    // The record's destructor frees the environment, its isolate data and the record.
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_context_enter(V8Isolate isolate, V8Context context) {
  GuardedVoid("v8_context_enter", [&] {
    v8::Isolate* iso = EngineIsolate(isolate);
    if (!iso) return;
    // The engine forgets entered contexts when the thread's outermost lock is released, so
    // the lock and the isolate scope stay held until v8_context_leave.
    HeldEntry entry{iso, std::make_unique<v8::Locker>(iso), nullptr};
    entry.scope = std::make_unique<v8::Isolate::Scope>(iso);
    v8::HandleScope handles(iso);
    v8::Local<v8::Context> ctx = CellContext(iso, context);
    // Returning here destroys the entry, which leaves the isolate and releases the lock. An enter
    // that fails holds nothing and needs no leave.
    if (ctx.IsEmpty()) return;
    ctx->Enter();
    // The entry is stored only after the context was entered, so each one on the stack stands for
    // one Exit() still owed.
    HeldEntries().push_back(std::move(entry));
  });
}

extern "C" VELMORAN_V8_EXPORT void v8_context_leave(V8Isolate isolate, V8Context context) {
  GuardedVoid("v8_context_leave", [&] {
    v8::Isolate* iso = EngineIsolate(isolate);
    if (!iso) return;
    std::vector<HeldEntry>& held = HeldEntries();
    // Leaves must come in the reverse order of the enters. After entering isolate A and then B, a
    // leave for A is ignored until B has been left.
    if (held.empty() || held.back().isolate != iso) {
      LogLine("v8_context_leave without a matching v8_context_enter on this thread; ignored");
      return;
    }
    {
      // The handle scope closes before pop_back, because handles may be touched only while the
      // isolate is locked.
      v8::HandleScope handles(iso);
      v8::Local<v8::Context> ctx = CellContext(iso, context);
      // Two contexts of one isolate pass the test above, so the context itself is compared too.
      // After entering 1 and then 2, a leave of 1 is refused here and the lock stays held.
      if (ctx.IsEmpty() || iso->GetEnteredOrMicrotaskContext() != ctx) {
        LogLine("v8_context_leave of a context that is not the last one entered; ignored");
        return;
      }
      ctx->Exit();
    }
    // Destroying the entry leaves the isolate scope and then its lock. Locks nest, so an outer
    // enter of the same isolate keeps the thread's hold on it.
    held.pop_back();
  });
}

extern "C" VELMORAN_V8_EXPORT V8Object v8_global_object(V8Isolate isolate, V8Context context) {
  return Guarded("v8_global_object", static_cast<V8Object>(nullptr), [&]() -> V8Object {
    EntryFrame frame(isolate, context, EntryFrame::kReadContext);
    if (!frame) return nullptr;
    // A missing context gives a handle made from an empty value; null is kept for a frame that
    // could not be set up.
    if (!frame.has_context()) return NewHandle<V8Object>(frame.isolate(), v8::Local<v8::Data>());
    // This is the object that scripts of the context see as globalThis.
    return NewHandle<V8Object>(frame.isolate(), frame.context()->Global());
  });
}
