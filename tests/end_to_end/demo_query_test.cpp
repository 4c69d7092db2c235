// The sample application Demo.Query run by the program: a condition with a sort read on the
// task pool, an aliased column, a join of two classes and an SQL statement, each answered by
// the test server from its records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;
using ::testing::HasSubstr;

namespace {

constexpr const char kPassword[] = "query-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

}  // namespace

TEST(QuerySample, SelectsJoinsAndRunsSQL) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  // An administrator: running SQL needs the right "sql".
  const auto server = test::StartSampleServer({kPassword, false, true});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Query", "{}");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) +
                               R"({"found":["Blaise Pascal","Ada Lovelace"],)"
                               R"("aliased":{"cls":"Customer_aliased_10000","titles":["Ada Lovelace","Blaise Pascal"]},)"
                               R"("joined":{"cls":"Order_anonymous_10001","rows":["First order/Ada Lovelace"]},)"
                               R"("sql":{"cls":"__anonymous_10002","names":["Ada Lovelace","Blaise Pascal"]}})");

  // The queries as JSON objects the server read, and the statement.
  std::vector<std::string> selects, statements;
  for (const RequestRecord& r : server->Requests()) {
    if (r.path == "/record/query/select") selects.push_back(*Param(r, "select"));
    if (r.path == "/record/query/runsql") statements.push_back(TextParam(r, "sql"));
  }
  ASSERT_EQ(selects.size(), 3u);
  EXPECT_THAT(selects[0], HasSubstr(R"("field":"NAME")"));
  EXPECT_THAT(selects[0], HasSubstr(R"("value":"a")"));
  EXPECT_THAT(selects[0], HasSubstr(R"("order":[{"field":"Customer.NAME","sort":"desc"}])"));
  EXPECT_THAT(selects[1], HasSubstr(R"("alias":"title")"));
  EXPECT_THAT(selects[2], HasSubstr(R"("joinType":"inner join")"));
  EXPECT_EQ(statements, std::vector<std::string>{"select NAME from Customer"});
}
