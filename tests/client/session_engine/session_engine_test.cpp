// The script engine and context of a session: one engine for the process, made by the
// session on the test's main thread; each test gets a context of its own. Error reports,
// the pump, script objects, the script class of a data record, the debugger's warning
// path and a clone that shares the engine and context.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/binding/templates/class_template.h"
#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/handles/script_handles.h"
#include "client/binding/engine/v8_context.h"
#include "client/binding/debugger/v8_debugger.h"
#include "client/marshalling/class_template_of.h"
#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/marshalling/global_function_template.h"
#include "client/records/change_log/log_changes.h"
#include "client/records/grantees/grantees.h"
#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "client/session/lists/localizations.h"
#include "client/session/session.h"
#include "common/contracts/fakes/fake_session.h"
#include "common/services/environment.h"
#include "platform/main_thread_queue.h"
#include "platform/utf_codec.h"
#include "support/loopback_peers.h"
#include "support/temp_env.h"
#include "startup_session.h"
#include "support/main_thread_reset.h"

using namespace velmoran;
using ::testing::HasSubstr;

namespace {

struct TSeen {
  int32_t kind = -1;
  std::string message;
  int32_t frames = 0;
};

std::vector<TSeen> g_seen;
velmoran::testing::TStartupSession* g_session = nullptr;
velmoran::testing::TempDir* g_dir = nullptr;

class TProbe : public Tv8Object {
public:
  explicit TProbe(TSessionBase* session) : Tv8Object(session) {}
};

// A data class of that name; its script name is its name.
RefPtr<TDataClass> ClassNamed(const std::string& name) { return velmoran::testing::ClassNamed(*g_session, name, name); }

class SessionEngineEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    MainThreadQueue::SetMainThread();
    g_dir = new velmoran::testing::TempDir();
    velmoran::Environment().SetCacheRootDir(g_dir->path() + "/");
    g_session = new velmoran::testing::TStartupSession(
        [] { return RefPtr<ISession>(New<fakes::TFakeSession>()); },
        [](TErrorData* data) {
          Tv8ErrorData record;
          record.Takeover(data);
          g_seen.push_back({record.Kind(), record.Message(), data->_call_stack_size});
        });
    g_session->moduleDir = g_dir->path();
    g_session->JSEngineCreate();
    Tv8Engine* engine = g_session->JSEngine();
    engine->Function<void, int32_t, int32_t>(
        "report",
        [](Tv8Context*, const int32_t& kind, const int32_t& depth) {
          g_session->Error(kind, "reported", Variant(), depth);
        },
        "declare function report(kind: number, depth: number): void");
    engine->AddClass<TDataRecord>("Note");
    engine->AddClass<TDataRecord>("Memo");
    // The record and list classes of "Sheet" (the plain list kind) and the list class of
    // "Note" (a narrower list kind).
    engine->AddClass<TDataRecord>("Sheet");
    engine->AddClass<TDataRecords>("Sheets");
    engine->AddClass<TGrantees>("Notes");
    engine->AddClass<TDocumentFile>("DocumentFile");
    engine->AddClass<TDocumentFiles>("DocumentFiles");
    engine->ExportClasses();
  }
  void TearDown() override {
    delete g_session;
    g_session = nullptr;
    delete g_dir;
    g_dir = nullptr;
    velmoran::testing::ResetMainThread();
  }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new SessionEngineEnvironment);

class SessionEngine : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(g_session, nullptr);
    g_session->JSContextCreate(false);
    g_seen.clear();
  }
  void TearDown() override { g_session->JSContextDestroy(); }
  void Run(const std::string& source) { g_session->JSContext()->Run(g_dir->path() + "/t.js", source); }
};

