// The script classes Session, SessionContext and TransactionScope and the global functions
// of server services, over the fixture's recording communication session: a second session
// whose login the server refuses, session contexts closed out of order, scopes that share
// the session's one transaction, and a scope that the engine collects uncommitted.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_engine_fixture.h"
#include "client/binding/engine/type_helper.h"
#include "client/script_api/session/session_functions.h"
#include "client/script_api/session/session_js.h"
#include "client/script_api/session/transaction_scope_js.h"
#include "client/session/script_objects/transaction_scope.h"
#include "common/services/log.h"
#include "script_class_rows.h"

namespace velmoran::testing {
namespace {

// Runs scripts against the session classes and checks both what the script gets back and which
// requests the recording server noted. Outcome turns a script's result or error into text, while
// SessionOf and Current reach the native sessions behind it. The server's lists may already hold
// earlier entries, so a test notes their length before acting and afterwards reads only from that
// index on.
[[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* engine) {
  RegisterScriptClassRows(*engine, {"Session", "SessionContext", "TransactionScope"});
  RegisterSendMessageFunction(*engine);
  RegisterRestartServerFunction(*engine);
  RegisterEndSessionFunction(*engine);
  RegisterRunAppOnServerFunction(*engine);
  RegisterSchedulerCheckFunction(*engine);
});

class SessionClasses : public AppEngineTest {
protected:
  // The body is placed inside a function, so it must return its value. A string comes back with
  // its JSON quotes, which is why 'done' is expected as "done" in quotes.
  std::string Outcome(const std::string& body) {
    return Eval<std::string>("(() => { try { return JSON.stringify((() => {" + body +
                             "})()); } catch (e) { return 'Error: ' + (e.message ?? e); } })()");
  }
  // The session of the script's global `name` (a Session object).
  TSession* SessionOf(const std::string& name) {
    // A global that holds no Session object gives null, so callers assert the result before they
    // dereference it.
    auto* session = TTypeHelper::VariantAsObject<TSessionJS>(Eval<Variant>(name));
    return session ? session->Session() : nullptr;
  }
  // The engine's current session, which an open SessionContext replaces. Tests cast the expected
  // session to the same base class so that the two addresses are comparable.
  TSessionBase* Current() { return session().ScriptHost().JSEngine()->Session(); }
  // The transaction requests the server heard since `from`.
  std::vector<std::string> TransactionCalls(size_t from) {
    const std::vector<std::string> calls = AppServer().Server().Calls();
    // Clamping `from` to the list's size keeps the start iterator valid: with 3 calls and `from` 5
    // the result is empty instead of a range that begins past the end.
    return std::vector<std::string>(calls.begin() + static_cast<std::ptrdiff_t>(std::min(from, calls.size())),
                                    calls.end());
  }
  size_t TransactionCallCount() { return AppServer().Server().Calls().size(); }
};

TEST_F(SessionClasses, ARefusedLoginLeavesASessionThatIsNotValidAndTheScriptsGlobalsAlone) {
  // The recording server answers a login without the user's row: refused, without an error.
  EXPECT_EQ(Outcome("globalThis.sessionStorage = 'kept';"
                    "const s = new Session('host:1', 'anna', 'secret');"
                    "return [s.isValid, s instanceof Session, sessionStorage];"),
            R"([false,true,"kept"])");
  // A plain object and a missing argument are refused with the same message.
  EXPECT_EQ(Outcome("return new SessionContext({});"), "Error: SessionContext expects a Session.");
  EXPECT_EQ(Outcome("return new SessionContext();"), "Error: SessionContext expects a Session.");
  // Neither the refused login nor the failed contexts changed the current session.
  EXPECT_EQ(Current(), static_cast<TSessionBase*>(&session().ScriptHost()));
}

TEST_F(SessionClasses, ContextsClosedOutOfOrderLeaveTheNewerCurrent) {
  // The sessions and contexts are globals so that they stay reachable between the separate Eval
  // calls below.
  Eval<std::string>(
      "globalThis.a = new Session('a:1', 'u', 'p'); globalThis.b = new Session('b:1', 'u', 'p');"
      "globalThis.ca = new SessionContext(a); globalThis.cb = new SessionContext(b); ''");
  TSession* a = SessionOf("a");
  TSession* b = SessionOf("b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // The context opened last wins: cb was made after ca, so b is current.
  EXPECT_EQ(Current(), static_cast<TSessionBase*>(&ScriptHostOf(*b)));
  Eval<std::string>("ca.close(); ''");
  EXPECT_EQ(Current(), static_cast<TSessionBase*>(&ScriptHostOf(*b))) << "the older context left the middle of the stack";
  // Closing ca again has no effect, and closing cb goes straight back to the fixture's session,
  // because a's entry has already left the stack.
  Eval<std::string>("ca.close(); cb.close(); ''");
  EXPECT_EQ(Current(), static_cast<TSessionBase*>(&session().ScriptHost()));
  // A repeated close with no context left open must not remove the fixture's own session.
  Eval<std::string>("cb.close(); ''");
  EXPECT_EQ(Current(), static_cast<TSessionBase*>(&session().ScriptHost()));
}

TEST_F(SessionClasses, TheScopesOfASessionShareItsOneTransaction) {
  const size_t from = TransactionCallCount();
  // Two scopes and four calls on them lead to just two requests; the repeated commit and the late
  // rollback on `one` send nothing.
  EXPECT_EQ(Outcome("const one = new TransactionScope(), two = new TransactionScope();"
                    "one.commit(); one.commit(); one.rollback(); two.commit(); return 'done';"),
            R"("done")");
  std::vector<std::string> calls = TransactionCalls(from);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].rfind("start ", 0), 0u);
  // substr(6) skips the six characters of "start ", leaving the transaction's id, so the commit
  // must name the transaction that was started.
  EXPECT_EQ(calls[1], "commit " + calls[0].substr(6));
  // Holding a reference keeps the object alive, so the equal address checked below means the same
  // transaction and not a new one at a reused address.
  RefPtr<ITransaction> kept = session().CachesAndSettings().ScopeTransaction();
  ASSERT_TRUE(kept);

