// The script engine and context of the session, the script class of a native object and
// the error reports.
#include <atomic>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "client/binding/templates/class_template.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/v8_context.h"
#include "client/binding/debugger/v8_debugger.h"
#include "client/marshalling/script_members.h"
#include "client/records/classes/data_class.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "client/records/record/system_record_classes.h"
#include "client/session/session.h"
#include "common/query/query.h"
#include "common/services/environment.h"
#include "platform/known_folders.h"
#include "platform/transport.h"
#include "platform/utf_codec.h"

namespace velmoran {

void TSession::JSEngineCreate() {
  JSEngineDestroy();
  fTypesFileHead.reset();  // the registration on the new engine writes the file anew
  TOrvEnvironment& env = fServices.Env();
  ForceFolder(env.AppsRootDir() + "node_modules", 0700);
  ForceFolder(env.CacheRootDir() + "@types/velmoran", 0700);
  fOwnedEngine = std::make_unique<Tv8Engine>(
      [this](Tv8Context* context, Tv8Object* object) { return ResolveObjectsJsClassTemplate(context, object); },
      static_cast<TSessionBase*>(this));
  fJavaScriptEngine = fOwnedEngine.get();
}

namespace {

// The context's preparation on a thread of its own, joined when this goes (also when the
// making of the context raised). The preparation hands nothing to the main thread, which
// does not run its queue meanwhile (the context is half made). Without a thread the
// preparation is left out: it only does ahead what the start-up does anyway.
class TPreparationBeside {
public:
  TPreparationBeside(TContextPreparation preparation, TSessionCachesAndSettings& session) {
    if (!preparation) return;
    try {
      fThread = std::thread(preparation, std::ref(session), true);
    } catch (const std::system_error&) {
    }
  }
  ~TPreparationBeside() {
    if (fThread.joinable()) fThread.join();
  }
  TPreparationBeside(const TPreparationBeside&) = delete;
  TPreparationBeside& operator=(const TPreparationBeside&) = delete;

private:
  std::thread fThread;
};

// What the user can do when the debugger cannot start: the port it listens on and, when
// another socket holds that port, that another program does (a second run with -debug, a
// browser or an editor with remote debugging); the run goes on without the debugger.
std::string DebuggerStartHint(const Exception& failure, const TDebuggerOptions& options) {
  const TWebSocketServer* server = Tv8Debugger::Server();
  const uint16_t port = server ? server->Port() : options.port;
  if (dynamic_cast<const EAddressInUse*>(&failure))
    return "The debugger's port " + std::to_string(port) + " (127.0.0.1:" + std::to_string(port) +
           ") is held by another program: end that program to debug this one. The run goes on without the debugger.";
  return "The debugger cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + failure.Message() +
         ". The run goes on without the debugger.";
}
}  // namespace

void TSession::JSExportClasses() {
  VELMORAN_ASSERT(_js_context == nullptr, "Cannot export classes to JS after Context is created.");
  VELMORAN_ASSERT(fJavaScriptEngine != nullptr, "Cannot export classes to JS without JSEngine!");
  const TClassExporter exporter = fServices.classExporter;
  VELMORAN_ASSERT(exporter != nullptr, "Cannot export classes to JS: no script interface is installed!");
  exporter(*this);
}

void TSession::JSEngineDestroy() {
  JSContextDestroy();
  fJavaScriptEngine = nullptr;  // a clone only forgets its origin's engine
  fOwnedEngine.reset();
}

void TSession::JSContextCreate(bool debug) {
  JSContextDestroy();
  VELMORAN_ASSERT(fJavaScriptEngine != nullptr, "Cannot create JSContext without JSEngine!");
  // The script timers tick again in the new context.
  for (auto& extension : fExtensions) extension.second->ContextCreating();
  const TContextPreparation preparation = fIsClone ? nullptr : fServices.contextPreparation;
  // What the start-up did not take is let go when it ends, also when it raised.
  struct TStartupEnd {
    TContextPreparation preparation;
    TSession& session;
    ~TStartupEnd() {
      if (preparation) preparation(session, false);
    }
  } startupEnd{preparation, *this};
  {
    TPreparationBeside beside(preparation, *this);
    fContext = fJavaScriptEngine->NewContext(fIsDeveloperMode, fErrorCallback, ScriptMemberAccess());
  }
  _js_context = fContext.get();
  // What the start-up scripts may read of the session's extensions (the application
  // arguments) is made first.
  for (auto& extension : fExtensions) extension.second->ContextMade();
  if (debug) {
    Error(v8ekInformation, "Debugging...", Variant(), 5);
    try {
      JSDebuggerStart(0);
    } catch (const Exception& e) {
      Error(v8ekWarning, "Only one debugging session is allowed at time.", Variant(), 5);
      Error(v8ekWarning, DebuggerStartHint(e, fServices.debugger), Variant(), 5);
    }
  }
  JSSetSystemRecordClasses();
  JSContextRunStartupScripts();
}

void TSession::JSContextDestroy() {
  JSDebuggerStop();
  if (!_js_context) return;
  JSContextRunCleanupScript();
  for (auto& extension : fExtensions) extension.second->ContextDestroyed();
  if (!fIsClone) {
    fClassTemplatesCache.clear();
    fDataClassTemplates.clear();
    JSUninitDataClasses();
  }
  // Frees the context only when this session made it; a clone's shared context stays.
  fContext.reset();
  _js_context = nullptr;
}

int32_t TSession::JSPumpPasses(bool highPriority) const noexcept {
  return _js_context ? _js_context->PumpPasses(highPriority) : 0;
}

bool TSession::JSContextProcessMessages(bool highPriority) {
  return _js_context && _js_context->ProcessMessages(highPriority);
}

TClassTemplate* TSession::JSGetClassTemplate(const std::string& name) const {
  return fJavaScriptEngine ? fJavaScriptEngine->GetClass(name) : nullptr;
}

void TSession::JSDebuggerStart(int32_t waitTimeout) {
  if (_js_context) fJavaScriptDebugger = _js_context->DebuggerStart(waitTimeout, fServices.debugger);
}

void TSession::JSDebuggerStop() {
  if (_js_context && !fIsClone) _js_context->DebuggerStop();
  fJavaScriptDebugger = nullptr;
}

bool TSession::JSDebuggerWaitForDebuggerClient() {
  return fJavaScriptDebugger && fJavaScriptDebugger->WaitForDebuggerClient();
}

void TSession::JSDebuggerWaitForDebuggerClientStop() {
  if (fJavaScriptDebugger) fJavaScriptDebugger->WaitForDebuggerClientStop();
}

bool TSession::JSDebuggerWaitingForDebuggerClient() {
  return fJavaScriptDebugger && fJavaScriptDebugger->WaitingForDebuggerClient();
}

int32_t TSession::JSObjectCount() const { return Tv8Context::ObjectCount(); }

void TSession::JSForgetDataClass(IDataClass* dataClass) { fDataClassTemplates.erase(dataClass); }

TClassTemplate* TSession::ResolveObjectsJsClassTemplate(Tv8Context* context, Tv8Object* object) {
  if (!context || !object) return nullptr;
  Tv8Engine* engine = context->Engine();
  if (auto* record = dynamic_cast<TDataRecord*>(object)) {
    TDataClass* dataClass = record->DataClass();
    auto found = fDataClassTemplates.find(dataClass);
    if (found != fDataClassTemplates.end() && found->second.record) return found->second.record.get();
    const std::string name = dataClass->GetJSName();
    TClassTemplate* tmpl = engine->GetClass(name);
    VELMORAN_ASSERT(tmpl != nullptr,
                    RecordKindName(record) + " v8 Class template for data class " + name + " is not found!");
    TDataClassTemplates& entry = fDataClassTemplates[dataClass];
    entry.dataClass = RefPtr<IDataClass>(dataClass);
    entry.record = RefPtr<TClassTemplate>(tmpl);
    return tmpl;
  }
  if (auto* list = dynamic_cast<TDataRecords*>(object)) {
    // A record list shows as its class's own list class (the script name followed by "s"),
    // which the class's generated module derives from the list class of its kind; a class
    // without one fails the assertion that names the list's kind. A list of a plainer native
    // kind than that class's (a query's plain list of application records) keeps the
    // template of its own kind: the class's members would take it for the derived class.
    TDataClass* dataClass = list->DataClass();
    if (!dataClass) return nullptr;
    auto found = fDataClassTemplates.find(dataClass);
    TClassTemplate* tmpl = found != fDataClassTemplates.end() ? found->second.records.get() : nullptr;
    if (!tmpl) {
      const std::string name = dataClass->GetJSName();
      tmpl = engine->GetClass(name + "s");
      VELMORAN_ASSERT(tmpl != nullptr,
                      RecordsKindName(list) + " v8 Class template for data class " + name + " is not found!");
      TDataClassTemplates& entry = fDataClassTemplates[dataClass];
      entry.dataClass = RefPtr<IDataClass>(dataClass);
      entry.records = RefPtr<TClassTemplate>(tmpl);
    }
    return tmpl->IsInstance(object) ? tmpl : nullptr;
  }
  // The native classes of one fixed script class each: the template is looked up once (a
  // miss kept too) and a missing one fails the assertion. Document files and their lists are
  // the document layer's (above the session): they are known here by the interfaces that
  // only they implement among the script-reachable objects.
  const auto fixed = [&](const std::type_info& key, const char* name) {
    auto [it, added] = fClassTemplatesCache.try_emplace(std::type_index(key));
    if (added) it->second = RefPtr<TClassTemplate>(engine->GetClass(name));
    VELMORAN_ASSERT(it->second != nullptr, std::string(name) + " v8 Class template is not found!");
    return it->second.get();
  };
  if (dynamic_cast<TQuery*>(object)) return fixed(typeid(TQuery), "__Query");
  if (dynamic_cast<IDocumentFile*>(object)) return fixed(typeid(IDocumentFile), "DocumentFile");
  if (dynamic_cast<IDocumentFiles*>(object)) return fixed(typeid(IDocumentFiles), "DocumentFiles");
  return nullptr;
}

Tv8StackFrames TSession::JSGetStackFrames(int32_t count) const {
  return _js_context ? _js_context->GetStackFrames(count) : Tv8StackFrames();
}

void TSession::Error(int32_t kind, const std::string& text, const Variant& handler, int32_t callStackDepth) {
  Tv8ErrorData record;
  // Lives until the error callback has read the record that points into it.
  Tv8StackFrames frames =
      kind != v8ekInformation && callStackDepth > 0 ? JSGetStackFrames(callStackDepth) : Tv8StackFrames();
  if (frames.Count() > 0) {
    record.FromFrame(frames[0]);
    VELMORAN_V8_RECORD_SET(record.Record(), _call_stack, frames.Data());
    VELMORAN_V8_RECORD_SET(record.Record(), _call_stack_size, frames.Count());
  }
  const std::u16string message = Utf8ToUtf16(text);
  VELMORAN_V8_RECORD_SET(record.Record(), _kind, kind);
  VELMORAN_V8_RECORD_SET(record.Record(), _error, const_cast<char16_t*>(message.c_str()));
  record._action_handler = handler;
  if (fErrorCallback) fErrorCallback(record.Record());
}

}  // namespace velmoran