TEST_F(SessionEngine, ErrorReportsCarryTheStackOnlyForWarningsAndErrors) {
  struct Case {
    int32_t kind, depth, frames;
  };
  // The script's stack is deeper than any depth asked for: f1 <- ... <- f8 <- the script.
  const std::string nest =
      "function f1(k, d) { report(k, d); }\n"
      "function f2(k, d) { f1(k, d); } function f3(k, d) { f2(k, d); } function f4(k, d) { f3(k, d); }\n"
      "function f5(k, d) { f4(k, d); } function f6(k, d) { f5(k, d); } function f7(k, d) { f6(k, d); }\n"
      "function f8(k, d) { f7(k, d); }\n";
  for (const Case& c : std::vector<Case>{{0, 5, 0}, {2, 5, 5}, {1, 3, 3}, {2, 0, 0}, {2, 7, 7}}) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " depth " + std::to_string(c.depth));
    g_seen.clear();
    Run(nest + "f8(" + std::to_string(c.kind) + ", " + std::to_string(c.depth) + ");");
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].kind, c.kind);
    EXPECT_EQ(g_seen[0].message, "reported");
    EXPECT_EQ(g_seen[0].frames, c.frames);
  }
  // Outside any script: no frames at all.
  g_seen.clear();
  g_session->Error(2, "outside", Variant(), 5);
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].frames, 0);
}

TEST_F(SessionEngine, PumpPassesFollowTheHighPriorityCounter) {
  EXPECT_EQ(g_session->JSPumpPasses(false), 10);
  EXPECT_EQ(g_session->JSPumpPasses(true), 1000);
  g_session->JSContext()->SetHighPriority(true);
  EXPECT_EQ(g_session->JSPumpPasses(false), 1000);
  g_session->JSContext()->SetHighPriority(false);
  EXPECT_EQ(g_session->JSPumpPasses(false), 10);
  g_session->JSContextProcessMessages(true);
  g_session->JSContextDestroy();
  EXPECT_EQ(g_session->JSPumpPasses(true), 0);
  EXPECT_NO_THROW(g_session->JSContextProcessMessages(true));
}

TEST_F(SessionEngine, ScriptObjectsAndEvaluationNeedAContext) {
  RefPtr<TProbe> probe = g_session->NewV8Object<TProbe>();
  EXPECT_EQ(probe->js_context(), g_session->JSContext());
  EXPECT_EQ(g_session->JSEval<int32_t>(g_dir->path() + "/e.js", "40 + 2"), 42);
  g_session->JSContextDestroy();
  EXPECT_THROW(g_session->JSEval<int32_t>(g_dir->path() + "/e.js", "1"), EAssertionFailed);
  try {
    g_session->NewV8Object<TProbe>();
    ADD_FAILURE() << "no error";
  } catch (const EAssertionFailed& e) {
    EXPECT_THAT(e.Message(), HasSubstr("Cannot create V8Object without JSContext!"));
  }
}

// The session's evaluation with callbacks: a value reaches the success callback; a script whose
// work fails later (a rejected promise) reaches the error callback and nothing is raised. A
// script that throws at once is the evaluator's synchronous failure: the error callback sees it,
// then it raises.
TEST_F(SessionEngine, EvaluationWithCallbacksCompletesThroughThem) {
  const std::string name = g_dir->path() + "/callbacks.js";
  int32_t value = 0;
  g_session->JSEval<int32_t>(name, "40 + 2", [&](const int32_t& v) { value = v; });
  EXPECT_EQ(value, 42);
  bool succeeded = false;
  std::string error;
  const auto onSuccess = [&](const int32_t&) { succeeded = true; };
  const auto onError = [&](TErrorData* data) { error = ScriptText(VELMORAN_V8_RECORD_GET(data, _error)); };
  EXPECT_NO_THROW(g_session->JSEval<int32_t>(
      name, "new Promise((resolve, reject) => { globalThis.failLater = reject; })", onSuccess, onError));
  EXPECT_TRUE(error.empty());
  Run("failLater(new TypeError('no value here'));");
  for (int pump = 0; pump < 100 && error.empty(); ++pump) g_session->JSContextProcessMessages(true);
  EXPECT_FALSE(succeeded);
  EXPECT_THAT(error, HasSubstr("no value here"));
  error.clear();
  EXPECT_THROW(g_session->JSEval<int32_t>(name, "throw new TypeError('at once')", onSuccess, onError), Exception);
  EXPECT_THAT(error, HasSubstr("at once"));
  EXPECT_FALSE(succeeded);
}

