// What other local users and the application's scripts read of a running program in /proc:
// its environment block shows none of the secret variables, and its command line no value
// of -password or -logintoken (each overwritten at its length).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/services/crypto.h"
#include "common/services/setting_defaults.h"
#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "proc-run-password";
constexpr const char kToken[] = "openai-token-in-proc";

TEST(SecretsInProc, NeitherEnvironmentNorCommandLineShowsTheSecrets) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  // The keys get the values they have anyway, so that the run works as it would without.
  const std::vector<std::pair<std::string, std::string>> secrets = {
      {"VELMORAN_OPENAI_TOKEN", kToken},
      {kPasswordKeySetting.Environment, kPasswordKeySetting.Default},
      {kPasswordIVSetting.Environment, kPasswordIVSetting.Default},
      {kFileKeySetting.Environment, kFileKeySetting.Default},
  };
  const std::string token = EncodeLoginToken("demo", kPassword);
  struct TCase {
    const char* name;
    std::string environmentPassword;
    std::vector<std::string> switches;  // before -app
    std::string hidden;                 // the value on the command line, "" for none
  } cases[] = {
      {"from the environment", kPassword, {}, ""},
      {"-password", "unused-password-in-the-environment", {"-password", kPassword}, kPassword},
      {"-logintoken", "unused-password-in-the-environment", {"-logintoken", token}, token},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    velmoran::testing::TempDir home;
    test::TSampleRun run{home.path(), c.environmentPassword, {}};
    for (const auto& [name, value] : secrets) run.environment[name] = value;
    const std::string out = home / "result.json";
    std::vector<std::string> switches = c.switches;
    for (const char* s : {"-app", "Demo.Environment", "-out"}) switches.emplace_back(s);
    switches.push_back(out);
    const test::TProcessResult ended = test::RunSample(*server, run, switches);
    ASSERT_TRUE(ended.started);
    ASSERT_FALSE(ended.timedOut) << ended.output;
    test::ExpectNoFaultReport(ended);
    ASSERT_EQ(ended.exitCode, 0) << ended.output;
    const std::string result = velmoran::testing::ReadFileText(out);
    // What the application read of /proc is there at all.
    ASSERT_NE(result.find("\"procEnviron\":["), std::string::npos) << result;
    ASSERT_NE(result.find("\"-app\",\"Demo.Environment\""), std::string::npos) << result;
    EXPECT_EQ(result.find("VELMORAN_PASSWORD="), std::string::npos) << result;
    for (const auto& [name, value] : secrets) {
      EXPECT_EQ(result.find(name + "="), std::string::npos) << result;
      EXPECT_EQ(result.find(value), std::string::npos) << name << " in " << result;
    }
    for (const std::string& secret : {std::string(kPassword), c.environmentPassword, token})
      EXPECT_EQ(result.find(secret), std::string::npos) << secret << " in " << result;
    if (!c.hidden.empty()) {
      const std::string shown = "\"" + c.switches[0] + "\",\"" + std::string(c.hidden.size(), 'x') + "\"";
      EXPECT_NE(result.find(shown), std::string::npos) << result;
    }
  }
}

}  // namespace
