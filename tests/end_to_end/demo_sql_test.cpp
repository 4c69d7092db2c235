// The sample application Demo.Sql run by the program as "dora", a user who is no
// administrator but whose own grantee record grants the right "sql": the statement reaches
// the server with its parameter, a plain value among the parameters is refused before any
// request, and the logged user and its groups come from the login without a grantee request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "sql-run-password";
constexpr const char kDoraPassword[] = "dora's password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

TEST(DemoSql, AUserWhoseRecordGrantsTheRightRunsSQL) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  SampleOptions options{kPassword};
  options.users = {{"dora", kDoraPassword}};
  const auto server = test::StartSampleServer(options);
  auto run = test::NewAppRun();
  run->user = "dora";
  test::RunSampleApp(*run, *server, kDoraPassword, "Demo.Sql", R"({"town":"Basel"})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            std::string(kBom) +
                R"({"names":["Ada Lovelace","Blaise Pascal"],)"
                R"("plainValue":"executeSQL(): argument 3 is not a Parameter. Wrap the value in a Parameter: )"
                R"(new Parameter(name, value).","user":"dora","label":"Dora","administrator":false,"groups":["all"]})");
  EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";

  std::vector<std::string> statements, grantees;
  for (const RequestRecord& r : server->Requests()) {
    if (r.path == "/record/query/runsql") {
      statements.push_back(TextParam(r, "sql"));
      const std::string* params = Param(r, "params");
      EXPECT_TRUE(params && params->find("Basel") != std::string::npos) << "the parameter travels";
    }
    if (r.path.rfind("/grantee/", 0) == 0) grantees.push_back(r.path);
  }
  EXPECT_EQ(statements, std::vector<std::string>{"select NAME from Customer"}) << "the refused call sends nothing";
  EXPECT_EQ(grantees, std::vector<std::string>{}) << "the user and its groups come from the login";
}

// The same run as "demo", whose record grants no "sql" and who is no administrator: refused
// before the statement is sent.
TEST(DemoSql, AUserWithoutTheRightIsRefused) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Sql", R"({"town":"Basel"})");
  test::ExpectEnded(*run, 1);
  const std::string text = run->Error();
  EXPECT_NE(text.find("You do not have 'Execute SQL/DDL' right granted on Grantee"), std::string::npos) << text;
  for (const RequestRecord& r : server->Requests()) EXPECT_NE(r.path, "/record/query/runsql");
}

}  // namespace
