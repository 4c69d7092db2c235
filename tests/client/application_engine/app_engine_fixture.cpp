/*
 * Provides one session with a script engine for the whole test program, backed by a fake server,
 * and a new script context for each test. Test files hand in registrations during static
 * initialization; the environment then creates a temporary directory, the session and the engine,
 * runs the registrations and exports the classes. Modules written into the applications directory
 * are found by a small loader object that the startup script installs in the context. Calls to the
 * server are answered from preset values and logged for the tests to read, while errors reported
 * by the session are collected in globals.
 */
#include "app_engine_session.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "client/records/classes/data_class.h"
#include "client/script_text/js_text.h"
#include "common/model/server_message.h"
#include "client/binding/engine/script_error.h"
#include "common/model/data.h"
#include "common/query/query.h"
#include "common/services/environment.h"
#include "platform/main_thread_queue.h"
#include "support/temp_env.h"
#include "support/main_thread_reset.h"

namespace velmoran::testing {

namespace {

// Both are owned by the environment below and are null before its SetUp and after its TearDown, so
// the accessors further down may only be used while tests run.
TAppEngineSession* g_session = nullptr;
TempDir* g_dir = nullptr;
// Entry i here and entry i of g_report_handlers belong to the same report, so the two lists must
// be filled and cleared together.
std::vector<std::pair<int32_t, std::string>> g_reports;
std::vector<Variant> g_report_handlers;  // the action handler of each report (empty: none)
// Unlike the reports, these rows are not cleared between tests; they stay until
// SetAppServerSettings replaces them.
std::vector<std::pair<std::string, std::string>> g_server_settings;


// The list is a static inside the function so that it exists at its first use: other files add to
// it from their static initializers, whose order across files is not defined.
std::vector<std::function<void(Tv8Engine*)>>& Registrations() {
  static std::vector<std::function<void(Tv8Engine*)>> registrations;
  return registrations;
}

// The definition of "SYS$APP" that the test server hands out.
std::string AppClassDefinitionText() {
  const std::filesystem::path own = std::filesystem::path(VELMORAN_TEST_DATA).parent_path();  // the test folder
  std::ifstream in(own.parent_path().parent_path() / "testserver/fixtures/classes/SYS$APP/class.xml", std::ios::binary);
  // Stopping here names the cause; otherwise an empty text would reach the definition's parser.
  if (!in) throw std::runtime_error("the definition of SYS$APP of the test server is missing");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "SYS$APP" as the server lists it: its definition preceded by the columns the server keeps
// for every record, the values of its class record (a document class with record ACLs whose
// changes are logged).
RefPtr<TDataClass> MakeAppClass(TSession& session) {
  RefPtr<TDataClass> c(New<TDataClass>(&session, session.GetChickenEggDataClass(), nullptr));
  TClassDefinition* definition = c->GetDefinition();
  definition->FromString(AppClassDefinitionText());
  // Size is a length in characters for the string types and 0 for integers and dates.
  const struct {
    const char* name;
    TFieldDataType type;
    int32_t size;
  } columns[] = {{"ID", dtFixString, 32},   {"CLS", dtVarString, 64},  {"STATUS", dtInteger, 0},
                 {"CUSR", dtFixString, 32}, {"OUSR", dtFixString, 32}, {"MUSR", dtFixString, 32},
                 {"CDAT", dtDateTime, 0},   {"MDAT", dtDateTime, 0}};
  // Numbers the columns from 0 for ID to 7 for MDAT.
  int32_t position = 0;
  for (const auto& column : columns)
    definition->Fields()->Add(column.name, "", column.name, TDataClassField::Kind::Data, column.type, Variant(),
                              column.size, 0, false, false, position++, {}, "", false, "SYS$APP", false);
  definition->Fields()->CalcDefaultFieldAttributes();
  // The ID is 31 zeros and a "2", which fills the fixed width of 32.
  const std::pair<const char*, Variant> values[] = {
      {"ID", Variant(std::string(31, '0') + "2")}, {"NAME", Variant(std::string("SYS$APP"))},
      {"JSNAME", Variant(std::string("Application"))}, {"LABEL", Variant(std::string("Application"))},
      {"CAT", Variant(std::string("System"))},                 {"FLAGS", Variant(int32_t{0x80600})}};
  for (const auto& [name, value] : values) c->InternalSetValueByIndex(c->IndexOfField(name), value, false);
  // Comes last, once the definition has all its columns and the class record its values.
  c->ReloadNormalizedFields();
  return c;
}

// The global object the module loader asks: ROOT is the applications root as a script string.
// When a test file registered the class Velmoran, the class stays the global object and only
// its loader members are replaced.
const char* const kScriptInterface = R"JS((() => {
  const fs = require('fs');
  const root = ROOT;
  const requests = [];
  const host = typeof globalThis.Velmoran === 'function' ? globalThis.Velmoran : (globalThis.Velmoran = {});
  Object.assign(host, {
    requests,
    downloadModule(kind, scheme, request, parent, d) {
      requests.push(scheme + request);
      if (scheme !== 'velmoran:' || !/^[A-Za-z0-9_$]+(\.[A-Za-z0-9_$]+)*$/.test(request)) return false;
      d.__name = request;
      d.__dir = root + request.split('.').join('/') + '/';
      d.__path = d.__dir + 'index.mjs';
      return fs.existsSync(d.__path);
    },
    loadModule(path, result) { return false; },
  });
})();
)JS";

