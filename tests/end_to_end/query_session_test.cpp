// The sample application Demo.QuerySession run by the program: a customer renamed inside a
// transaction scope that it commits, a message and an application run on the server, and a
// second session (one refused, one unreachable, one logged in) made current by a session
// context for a scheduler check.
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

namespace {

constexpr const char kPassword[] = "query-session-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

}  // namespace

TEST(QuerySessionSample, ScopeServicesAndASecondSession) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  const std::string arguments =
      R"({"customer":"C1","name":"Ada King","message":"Hello from a script",)"
      R"("other":{"id":"5A3E1C0000000000000000000000D001","name":"Demo.Hello","args":{"values":[1,2]}},)"
      R"("system":")" +
      test::SampleHost(*server) + R"(","unreachable":"127.0.0.1:1","password":")" + kPassword + R"("})";
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.QuerySession", arguments);
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) +
                               R"({"renamed":"Ada King","ran":{"ran":"Demo.Hello","args":"{\"values\":[1,2]}"},)"
                               R"("refused":false,"unreachable":"Server '127.0.0.1' is not accessable!",)"
                               R"("second":true})");

  // One transaction around the change: its start and its commit.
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
