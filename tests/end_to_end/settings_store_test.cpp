// The settings store written by hand, as README.md shows it: the program reads the server's
// CA file from it (no VELMORAN_CA_FILE in the environment), and what it cannot use is named
// in the log as a warning with the file's path.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "common/services/setting_defaults.h"
#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
namespace fs = std::filesystem;

namespace {

constexpr const char kPassword[] = "store-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";
constexpr const char kExampleCAFile[] = "/home/me/velmoran-ca.pem";

// The example store of README.md: the JSON block after the line that names the file.
std::string ReadmeExample() {
  const fs::path readme = fs::path(VELMORAN_TEST_DATA).parent_path().parent_path().parent_path() / "README.md";
  const std::string text = velmoran::testing::ReadFileText(readme.string());
  const size_t named = text.find("`~/.config/velmoran/registry.json` as:");
  if (named == std::string::npos) return {};
  const size_t start = text.find("```json\n", named);
  if (start == std::string::npos) return {};
  const size_t end = text.find("```\n", start + 8);
  return end == std::string::npos ? std::string() : text.substr(start + 8, end - start - 8);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct TStoreCase {
  const char* name;
  std::string store;  // the file's text; "<ca>" is the server's CA file
  int exitCode;
  std::vector<std::string> logged;  // "<file>" is the store's path
};

// Test names and messages show the case by its name.
void PrintTo(const TStoreCase& c, std::ostream* os) { *os << c.name; }

class SettingsStore : public ::testing::TestWithParam<TStoreCase> {};

TEST_P(SettingsStore, IsReadOrTellsWhatIsNot) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const TStoreCase& c = GetParam();
  const auto server = test::StartSampleServer({kPassword});
  std::unique_ptr<test::TAppRun> run = test::NewAppRun();
  const std::string folder = run->home / ".config/velmoran";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  const std::string file = folder + "/registry.json";
  ASSERT_FALSE(c.store.empty()) << "README.md has no example store";
  velmoran::testing::WriteFileText(file, Replaced(c.store, "<ca>", server->CaFile()));

  velmoran::testing::WriteFileText(run->in, R"({"count":2,"values":[1,2]})");
  run->process = test::RunSample(*server, {run->home.path(), kPassword, {{"VELMORAN_CA_FILE", ""}}},
                                 {"-app", "Demo.Hello", "-in", run->in, "-out", run->out});
  test::ExpectEnded(*run, c.exitCode);
  if (c.exitCode == 0) EXPECT_EQ(run->Result(), std::string(kBom) + R"({"app":"Demo.Hello","count":2,"sum":3})");
  for (const std::string& text : c.logged) {
    const std::string expected = Replaced(text, "<file>", file);
    EXPECT_NE(run->process.output.find(expected), std::string::npos)
        << "no \"" << expected << "\" in\n" << run->process.output;
  }
  if (c.logged.empty()) EXPECT_EQ(run->process.output.find("WARNING: The settings store"), std::string::npos);
  // The store is the user's: reading it changes nothing in it.
  EXPECT_EQ(velmoran::testing::ReadFileText(file), Replaced(c.store, "<ca>", server->CaFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SettingsStore,
    ::testing::Values(
        // README's example, its CA file the server's: the login trusts the server.
        TStoreCase{"ReadmeExample", Replaced(ReadmeExample(), kExampleCAFile, "<ca>"), 0, {}},
        // The key's path without its leading "\" is the same key.
        TStoreCase{"PathWithoutLeadingBackslash",
                   Replaced(Replaced(ReadmeExample(), kExampleCAFile, "<ca>"), R"("\\Software)", R"("Software)"),
                   0,
                   {}},
        // The key as a member of the top level: not read, and said so.
        TStoreCase{"KeyAsMemberName",
                   R"({"\\Software\\Velmoran\\velmoran.command": {"CAFile": "<ca>"}})",
                   3,
                   {"WARNING: The settings store \"<file>\" has \"\\Software\\Velmoran\\velmoran.command\" at its top "
                    "level, which is not read: keys are read from its list \"keys\"",
                    "VELMORAN_CA_FILE"}},
        // A key of another path holding the setting.
        TStoreCase{"OtherKeyPath",
                   R"({"keys": [{"path": "\\Software\\Velmoran\\velmoran", "values": [)"
                   R"({"name": "CAFile", "type": "string", "data": "<ca>"}]}]})",
                   3,
                   {"WARNING: The settings store \"<file>\": the value \"CAFile\" of the key "
                    "\"\\Software\\Velmoran\\velmoran\" is not read: the settings are read from the key "
                    "\"\\Software\\Velmoran\\velmoran.command\""}},
        // A value the store cannot read beside a valid "CAFile": the read stops there, the CA
        // file is not used, and both the warning and the certificate's hint say so.
        TStoreCase{"BadValueBesideTheCAFile",
                   R"({"keys": [{"path": "\\Software\\Velmoran\\velmoran.command", "values": [)"
                   R"({"name": "CAFile", "type": "string", "data": "<ca>"},)"
                   R"({"name": "Flag", "type": "bool", "data": true}]}]})",
                   3,
                   {"WARNING: The settings store \"<file>\" is damaged: value \"Flag\" of "
                    "\"Software\\Velmoran\\velmoran.command\" has a bad type or data; the program reads none of "
                    "its values (the valid ones neither) and goes on without it: fix or delete it",
                    "(or in the setting \"CAFile\"). The settings were not read, so no \"CAFile\" of theirs "
                    "served: the settings store \"<file>\" is damaged: value \"Flag\""}},
        TStoreCase{"Damaged",
                   R"({"keys": )",
                   3,
                   {"WARNING: The settings store \"<file>\" is damaged: not a JSON object; the program reads none "
                    "of its values (the valid ones neither) and goes on without it: fix or delete it"}}),
    [](const ::testing::TestParamInfo<TStoreCase>& info) { return std::string(info.param.name); });

// A damaged store stops no run: the server's CA file comes from the environment, the login
// goes without the computer identifier the store would hold, the file stays as the user left
// it, and one warning names it, what is wrong and what to do.
TEST(DamagedSettingsStore, DoesNotStopTheRun) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const std::string identifierKey =
      R"({"keys": [{"path": "\\Software\\Velmoran\\velmoran.tessark\\UI", "values": [)";
  struct Case {
    const char* what;
    std::string store, why;
  } cases[] = {
      {"truncated", identifierKey, "not a JSON object"},
      {"whitespace only", "  \n", "not a JSON object"},
      {"a value of the wrong type",
       identifierKey + R"({"name": "ComponentPositions", "type": "integer", "data": "x"}]}]})",
       R"(value "ComponentPositions" of "Software\Velmoran\velmoran.tessark\UI" has a bad type or data)"},
      {"keys as an object", R"({"keys": {}})", R"("keys" is not a list)"},
  };
  const auto server = test::StartSampleServer({kPassword});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<test::TAppRun> run = test::NewAppRun();
    const std::string folder = run->home / ".config/velmoran";
    fs::create_directories(folder);
    const std::string file = folder + "/registry.json";
    velmoran::testing::WriteFileText(file, c.store);
    velmoran::testing::WriteFileText(run->in, R"({"count":2,"values":[1,2]})");
    run->process = test::RunSample(*server, {run->home.path(), kPassword, {{"VELMORAN_CA_FILE", server->CaFile()}}},
                                   {"-app", "Demo.Hello", "-in", run->in, "-out", run->out});
    test::ExpectEnded(*run, 0);
    EXPECT_EQ(run->Result(), std::string(kBom) + R"({"app":"Demo.Hello","count":2,"sum":3})");
    const std::string warning = "WARNING: The settings store \"" + file + "\" is damaged: " + c.why +
                                kDamagedStoreConsequence;
    const size_t at = run->process.output.find(warning);
    EXPECT_NE(at, std::string::npos) << run->process.output;
    EXPECT_EQ(at, run->process.output.rfind(warning)) << "one warning:\n" << run->process.output;
    EXPECT_EQ(velmoran::testing::ReadFileText(file), c.store) << "nothing is written into it";
  }
}

}  // namespace