TEST_F(SessionEngine, TheTemplateOfADataClassIsLookedUpOnce) {
  RefPtr<TDataClass> memo = ClassNamed("Memo");
  RefPtr<TDataRecord> first(New<TDataRecord>(g_session, memo.get(), nullptr));
  RefPtr<TDataRecord> second(New<TDataRecord>(g_session, memo.get(), nullptr));
  Tv8Context* context = g_session->JSContext();
  TClassTemplate* found = g_session->ResolveObjectsJsClassTemplate(context, first.get());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, g_session->JSGetClassTemplate("Memo"));
  // Taken out of the engine: the second record of the class still gets it, so the
  // session did not look it up again.
  RefPtr<TClassTemplate> kept(found);
  g_session->JSEngine()->RemoveClass("Memo");
  EXPECT_EQ(g_session->ResolveObjectsJsClassTemplate(context, second.get()), found);
  // The context's teardown forgets it.
  g_session->JSContextDestroy();
  g_session->JSContextCreate(false);
  EXPECT_THROW(g_session->ResolveObjectsJsClassTemplate(g_session->JSContext(), second.get()), EAssertionFailed);
}

TEST_F(SessionEngine, ADataClassWithoutScriptClassIsAnAssertion) {
  RefPtr<TDataClass> missing = ClassNamed("Missing");
  RefPtr<TDataRecord> record(New<TDataRecord>(g_session, missing.get(), nullptr));
  try {
    g_session->ResolveObjectsJsClassTemplate(g_session->JSContext(), record.get());
    ADD_FAILURE() << "no error";
  } catch (const EAssertionFailed& e) {
    EXPECT_THAT(e.Message(), HasSubstr("DataRecord v8 Class template for data class Missing is not found!"));
  }
  // Other objects: the session has no answer, the engine decides.
  RefPtr<TProbe> probe = g_session->NewV8Object<TProbe>();
  EXPECT_EQ(g_session->ResolveObjectsJsClassTemplate(g_session->JSContext(), probe.get()), nullptr);
  // The engine asks the session first.
  RefPtr<TDataClass> note = ClassNamed("Note");
  RefPtr<TDataRecord> noteRecord(New<TDataRecord>(g_session, note.get(), nullptr));
  EXPECT_EQ(g_session->JSContext()->GetClassTemplate(noteRecord.get(), nullptr), g_session->JSGetClassTemplate("Note"));
}

TEST_F(SessionEngine, DocumentFilesAndTheirListsShowAsTheirOwnClassesLookedUpOnce) {
  struct Case {
    const char* name;
    std::function<RefPtr<Tv8Object>()> make;
  };
  const Case cases[] = {
      {"DocumentFile",
       [] { return RefPtr<Tv8Object>(New<TDocumentFile>(g_session, nullptr, nullptr, nullptr)); }},
      {"DocumentFiles", [] { return RefPtr<Tv8Object>(New<TDocumentFiles>(g_session, nullptr, nullptr)); }},
  };
  Tv8Context* context = g_session->JSContext();
  std::vector<RefPtr<TClassTemplate>> kept;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TClassTemplate* found = g_session->ResolveObjectsJsClassTemplate(context, c.make().get());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, g_session->JSGetClassTemplate(c.name));
    // Taken out of the engine: another object still gets it, so the session did not look it
    // up again.
    kept.emplace_back(found);
    g_session->JSEngine()->RemoveClass(c.name);
    EXPECT_EQ(g_session->ResolveObjectsJsClassTemplate(context, c.make().get()), found);
  }
  // A context whose engine has none fails the assertion that names the class.
  g_session->JSContextDestroy();
  g_session->JSContextCreate(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      g_session->ResolveObjectsJsClassTemplate(g_session->JSContext(), c.make().get());
      ADD_FAILURE() << "no error";
    } catch (const EAssertionFailed& e) {
      EXPECT_THAT(e.Message(), HasSubstr(std::string(c.name) + " v8 Class template is not found!"));
    }
  }
}