// SetUp runs once before all tests and TearDown once after them, so the engine and its exported
// classes are shared, while contexts are made per test.
class AppEngineEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    MainThreadQueue::SetMainThread();
    g_dir = new TempDir();
    // Set before the session exists, so the paths it uses lie in the temporary directory. The
    // slash is needed because paths are built by appending to the root.
    velmoran::Environment().SetCacheRootDir(g_dir->path() + "/");
    g_session = new TAppEngineSession([] { return RefPtr<ISession>(New<TAppEngineServer>()); },
                                      [](TErrorData* data) {
                                        // The record that takes over the data ends with this
                                        // callback, so kind, message and handler are copied into
                                        // the globals.
                                        Tv8ErrorData record;
                                        record.Takeover(data);
                                        g_reports.emplace_back(record.Kind(), record.Message());
                                        g_report_handlers.push_back(record._action_handler);
                                      });
    g_session->JSEngineCreate();
    Tv8Engine* engine = g_session->JSEngine();
    // Registrations need the engine and must be complete before ExportClasses.
    for (const auto& registration : Registrations()) registration(engine);
    engine->ExportClasses();
  }
  void TearDown() override {
    // The session goes before its directory, and its destructor also takes down the script engine.
    delete g_session;
    g_session = nullptr;
    delete g_dir;
    g_dir = nullptr;
    velmoran::testing::ResetMainThread();
  }
};

// The variable exists only so that the environment is registered during static initialization,
// before the tests start. GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new AppEngineEnvironment);

}  // namespace

namespace {

// A data-class query whose reading answers no rows.
class TNoRowsQuery : public TQuery {
public:
  using TQuery::TQuery;
  TQueryDataArray ReadDataMany() override { return {}; }
  // A query can be read directly or through a prepared function, so both ways have to answer no
  // rows.
  std::function<TQueryDataArray()> PrepareReadDataMany() override {
    return [] { return TQueryDataArray{}; };
  }
};

// A transaction of the fake whose data-class queries answer no rows.
class TQueryingTransaction : public fakes::TFakeTransaction {
public:
  TQueryingTransaction(fakes::TFakeTransactionServer* server, ITransactions* open, ISession* session)
      : fakes::TFakeTransaction(server, open, session), fQuerySession(session) {}
  using fakes::TFakeTransaction::Query;
  RefPtr<IQuery> Query(const TStorageArray& storages, IDataClass* dataClass, const std::string& alias,
                       bool checkSecurity) override {
    return RefPtr<IQuery>(New<TNoRowsQuery>(fQuerySession, storages, dataClass, alias, checkSecurity));
  }

private:
  ISession* fQuerySession;  // not counted: the session outlives its transactions in tests
};

}  // namespace