  // The session keeps its scope transaction: the next scope starts it again; a rollback ends it.
  EXPECT_EQ(Outcome("new TransactionScope().rollback(); return 'done';"), R"("done")");
  EXPECT_EQ(session().CachesAndSettings().ScopeTransaction().get(), kept.get());
  // Skips the start and commit already checked above.
  calls = TransactionCalls(from + 2);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], "rollback " + calls[0].substr(6));
}

TEST_F(SessionClasses, AScopeWhoseStartFailsIsNotMade) {
  const size_t from = TransactionCallCount();
  // Makes the scope's start request fail, and the constructor passes the error on to the script.
  AppServer().Server().FailNextRequest();
  EXPECT_EQ(Outcome("return new TransactionScope();"), "Error: server unavailable");
  EXPECT_TRUE(session().CachesAndSettings().ScopeTransaction()) << "the session keeps the acquired transaction";
  EXPECT_EQ(Outcome("new TransactionScope().commit(); return 'done';"), R"("done")");
  // The later scope's start and commit account for both entries, so the failed start is not in the
  // list.
  EXPECT_EQ(TransactionCalls(from).size(), 2u);
}

TEST_F(SessionClasses, AScopeCollectedUncommittedCommitsWithAWarning) {
  const size_t from = TransactionCallCount();
  // The scope is made inside a function that returns nothing, so no script reference keeps it from
  // being collected.
  Eval<std::string>("(() => { new TransactionScope(); })(); ''");
  // One collection may not be enough for the commit to go out, so each round collects again until
  // the start and the commit are both recorded.
  ASSERT_TRUE(PumpUntil([&] {
    Eval<std::string>("gc(); ''");
    return TransactionCalls(from).size() == 2;
  }));
  const std::vector<std::string> calls = TransactionCalls(from);
  EXPECT_EQ(calls[1], "commit " + calls[0].substr(6));
  // The log file's name is read through the concrete TLog, so the test needs that logger to be the
  // one installed.
  auto* log = dynamic_cast<TLog*>(&Log());
  ASSERT_NE(log, nullptr);
  std::ifstream file(log->FileName(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The searched text includes the transaction's id, so a warning about another scope cannot
  // satisfy the check.
  EXPECT_NE(text.find("] WARNING: a TransactionScope was neither committed nor rolled back; its transaction " +
                      calls[0].substr(6) + " is committed now."),
            std::string::npos)
      << "a warning, not an error";
}

TEST_F(SessionClasses, TheGlobalFunctionsReachTheServerThroughTheCurrentSession) {
  AppServer().SetAppRunResult("{\"sum\":3}");
  const size_t from = AppServer().Calls().size();
  const size_t postedFrom = AppServer().PostedMessages().size();
  // runAppOnServer returns the server's JSON as a string, so Outcome quotes it a second time and
  // the inner quotes appear escaped.
  EXPECT_EQ(Outcome("sendMessage('Hello', 'demo', 'PC1'); sendMessage('All'); restartServer(); endSession(12);"
                    "schedulerCheck(); return runAppOnServer('id1', 'Demo.Hello', '{\"a\":1}', true);"),
            R"("{\"sum\":3}")");
  // This list is compared whole, not from an earlier index, so the test relies on no app run
  // having been recorded before it.
  EXPECT_EQ(AppServer().AppRuns(), (std::vector<std::string>{"id1|Demo.Hello|{\"a\":1}||wait"}));
  std::vector<std::string> services;
  const std::vector<std::string> calls = AppServer().Calls();
  // Other services may be called in between; only these four are kept, in the order they arrived.
  for (size_t i = from; i < calls.size(); ++i)
    if (const std::string& call = calls[i];
        call == "PostServerMessage" || call == "ServerRestart" || call == "EndSession" || call == "SchedulerRecheck")
      services.push_back(call);
  EXPECT_EQ(services, (std::vector<std::string>{"PostServerMessage", "PostServerMessage", "ServerRestart", "EndSession",
                                                "SchedulerRecheck"}));
  // sendMessage posts a notification (type 100002) to every session of the user and computer.
  const std::vector<std::string> posted = AppServer().PostedMessages();
  // A user or computer left out is posted as an empty field, as in the second message.
  EXPECT_EQ(std::vector<std::string>(posted.begin() + static_cast<std::ptrdiff_t>(postedFrom), posted.end()),
            (std::vector<std::string>{R"(-1|demo|PC1|{"_type":100002,"_message":"Hello"})",
                                      R"(-1|||{"_type":100002,"_message":"All"})"}));
}

}  // namespace
}  // namespace velmoran::testing
