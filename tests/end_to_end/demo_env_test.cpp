// The sample application Demo.Env: what the environment tells a script, the session's users,
// groups and storages through Management, a program started without a shell, a desktop
// shortcut that the freedesktop validator accepts, and the certificates of the user and
// their groups as records.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

constexpr const char kPassword[] = "env-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

TEST(DemoEnv, EnvironmentManagementExecAndShortcut) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  auto run = test::NewAppRun();
  const std::string shortcuts = run->home.path() + "/shortcuts";
  ASSERT_EQ(mkdir(shortcuts.c_str(), 0700), 0);
  test::RunSampleApp(*run, *server, kPassword, "Demo.Env", R"({"shortcuts":")" + shortcuts + R"("})");
  test::ExpectEnded(*run, 0);
  EXPECT_EQ(run->Result(),
            std::string(kBom) +
                R"({"systemName":"Sample","languages":{"many":true,"german":"German"},"rootDir":true,"user":"demo",)"
                R"("password":")" + kPassword + R"(","token":true,"modes":[true,false,false],"theme":[true,false,false],"args":true,)"
                R"("loggedUsers":0,"unlock":"Forced unlocking of records is reserved for administrators only!",)"
                R"("users":["anna","bob","carl","demo","dora"],"groups":["admin","all","dev"],)"
                R"("storages":["ARCHIVE","MAIN","SYSTEM"],"exec":true,"execWithArgs":true,"missing":2,"lastError":2,)"
                R"("shortcut":true,"constructors":["Cannot create \"os\" object on its own. os has only static members.",)"
                R"("Cannot create \"Environment\" object on its own. Environment has only static members.",)"
                R"("Cannot create \"Management\" object on its own. Management has only static members."],)"
                R"("certificates":["K1:Demo signing key:true","K2:Team key:true"]})");

  // The shortcut: Tool.exe became Tool.desktop, which the validator accepts, and whose Exec
  // line keeps each argument one word.
  const std::string desktop = shortcuts + "/Tool.desktop";
  const std::string text = velmoran::testing::ReadFileText(desktop);
  EXPECT_NE(text.find("Exec=/usr/bin/printf \"%%s|%%s\" \"two words\" \"it's\"\n"), std::string::npos) << text;
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("desktop-file-validate '" + desktop + "'").c_str()), 0) << text;
  }
}

// The password a script reads is the one the run logged in with, as given, from each of its
// sources (the run above takes it from the environment).
TEST(DemoEnv, PasswordAsGivenWhereverItCameFrom) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const auto server = test::StartSampleServer({kPassword});
  struct TCase {
    const char* name;
    std::vector<std::string> switches;  // after -app, -in and -out
    std::string input;                  // standard input
  } cases[] = {
      {"-password", {"-password", kPassword}, ""},
      {"-passwordstdin", {"-passwordstdin"}, std::string(kPassword) + "\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = test::NewAppRun();
    run->input = c.input;
    const std::string shortcuts = run->home.path() + "/shortcuts";
    ASSERT_EQ(mkdir(shortcuts.c_str(), 0700), 0);
    // The environment's password would fail the login: the one given wins.
    test::RunSampleApp(*run, *server, "not-the-password", "Demo.Env", R"({"shortcuts":")" + shortcuts + R"("})",
                       c.switches);
    test::ExpectEnded(*run, 0);
    EXPECT_NE(run->Result().find(R"("password":")" + std::string(kPassword) + R"(",)"), std::string::npos)
        << run->Result();
  }
}

}  // namespace
