// The sample application Demo.Query run by the program: a condition with a sort read on the
// task pool, an aliased column and a join of two classes, each answered by the test server
// from its records; a customer renamed and an SQL statement run inside a transaction scope
// that it commits; a message and an application run on the server; and a second session (one
// refused, one unreachable, one logged in) made current by a session context for a scheduler
// check.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(QuerySample, SelectsJoinsRunsSQLInAScopeAndWorksInASecondSession) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  // An administrator: running SQL needs the right "sql".
  const auto server = test::StartSampleServer({kPassword, false, true});
  const std::string arguments =
      R"({"customer":"C1","name":"Ada King","message":"Hello from a script",)"
      R"("other":{"id":"5A3E1C0000000000000000000000D001","name":"Demo.Hello","args":{"values":[1,2]}},)"
      R"("system":")" +
      test::SampleHost(*server) + R"(","unreachable":"127.0.0.1:1","password":")" + kPassword + R"("})";
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Query", arguments);
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) +
                               R"({"found":["Blaise Pascal","Ada Lovelace"],)"
                               R"("aliased":{"cls":"Customer_aliased_10000","titles":["Ada Lovelace","Blaise Pascal"]},)"
                               R"("joined":{"cls":"Order_anonymous_10001","rows":["First order/Ada Lovelace"]},)"
                               R"("sql":{"cls":"__anonymous_10002","names":["Ada King","Blaise Pascal"]},)"
                               R"("renamed":"Ada King","ran":{"ran":"Demo.Hello","args":"{\"values\":[1,2]}"},)"
                               R"("refused":false,"unreachable":"Server '127.0.0.1' is not accessable!",)"
                               R"("second":true,"lists":{"classes":["Customers","Customer_aliased_10000s",)"
                               R"("Order_anonymous_10001s","__anonymous_10002s"],"ownClass":true,"filtered":1}})");
  EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";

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

  // One transaction around the change and the statement: its start and its commit.
  const std::vector<std::string> transactions = server->TransactionLog();
  ASSERT_EQ(transactions.size(), 2u);
  EXPECT_EQ(transactions[0].rfind("start ", 0), 0u);
  EXPECT_EQ(transactions[1], "commit " + transactions[0].substr(6));
  const auto customer = server->StoredRecord("Customer", "C1");
  ASSERT_TRUE(customer.has_value());
  EXPECT_EQ(RowField(*customer, "NAME"), "\"Ada King\"");

  EXPECT_EQ(server->ServiceLog(),
            (std::vector<std::string>{"message 100002 Hello from a script to demo@* session -1",
                                      R"(app Demo.Hello {"values":[1,2]} wait)", "scheduler check"}));

  // The program's login, the refused one and the second session's on connections of their
  // own; the scheduler check went through the second session, which logged out at the end.
  std::vector<int> logins;
  int checkedOn = 0;
  std::vector<int> logouts;
  for (const RequestRecord& r : server->Requests()) {
    if (r.path == "/login") logins.push_back(r.connection);
    if (r.path == "/scheduler/check") checkedOn = r.connection;
    if (r.path == "/logout") logouts.push_back(r.connection);
  }
  ASSERT_EQ(logins.size(), 3u);
  EXPECT_NE(logins[1], logins[0]);
  EXPECT_NE(logins[2], logins[1]);
  EXPECT_EQ(checkedOn, logins[2]);
  EXPECT_NE(std::find(logouts.begin(), logouts.end(), logins[2]), logouts.end());
}
