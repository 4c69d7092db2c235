// The sample application Demo.SystemRecords run by the program: records of the system classes
// that a query finds are native records of their kind, in lists of their kind. An application
// read by App.selectAsync answers its name, becomes the base of a new application and starts
// an instance of itself, whose run's result (with what the sample found) ends the run; a
// grantee read by Grantee.selectAsync receives rights on that application's record, which the
// server is asked to store for the grantee's ID.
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

constexpr const char kPassword[] = "system-records-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kAnnaID[] = "5A3E1C00000000000000000000000A01";

TEST(DemoSystemRecords, QueriedApplicationsAndGranteesAreNativeRecordsOfTheirKind) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, true});
  server->SetReply("/right/grant", Reply{});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.SystemRecords",
                                      R"({"application":"Demo.Hello","grantee":"anna","rights":["r"]})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(), std::string(kBom) + R"({"app":"Demo.Hello","count":{"apps":"Apps","app":{"name":"Demo.Hello","isApp":true},)"
                                  R"("base":"Demo.Hello","grantees":"Grantees","grantee":{"name":"anna","isGrantee":true}},)"
                                  R"("sum":6})");
  EXPECT_EQ(run->process.errors, "") << "a normal run writes nothing to standard error";

  std::vector<RequestRecord> grants;
  for (const RequestRecord& request : server->Requests())
    if (request.path == "/right/grant") grants.push_back(request);
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(TextParam(grants[0], "ID"), kHelloAppID);
  EXPECT_EQ(TextParam(grants[0], "GRANTEE"), kAnnaID);
  EXPECT_NE(TextParam(grants[0], "ACL").find("anna:r"), std::string::npos) << TextParam(grants[0], "ACL");
}

}  // namespace
