// The sample application Demo.Grantees run by the program as an administrator: the members
// of the administrators' group come from "/grantee/members" in their order, a member's
// password is reset (the server sees it enciphered, never in clear) and the fixed group of
// everyone is named "all".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/services/crypto.h"
#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/json_values.h"
#include "testserver/request_params.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "grantees-run-password";
constexpr const char kNewPassword[] = "anna's new password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kAnnaID[] = "5A3E1C00000000000000000000000A01";

TEST(DemoGrantees, AnAdministratorReadsTheAdministratorsAndResetsAPassword) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, true});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Grantees",
                                      std::string(R"({"member":"anna","password":")") + kNewPassword + "\"}");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            std::string(kBom) +
                R"({"members":["anna","bob","demo"],"demoIsAdmin":true,"everyone":"all","adminIsOneObject":true})");

  std::vector<std::string> paths;
  std::vector<RequestRecord> resets;
  for (const RequestRecord& request : server->Requests()) {
    if (request.path.rfind("/grantee/", 0) == 0) paths.push_back(request.path + " " + TextParam(request, "ID"));
    if (request.path == "/grantee/password/reset") resets.push_back(request);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"/grantee/members 0000000000000000000000000000000A",
                                             std::string("/grantee/password/reset ") + kAnnaID,
                                             "/grantee/memberof 5A3E1C00000000000000000000000DE0"}));
  ASSERT_EQ(resets.size(), 1u);
  const std::string sent = TextParam(resets[0], "PWD");
  EXPECT_NE(sent, kNewPassword);
  EXPECT_EQ(sent.find(kNewPassword), std::string::npos);
  EXPECT_EQ(DecryptPassword(sent), kNewPassword);
  for (const RequestRecord& request : server->Requests())
    EXPECT_EQ(request.json.find(kNewPassword), std::string::npos) << request.path << " carries the password in clear";
}

// Without the administrators' group the same run is refused before any reset is sent.
TEST(DemoGrantees, AUserWhoIsNoAdministratorCannotResetAPassword) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword, false, false});
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Grantees", R"({"member":"anna","password":"x"})");
  test::ExpectEnded(*run, 1);
  const std::string text = run->Error();
  EXPECT_NE(text.find("User password reset is reserved for administrators only!"), std::string::npos) << text;
  for (const RequestRecord& request : server->Requests()) EXPECT_NE(request.path, "/grantee/password/reset");
}

}  // namespace
