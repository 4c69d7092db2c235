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
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/session/lists/icon_interface.h"
#include "client/session/session.h"
#include "common/contracts/fakes/fake_session.h"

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
  // What every record read answers while set (one data part); the fake's answer when null.
  void SetRecordRows(RefPtr<IData> rows);
  TDataArray RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, bool searchArchive,
                         ICondition* condition, ISorting* sorting, int32_t maxRecords, bool checkSecurity) override;

private:
  std::mutex fLock;  // guards both: AppRun may come from the task pool
  std::vector<std::string> fAppRuns;
  std::string fAppRunResult;
  RefPtr<IData> fRecordRows;
  std::atomic<bool> fQueries{false};
};

class TAppEngineSession : public TSession {
public:
  using TSession::TSession;
  ~TAppEngineSession() override;

  // The list holding "SYS$APP" (made on first use); GetAppDataClass finds the class in it.
  TDataClasses* GetDataClasses() override;
  // The fixture's user reads every class: its list is the same.
  TDataClasses* GetUserDataClasses() override { return GetDataClasses(); }
  TDataClasses* BuiltUserDataClasses() override { return fClasses.get(); }
  RefPtr<IIconList> GetIcons() override { return icons; }
  bool IsDeveloperMode() override { return developer; }
  // The class "SYS$APP" of the list.
  TDataClass* AppClass();

  // What the session's records take from the program; a test that gives its records files
  // puts a factory here (and takes it away again).
  TRecordSessionOptions& Options() noexcept { return fRecordOptions; }
  // What GetIcons answers; null unless a test puts a list here (and takes it away again).
  RefPtr<IIconList> icons;
  // What IsDeveloperMode answers; false unless a test sets it (and clears it again).
  bool developer = false;

  // The requests the module loader of the current context heard, in order, each as the
  // scheme followed by the request ("velmoran:Demo.Notes").
  std::vector<std::string> ModuleRequests();

protected:
  void JSContextRunStartupScripts() override;
  TDataClasses* BuiltDataClasses() override { return fClasses.get(); }

private:
  RefPtr<TDataClasses> fClasses;
};

// Adds a registration of native script classes or functions; answers true (for a static
// initialiser). Registrations added after the engine was made are not run.
bool AddAppEngineRegistration(std::function<void(Tv8Engine*)> registration);

// The session of the process and its communication session; its temporary folder (the
// cache root, without a trailing "/").
TAppEngineSession& AppSession();
TAppEngineServer& AppServer();
const std::string& AppDir();

// What the server's settings table answers (SettingsRead: one row per setting, its name and
// stored text); no rows unless a test puts some here (and takes them away again).
void SetAppServerSettings(std::vector<std::pair<std::string, std::string>> rows);

// What the session's error callback heard (kind and text) since the last clearing.
std::vector<std::pair<int32_t, std::string>> AppReports();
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

  TAppEngineSession& session() { return AppSession(); }
  Tv8Context* context() { return AppSession().JSContext(); }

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
