// The global functions executeSQL and executeSQLProcedure take Parameter objects after the
// statement; a value of any other kind is refused with a word on wrapping it, before the
// right check and before any transaction or request. (The class Parameter is registered
// with the query classes of this suite.)
#include <gtest/gtest.h>

#include <string>

#include "app_engine_fixture.h"
#include "client/script_api/query/sql_functions.h"

namespace velmoran::testing {
namespace {

[[maybe_unused]] const bool kRegistered = AddAppEngineRegistration([](Tv8Engine* engine) {
  RegisterExecuteSQLFunction(*engine);
  RegisterExecuteSQLProcedureFunction(*engine);
});

class SQLFunctions : public AppEngineTest {
protected:
  std::string Outcome(const std::string& call) {
    return Eval<std::string>("(() => { try { " + call + "; return 'ran'; } catch (e) { return e.message; } })()");
  }
};

TEST_F(SQLFunctions, OnlyParameterObjectsFollowTheStatement) {
  const std::string wrap = " is not a Parameter. Wrap the value in a Parameter: new Parameter(name, value).";
  // The session of the suite has no logged user: a call that gets past its arguments meets
  // the right check.
  const std::string noRight = "You do not have 'sql' right granted.";
  struct Case {
    const char* call;
    std::string outcome;
  };
  const Case cases[] = {
      {"executeSQL([], 'select 1')", noRight},
      {"executeSQL([], 'select 1', new Parameter('a', 1), new Parameter('b', 'x'))", noRight},
      {"executeSQL([], 'select 1', 5)", "executeSQL(): argument 3" + wrap},
      {"executeSQL([], 'select 1', new Parameter('a', 1), 'plain')", "executeSQL(): argument 4" + wrap},
      {"executeSQL([], 'select 1', {name: 'a', value: 1})", "executeSQL(): argument 3" + wrap},
      {"executeSQL([], 'select 1', undefined)", "executeSQL(): argument 3" + wrap},
      {"executeSQLProcedure([], 'TIDY', new Parameter('a', 1))", noRight},
      {"executeSQLProcedure([], 'TIDY', new Parameter('a', 1), null)", "executeSQLProcedure(): argument 4" + wrap},
  };
  for (const Case& c : cases) {
    const size_t calls = AppServer().Calls().size();
    EXPECT_EQ(Outcome(c.call), c.outcome) << c.call;
    if (c.outcome != noRight) EXPECT_EQ(AppServer().Calls().size(), calls) << c.call << ": nothing reached the server";
  }
}

}  // namespace
}  // namespace velmoran::testing
