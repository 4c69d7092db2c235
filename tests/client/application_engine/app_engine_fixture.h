// The engine fixture of the application tests: one session with its script engine for the
// whole process (made on the test's main thread), and a context of its own for each test.
//
// The session works over the fake communication session, with a temporary folder as cache
// root, so that the applications root (Environment().AppsRootDir()) lies inside it. Its
// class list holds the application class "SYS$APP"; its start-up scripts are replaced by a
// minimal global object Velmoran whose module loader maps "velmoran:<NAME>" to
// <applications root>/<NAME with "." as "/">/index.mjs and records every request (with the
// class Velmoran registered, that loader replaces the class's own loader members).
//
// Test files register their native script classes at static-initialisation time:
//   [[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* e) { ... });
// The registrations run after the engine is made and before its classes are exported.
//
// Tests reach the session through its roles and the fixture's knobs (TAppEngineRoles); this
// header names the session ahead only, so a test compiles against the session's definition
// only when it includes app_engine_session.h.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/binding/engine/v8_context.h"
#include "client/binding/engine/v8_engine.h"
#include "client/marshalling/script_eval.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/session/lists/icon_interface.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host_objects.h"
#include "client/session/roles/session_roles.h"
#include "common/contracts/fakes/fake_session.h"
#include "support/owned_session.h"

namespace velmoran {
class TDataClass;
}  // namespace velmoran

namespace velmoran::testing {

// The communication session under the session: AppRun notes its arguments (as
// "id|name|arguments|languages|wait") and answers appRunResult; with queries on, its
// transactions make data-class queries that answer no rows (selects run without a server);
// the rest as the fake does.
class TAppEngineServer : public fakes::TFakeSession {
public:
  RefPtr<ITransaction> AcquireTransaction() override;
  // Off (the default): queries are empty references, as for the fake.
  void SetQueries(bool on) { fQueries = on; }

  // The rows of SetAppServerSettings.
  RefPtr<IData> SettingsRead() override;
  void AppRun(const std::string& applicationID, const std::string& applicationName, const std::string& arguments,
              const std::string& languages, bool wait, std::string* result, std::string* meta) override;
  std::vector<std::string> AppRuns();
  void SetAppRunResult(const std::string& result);
  // Recorded as the fake records it, and kept as "<session>|<user>|<host>|<message text>".
  void PostServerMessage(int64_t sessionID, const std::string& granteeName, const std::string& computer,
                         IServerMessage* message, bool propagated) override;
  std::vector<std::string> PostedMessages();
  // What every record read answers while set (one data part); the fake's answer when null.
  void SetRecordRows(RefPtr<IData> rows);
  TDataArray RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, bool searchArchive,
                         ICondition* condition, ISorting* sorting, int32_t maxRecords, bool checkSecurity) override;

private:
  std::mutex fLock;  // guards the fields below: AppRun may come from the task pool
  std::vector<std::string> fAppRuns;
  std::vector<std::string> fPostedMessages;
  std::string fAppRunResult;
  RefPtr<IData> fRecordRows;
  std::atomic<bool> fQueries{false};
};

// The fixture's session as its tests reach it: the session's roles (TSessionRoles: the record
// gateway, the script host, the login, the caches and settings, the typed lists) and the
// fixture's own knobs. The session itself, TAppEngineSession (app_engine_session.h), implements
// it; a test includes that header only when the session is its subject.
class TAppEngineRoles : public virtual TSessionRoles {
public:
  // The class "SYS$APP" of the session's class list.
  virtual TDataClass* AppClass() = 0;
  // What the session's records take from the program; a test that gives its records files
  // puts a factory here (and takes it away again).
  virtual TRecordSessionOptions& Options() noexcept = 0;
  // The requests the module loader of the current context heard, in order, each as the
  // scheme followed by the request ("velmoran:Demo.Notes").
  virtual std::vector<std::string> ModuleRequests() = 0;
  // Makes the session's context (AppEngineTest::SetUp does), and destroys it (TearDown does).
  virtual void JSContextCreate(bool debug) = 0;
  virtual void JSContextDestroy() = 0;
  // One pump of the context (more passes when asked for high priority); answers whether the
  // engine had work.
  virtual bool JSContextProcessMessages(bool highPriority) = 0;

  // What the session's GetIcons answers; null unless a test puts a list here (and takes it
  // away again).
  RefPtr<IIconList> icons;
  // What the session's IsDeveloperMode answers; false unless a test sets it (and clears it
  // again).
  bool developer = false;

protected:
  TAppEngineRoles() = default;
  ~TAppEngineRoles() = default;
};

// Adds a registration of native script classes or functions; answers true (for a static
// initialiser). Registrations added after the engine was made are not run.
bool AddAppEngineRegistration(std::function<void(Tv8Engine*)> registration);

// The session of the process and its communication session; its temporary folder (the
// cache root, without a trailing "/").
TAppEngineRoles& AppSession();
TAppEngineServer& AppServer();
const std::string& AppDir();
// A clone of the session of the process (TSession::Clone: over a communication session of its
// own, not logged in), reached through its roles.
TOwnedSession CloneOfAppSession();

// What the server's settings table answers (SettingsRead: one row per setting, its name and
// stored text); no rows unless a test puts some here (and takes them away again).
void SetAppServerSettings(std::vector<std::pair<std::string, std::string>> rows);

// What the session's error callback heard (kind and text) since the last clearing.
std::vector<std::pair<int32_t, std::string>> AppReports();
// The action handler each of those reports carried, in the same order (empty: none).
std::vector<Variant> AppReportHandlers();
void ClearAppReports();

// The file that "velmoran:<name>" names: <applications root>/<name with "." as "/">/index.mjs.
std::string AppModulePath(const std::string& name);
// Writes that file (folders made as needed); answers its path.
std::string WriteAppModule(const std::string& name, const std::string& text);

// The names and declarations of a class's member list, in order.
template <class List>
std::vector<std::pair<std::string, std::string>> Members(const List& list) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& member : list) out.emplace_back(member->Name(), member->Desc());
  return out;
}

// A test with a context of its own: made in SetUp (reports cleared), destroyed in TearDown.
class AppEngineTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  TAppEngineRoles& session() { return AppSession(); }
  Tv8Context* context() { return AppSession().ScriptHost().JSContext(); }

  // Evaluates the source in the context, as a script in the applications root.
  template <class T>
  T Eval(const std::string& source) {
    return velmoran::Eval<T>(context(), ScriptName(), source);
  }
  // One pump of the context's messages, then the main thread's queue.
  void Pump();
  // Pumps until the condition holds, a bounded number of times; answers the condition.
  template <class Cond>
  bool PumpUntil(Cond cond) {
    for (int i = 0; i < 2000 && !cond(); ++i) Pump();
    return cond();
  }

private:
  static std::string ScriptName();
};

}  // namespace velmoran::testing