TEST_F(SessionEngine, ARecordListShowsAsTheListClassOfItsDataClass) {
  RefPtr<TDataClass> sheet = ClassNamed("Sheet");
  RefPtr<TDataRecords> first(New<TDataRecords>(g_session, sheet.get(), false));
  RefPtr<TDataRecords> second(New<TDataRecords>(g_session, sheet.get(), false));
  Tv8Context* context = g_session->JSContext();
  TClassTemplate* found = g_session->ResolveObjectsJsClassTemplate(context, first.get());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, g_session->JSGetClassTemplate("Sheets"));
  EXPECT_EQ(context->GetClassTemplate(second.get(), nullptr), found);
  // A record of the class still shows as the record class.
  RefPtr<TDataRecord> record(New<TDataRecord>(g_session, sheet.get(), nullptr));
  EXPECT_EQ(g_session->ResolveObjectsJsClassTemplate(context, record.get()), g_session->JSGetClassTemplate("Sheet"));

  // A plain list of a class whose list class needs a narrower native kind: the engine decides
  // (the list class's members would take the plain list for one of that kind).
  RefPtr<TDataClass> note = ClassNamed("Note");
  RefPtr<TDataRecords> notes(New<TDataRecords>(g_session, note.get(), false));
  EXPECT_EQ(g_session->ResolveObjectsJsClassTemplate(context, notes.get()), nullptr);
  EXPECT_EQ(g_session->ResolveObjectsJsClassTemplate(context, notes.get()), nullptr) << "also once known";
}

TEST_F(SessionEngine, ARecordListOfAClassWithoutAListClassIsAnAssertionNamingItsKind) {
  RefPtr<TDataClass> missing = ClassNamed("Missing");
  struct Case {
    const char* kind;
    std::function<RefPtr<TDataRecords>()> make;
  };
  const Case cases[] = {
      {"DataRecords", [&] { return RefPtr<TDataRecords>(New<TDataRecords>(g_session, missing.get(), false)); }},
      {"TGrantees", [&] { return RefPtr<TDataRecords>(New<TGrantees>(g_session, missing.get())); }},
      {"TLogChanges", [&] { return RefPtr<TDataRecords>(New<TLogChanges>(g_session, missing.get(), TRights())); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    RefPtr<TDataRecords> list = c.make();
    try {
      g_session->ResolveObjectsJsClassTemplate(g_session->JSContext(), list.get());
      ADD_FAILURE() << "no error";
    } catch (const EAssertionFailed& e) {
      EXPECT_THAT(e.Message(),
                  HasSubstr(std::string(c.kind) + " v8 Class template for data class Missing is not found!"));
    }
  }
}

TEST_F(SessionEngine, ACloneSharesTheEngineAndContextAndFreesNeitherOnTeardown) {
  Tv8Context* context = g_session->JSContext();
  {
    std::unique_ptr<TSession> clone = g_session->Clone();
    EXPECT_EQ(clone->JSEngine(), g_session->JSEngine());
    EXPECT_EQ(clone->JSContext(), context);
    clone->JSContextDestroy();
    EXPECT_FALSE(clone->JSContextCreated());
    clone->JSEngineDestroy();
    EXPECT_EQ(clone->JSEngine(), nullptr);
  }
  {
    // A clone freed while it still shares them.
    std::unique_ptr<TSession> clone = g_session->Clone();
  }
  ASSERT_EQ(g_session->JSContext(), context);
  ASSERT_NE(g_session->JSEngine(), nullptr);
  EXPECT_NO_THROW(Run("globalThis.alive = 1 + 1;"));
}

TEST_F(SessionEngine, ADebuggerThatCannotStartIsAWarning) {
  velmoran::testing::LoopbackPeer taken("127.0.0.1", velmoran::testing::LoopbackPeer::kSilent);
  g_session->Debugger().port = taken.Port();
  g_session->JSContextCreate(true);
  g_session->Debugger() = TDebuggerOptions();
  ASSERT_TRUE(g_session->JSContextCreated());
  std::vector<std::pair<int32_t, std::string>> seen;
  for (const TSeen& s : g_seen) seen.emplace_back(s.kind, s.message);
  const std::string port = std::to_string(taken.Port());
  // The warning, then what to do about it: the port, and that another program holds it.
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, std::string>>{
                      {0, "Debugging..."},
                      {1, "Only one debugging session is allowed at time."},
                      {1, "The debugger's port " + port + " (127.0.0.1:" + port +
                              ") is held by another program: end that program to debug this one. The run goes on "
                              "without the debugger."}}));
  EXPECT_FALSE(g_session->JSDebuggerWaitingForDebuggerClient());
  EXPECT_FALSE(g_session->JSDebuggerWaitForDebuggerClient());
  EXPECT_NO_THROW(Run("1"));
}

}  // namespace