RefPtr<ITransaction> TAppEngineServer::AcquireTransaction() {
  // Queries without rows are only used when the flag is set; otherwise the fake's ordinary
  // transaction is handed out.
  if (!fQueries) return fakes::TFakeSession::AcquireTransaction();
  return RefPtr<ITransaction>(New<TQueryingTransaction>(&Server(), Transactions().get(), this));
}

RefPtr<IData> TAppEngineServer::SettingsRead() {
  // The base is still called for what it does besides answering; its result is dropped in favour
  // of the table built here.
  fakes::TFakeSession::SettingsRead();
  RefPtr<TData> table(New<TData>());
  table->GetFields()->Add("NAME");
  table->GetFields()->Add("VAL");
  table->SetRecordsCount(static_cast<int32_t>(g_server_settings.size()));
  for (size_t row = 0; row < g_server_settings.size(); ++row) {
    table->SetValue(static_cast<int32_t>(row), 0, Variant(g_server_settings[row].first));
    table->SetValue(static_cast<int32_t>(row), 1, Variant(g_server_settings[row].second));
  }
  return RefPtr<IData>(table.get());
}

void TAppEngineServer::AppRun(const std::string& applicationID, const std::string& applicationName,
                              const std::string& arguments, const std::string& languages, bool wait,
                              std::string* result, std::string*) {
  std::lock_guard<std::mutex> guard(fLock);
  // A run without languages and without waiting is logged like "id1|Demo.Hello|{"a":1}||nowait".
  // The result is optional, and the last output parameter is left untouched.
  fAppRuns.push_back(applicationID + "|" + applicationName + "|" + arguments + "|" + languages + "|" +
                     (wait ? "wait" : "nowait"));
  if (result) *result = fAppRunResult;
}

void TAppEngineServer::SetRecordRows(RefPtr<IData> rows) {
  std::lock_guard<std::mutex> guard(fLock);
  // A null pointer brings back the fake's own reading in RecordsRead.
  fRecordRows = std::move(rows);
}

TDataArray TAppEngineServer::RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                         bool searchArchive, ICondition* condition, ISorting* sorting,
                                         int32_t maxRecords, bool checkSecurity) {
  {
    // Preset rows are answered whatever the condition, sorting or maximum says. The inner block
    // releases the lock before the base class is called.
    std::lock_guard<std::mutex> guard(fLock);
    if (fRecordRows) return {fRecordRows};
  }
  return fakes::TFakeSession::RecordsRead(transaction, dataClass, storage, searchArchive, condition, sorting,
                                          maxRecords, checkSecurity);
}

void TAppEngineServer::PostServerMessage(int64_t sessionID, const std::string& granteeName,
                                         const std::string& computer, IServerMessage* message, bool propagated) {
  fakes::TFakeSession::PostServerMessage(sessionID, granteeName, computer, message, propagated);
  std::lock_guard<std::mutex> guard(fLock);
  // A missing message is logged as "-", so the entry keeps its four parts.
  fPostedMessages.push_back(std::to_string(sessionID) + "|" + granteeName + "|" + computer + "|" +
                            (message ? message->ToString() : std::string("-")));
}

std::vector<std::string> TAppEngineServer::PostedMessages() {
  std::lock_guard<std::mutex> guard(fLock);
  return fPostedMessages;
}

std::vector<std::string> TAppEngineServer::AppRuns() {
  std::lock_guard<std::mutex> guard(fLock);
  return fAppRuns;
}

void TAppEngineServer::SetAppRunResult(const std::string& result) {
  std::lock_guard<std::mutex> guard(fLock);
  fAppRunResult = result;
  // Starts a new log together with the new result, so a test that sets one sees only its own runs.
  fAppRuns.clear();
}

