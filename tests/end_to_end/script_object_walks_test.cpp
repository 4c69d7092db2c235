// The objects that native members hand to scripts, walked as JSON.stringify walks them (its
// own keys, then each key's value) and as the iterators of the lists walk them, on a copy of
// the sample system in which Customer keeps per-record security (FLAGS 1024) and its records
// carry the access list "demo:r,w". The application of data/walks answers, per case, the JSON
// text of its value or the error it raised; its case "return" answers a record list itself,
// which the program's result goes through JSON.stringify as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "end_to_end/sample_run.h"
#include "support/temp_env.h"
#include "testserver/sample_system.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

namespace fs = std::filesystem;

constexpr const char kPassword[] = "walks-run-password";
constexpr const char kBom[] = "\xEF\xBB\xBF";

// Replaces the one occurrence of `from` in the file.
void ReplaceInFile(const fs::path& file, const std::string& from, const std::string& to) {
  std::string text = velmoran::testing::ReadFileText(file.string());
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << file << " lacks " << from;
  text.replace(at, from.size(), to);
  velmoran::testing::WriteFileText(file.string(), text);
}

// The sample folder with per-record security on Customer and the application Demo.Walks.
void PrepareSample(const std::string& folder) {
  fs::copy(SampleFolder(), folder, fs::copy_options::recursive);
  const fs::path root(folder);
  ReplaceInFile(root / "records/SYS$CLASS/Customer.json", "\"FLAGS\": 0,", "\"FLAGS\": 1024,");
  for (const char* id : {"C1", "C2"})
    ReplaceInFile(root / "records/Customer" / (std::string(id) + ".json"), "\"CLS\": \"Customer\",",
                  "\"CLS\": \"Customer\",\n  \"ACL\": \"demo:r,w\",");
  velmoran::testing::WriteFileText((root / "records/SYS$APP/Demo.Walks.json").string(), R"({
  "ID": "5A3E1C0000000000000000000000D7A1",
  "NAME": "Demo.Walks",
  "TYP": "A",
  "LABEL": "Walks",
  "DESCRIPTION": "Walks the objects that native members hand to scripts.",
  "CAT": "Demo",
  "VER": "5A3E1C0000000000000000000000D7AA",
  "ACL": "demo:r,x,fa"
}
)");
  fs::create_directories(root / "files/Demo.Walks");
  fs::copy_file(fs::path(VELMORAN_TEST_DATA) / "walks/index.mjs", root / "files/Demo.Walks/index.mjs");
}

// The result of Demo.Walks run with that case, as an administrator, on such a sample; the run
// is expected to end with 0.
std::string RunWalks(const std::string& caseName) {
  velmoran::testing::TempDir sample;
  PrepareSample(sample / "sample");
  const auto server = test::StartSampleServer({kPassword, false, true}, sample / "sample");
  const auto run = test::RunSampleApp(*server, kPassword, "Demo.Walks", R"({"case":")" + caseName + "\"}");
  test::ExpectEnded(*run, 0);
  return run->Result();
}

// The text of one case of the result object ({"case": "<JSON text or error>"}).
std::string CaseText(const std::string& result, const std::string& name) {
  const std::string key = "\"" + name + "\":\"";
  const size_t at = result.find(key);
  if (at == std::string::npos) return "(no case " + name + ")";
  std::string text;
  for (size_t i = at + key.size(); i < result.size() && result[i] != '"'; ++i) {
    if (result[i] == '\\' && i + 1 < result.size()) ++i;
    text += result[i];
  }
  return text;
}

struct TWalkCase {
  const char* name;
  std::vector<std::string> shows;  // texts the JSON holds
};

TEST(ScriptObjectWalks, JsonAndIteratorsWalkEveryHandedOutObject) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const std::string result = RunWalks("all");

  // A grantee shows as its identity; a record's fields are its class's getters, not its own
  // properties, so a record shows by its state, its rights and what it leads to.
  const TWalkCase cases[] = {
      {"members", {R"("name":"anna")", R"("name":"bob")"}},
      {"memberOf", {R"("name":"admin")", R"("name":"all")"}},
      {"admin", {R"({"id":"0000000000000000000000000000000A","name":"admin")"}},
      {"everyone", {R"("name":"all")"}},
      {"granteeList", {R"("name":"anna")", R"("name":"dora")"}},
      {"rights", {R"([{"denied":[],"allowed":["r","w"],"grantee":{"id":"5A3E1C00000000000000000000000DE0","name":"demo")"}},
      {"customers", {R"("hasSecurity":true)", R"("allowed":["r","w"])"}},
      {"newCustomer", {R"("isNew":true)", R"("name":"demo")"}},
      {"app", {R"("name":"Demo.Hello")", R"("files":{"0":{)"}},
      {"apps", {R"({"0":{)", R"("name":"Demo.Hello")"}},
      {"user", {R"("name":"demo")"}},
      {"users", {R"("name":"anna")"}},
      {"groups", {R"("name":"admin")"}},
      {"certificates", {"["}},
      {"contract", {R"("versions":{"0":{)", R"("versionCreator":{"id")"}},
      {"contractVersions", {R"("versionCreator":{"id")"}},
      {"contractFile", {R"("versions":{"0":{)"}},
      {"notes", {R"({"spread":["first","second"],"walked":["first","second"],"creator":"demo","note":"first"})"}},
      {"attributeValues", {R"(["a","b"])"}},
      {"recordArray", {R"(["Ada Lovelace","Blaise Pascal"])"}},
  };
  for (const TWalkCase& c : cases) {
    const std::string text = CaseText(result, c.name);
    EXPECT_EQ(text.rfind("error:", 0), std::string::npos) << c.name << ": " << text;
    for (const std::string& shown : c.shows) EXPECT_NE(text.find(shown), std::string::npos) << c.name << ": " << text;
  }
}

// An application whose result is a list of records with per-record security: the program's
// JSON of the result walks the records' grantees and rights.
TEST(ScriptObjectWalks, AnApplicationAnswersARecordListWithItsRights) {
#ifndef VELMORAN_END_TO_END
  GTEST_SKIP() << "runs past the login are off: configure with -DVELMORAN_END_TO_END=ON";
#endif
  const std::string result = RunWalks("return");
  EXPECT_EQ(result.rfind(kBom, 0), 0u) << result;
  for (const char* shown : {R"({"0":{)", R"(},"1":{)", R"("allowed":["r","w"])", R"("name":"demo")"})
    EXPECT_NE(result.find(shown), std::string::npos) << result;
}

}  // namespace