namespace velmoran::testing {
TStartupSession& EngineSession() { return *g_session; }
const std::string& EngineDir() { return g_dir->path(); }
std::vector<std::pair<int32_t, std::string>> EngineReports() {
  std::vector<std::pair<int32_t, std::string>> out;
  for (const TSeen& s : g_seen) out.emplace_back(s.kind, s.message);
  return out;
}
void ClearEngineReports() { g_seen.clear(); }
}  // namespace velmoran::testing

// An object of a later layer that the session keeps; counts what the session tells it.
class TContextWatcher : public TSessionExtension {
public:
  int destroyedContexts = 0;
  int creatingContexts = 0;
  bool contextWhenCreating = true;
  void ContextDestroyed() override { ++destroyedContexts; }
  void ContextCreating() override {
    ++creatingContexts;
    contextWhenCreating = g_session->JSContextCreated();
  }
};

TEST_F(SessionEngine, ExtensionsAreToldWhenTheContextGoes) {
  TContextWatcher& watcher = g_session->Extension<TContextWatcher>();
  const int before = watcher.destroyedContexts;
  g_session->JSContextDestroy();
  EXPECT_EQ(watcher.destroyedContexts, before + 1);
  g_session->JSContextDestroy();
  EXPECT_EQ(watcher.destroyedContexts, before + 1) << "no context, nothing to tell";
  const int creating = watcher.creatingContexts;
  g_session->JSContextCreate(false);
  EXPECT_EQ(watcher.creatingContexts, creating + 1);
  EXPECT_FALSE(watcher.contextWhenCreating) << "told before the new context is made";
  // A context made over an existing one: the old one goes first, then the new one comes.
  g_session->JSContextCreate(false);
  EXPECT_EQ(watcher.destroyedContexts, before + 2);
  EXPECT_EQ(watcher.creatingContexts, creating + 2);
}

// With localization logging on, a missing translation is reported once per object and id as
// a warning; the report's action is a script function made for the object and the id.
TEST_F(SessionEngine, AMissingTranslationIsReportedOnceWithItsAction) {
  g_session->SetEnableLocalizationLogging(true);
  RefPtr<TObjectLocalization> demo(New<TObjectLocalization>(g_session, "Demo"));
  EXPECT_EQ(demo->Get("Hello"), "Hello");
  EXPECT_EQ(demo->Get("Hello"), "Hello");
  RefPtr<TObjectLocalization> other(New<TObjectLocalization>(g_session, "Other"));
  EXPECT_EQ(other->Get("Hello"), "Hello");
  g_session->SetEnableLocalizationLogging(false);
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].kind, 1);
  EXPECT_EQ(g_seen[0].message,
            "Demo resource string 'Hello' does not have translation. Double-click to add localization. Use "
            "Localization app to translate it.");
  EXPECT_EQ(g_seen[1].message.rfind("Other resource string 'Hello'", 0), 0u) << g_seen[1].message;

  const Variant action = AddLocalizationAction(*g_session, "Demo", "it's \"quoted\"");
  EXPECT_NE(TTypeHelper::VariantAsObject<Tv8Function>(action), nullptr) << "a script function";
}