TAppEngineSession::~TAppEngineSession() {
  // The classes refer to the session: they go while it still stands.
  JSEngineDestroy();
  fClasses = nullptr;
}

TDataClasses* TAppEngineSession::GetDataClasses() {
  if (!fClasses) {
    // The list is stored before the class is built, so a nested call during MakeAppClass finds it
    // instead of starting over.
    fClasses = RefPtr<TDataClasses>(New<TDataClasses>(this, true));
    fClasses->AppendClass(MakeAppClass(*this).get());
  }
  return fClasses.get();
}

TDataClass* TAppEngineSession::AppClass() { return GetDataClasses()->GetByName("SYS$APP"); }

// The script joins the requests with line breaks and the loop splits them again; an empty list
// gives no lines. The loader notes a request before checking it, so refused modules are included.
// The list belongs to the context and starts empty with each new one.
std::vector<std::string> TAppEngineSession::ModuleRequests() {
  std::vector<std::string> out;
  std::istringstream text(JSEval<std::string>(Environment().AppsRootDir() + "__requests.js",
                                               "Velmoran.requests.join('\\n')"));
  for (std::string line; std::getline(text, line);) out.push_back(line);
  return out;
}

void TAppEngineSession::JSContextRunStartupScripts() {
  std::string text = kScriptInterface;
  // Only the first ROOT is replaced, which has to be the one assigned to root. The literal brings
  // its own quotes, so the placeholder stands without any. If the word vanished from the script,
  // replace would throw out_of_range.
  text.replace(text.find("ROOT"), 4, JsStringLiteral(Environment().AppsRootDir()));
  JSContext()->Run(Environment().AppsRootDir() + "__velmoran.js", text);
}

bool AddAppEngineRegistration(std::function<void(Tv8Engine*)> registration) {
  Registrations().push_back(std::move(registration));
  // The constant answer lets a test file call this as the initializer of a namespace-scope
  // variable, as there is no other place to run code before SetUp.
  return true;
}

TAppEngineRoles& AppSession() { return *g_session; }
TAppEngineSession& AppEngineSession() { return *g_session; }
TOwnedSession CloneOfAppSession() {
  // release() gives up the clone's reference without dropping it, and TOwnedSession takes it over.
  return TOwnedSession(g_session->Clone().release());
}
TAppEngineServer& AppServer() { return *dynamic_cast<TAppEngineServer*>(g_session->op()); }
const std::string& AppDir() { return g_dir->path(); }

std::vector<std::pair<int32_t, std::string>> AppReports() { return g_reports; }
std::vector<Variant> AppReportHandlers() { return g_report_handlers; }
void ClearAppReports() {
  g_reports.clear();
  g_report_handlers.clear();
}

void SetAppServerSettings(std::vector<std::pair<std::string, std::string>> rows) {
  g_server_settings = std::move(rows);
}

std::string AppModulePath(const std::string& name) {
  std::string relative = name;
  for (char& c : relative)
    if (c == '.') c = '/';
  return Environment().AppsRootDir() + relative + "/index.mjs";
}

std::string WriteAppModule(const std::string& name, const std::string& text) {
  const std::string path = AppModulePath(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // script can import it.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void AppEngineTest::SetUp() {
  ASSERT_NE(g_session, nullptr);
  g_session->JSContextCreate(false);
  // Clearing after the context is made also drops what its startup reported.
  ClearAppReports();
}

void AppEngineTest::TearDown() {
  g_session->JSContextDestroy();
  // Runs what is still queued now, so that it does not reach into the next test.
  MainThreadQueue::Drain();
}

// One round handles script messages first, then the main thread's queue. The short sleep gives
// other threads a chance to deliver work for the next round.
void AppEngineTest::Pump() {
  g_session->JSContextProcessMessages(false);
  MainThreadQueue::Drain();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string AppEngineTest::ScriptName() { return Environment().AppsRootDir() + "__test.js"; }

}  // namespace velmoran::testing
