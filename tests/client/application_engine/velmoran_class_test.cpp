// The global script class Velmoran: it refuses instances, lists its members with their
// declarations, answers the applications root, writes to the session's message sink and
// keeps the two switches.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app_engine_fixture.h"
#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"
#include "client/script_api/global/velmoran_js.h"
#include "common/services/environment.h"
#include "script_class_rows.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;
using velmoran::testing::AppReports;
using velmoran::testing::Members;

[[maybe_unused]] const bool kRegistered = velmoran::testing::AddAppEngineRegistration(
    [](Tv8Engine* engine) { velmoran::testing::RegisterScriptClassRows(*engine, {"Velmoran"}); });

class VelmoranClassTest : public AppEngineTest {};

TEST_F(VelmoranClassTest, MembersComeInOrderWithTheirDeclarations) {
  TClassTemplate* velmoran = session().ScriptHost().JSEngine()->GetClass("Velmoran");
  ASSERT_NE(velmoran, nullptr);
  ASSERT_NE(velmoran->Constructor(), nullptr);
  EXPECT_EQ(velmoran->Constructor()->Desc(), "");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Members(velmoran->StaticFunctions()),
            (Pairs{{"downloadModule", ""},
                   {"loadModule", ""},
                   {"keepModuleCache", ""},
                   {"downloadDataClass", ""},
                   {"logInfo", "static logInfo(text: any, clickHandler?: ()=>any): void"},
                   {"logWarning", "static logWarning(text: any, clickHandler?: ()=>any): void"},
                   {"logError", "static logError(text: any, clickHandler?: ()=>any): void"},
                   {"openAI", "static openAI(model: string, messages: any[]): any"}}));
  EXPECT_EQ(Members(velmoran->StaticProperties()),
            (Pairs{{"rootDir", "static readonly rootDir: string"}, {"jsHighPriority", ""}, {"safeMode", ""}}));
  EXPECT_TRUE(velmoran->Functions().empty());
  EXPECT_TRUE(velmoran->Properties().empty());
  // The script sees the class itself as the global object.
  EXPECT_EQ(Eval<std::string>("typeof Velmoran"), "function");
}

TEST_F(VelmoranClassTest, ConstructingRaisesWithTheNameOfTheClassConstructed) {
  const struct {
    const char* expression;
    const char* message;
  } cases[] = {
      {"new Velmoran()", "Cannot create instance of Velmoran class. Use its static members instead."},
      {"new (class X extends Velmoran {})()", "Cannot create instance of X class. Use its static members instead."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(Eval<std::string>(std::string("(() => { try { ") + c.expression +
                                "; return 'made'; } catch (e) { return (e instanceof Error) + ': ' + e.message; } })()"),
              std::string("true: ") + c.message);
  }
}

TEST_F(VelmoranClassTest, DownloadDataClassReachesTheNativeLoader) {
  // (The fixture's loader stands in for downloadModule and loadModule.)
  EXPECT_EQ(Eval<std::string>("(() => { try { return String(Velmoran.downloadDataClass('NoSuchClass', '', {})); }"
                              " catch (e) { return e.message; } })()"),
            "Cannot import NoSuchClass. Data class NoSuchClass does not exist in the system");
}

TEST_F(VelmoranClassTest, RootDirIsTheApplicationsRootWithoutTrailingSeparator) {
  const std::string root = Eval<std::string>("Velmoran.rootDir");
  EXPECT_EQ(root, Environment().AppsRootDirNoTrailingDelimiter());
  EXPECT_EQ(root + "/", Environment().AppsRootDir());
}

TEST_F(VelmoranClassTest, LogMethodsReachTheMessageSinkWithTheirKinds) {
  const struct {
    const char* call;
    int32_t kind;
    const char* text;
  } cases[] = {
      {"Velmoran.logInfo('saved')", 0, "saved"},
      {"Velmoran.logWarning(42)", 1, "42"},
      {"Velmoran.logError(2.5, () => 1)", 2, "2.5"},
      {"Velmoran.logInfo(undefined)", 0, ""},
      {"Velmoran.logError('failed', () => 1)", 2, "failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    velmoran::testing::ClearAppReports();
    Eval<bool>(std::string(c.call) + "; true");
    const auto reports = AppReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, c.kind);
    EXPECT_EQ(reports[0].second, c.text);
  }
}

TEST_F(VelmoranClassTest, HighPriorityCountsItsSwitches) {
  EXPECT_FALSE(Eval<bool>("Velmoran.jsHighPriority"));
  const struct {
    bool on;
    bool expected;
  } steps[] = {{true, true}, {true, true}, {false, true}, {false, false}};
  for (const auto& step : steps) {
    Eval<bool>(std::string("Velmoran.jsHighPriority = ") + (step.on ? "true" : "false") + "; true");
    EXPECT_EQ(Eval<bool>("Velmoran.jsHighPriority"), step.expected);
    EXPECT_EQ(context()->HighPriority(), step.expected);
  }
}

TEST_F(VelmoranClassTest, SafeModeIsOneFlagOfTheProcess) {
  EXPECT_FALSE(Eval<bool>("Velmoran.safeMode"));
  Eval<bool>("Velmoran.safeMode = true; true");
  EXPECT_TRUE(TVelmoranJS::SafeMode());
  // A new context sees the same flag.
  session().JSContextDestroy();
  session().JSContextCreate(false);
  EXPECT_TRUE(Eval<bool>("Velmoran.safeMode"));
  Eval<bool>("Velmoran.safeMode = false; true");
  EXPECT_FALSE(TVelmoranJS::SafeMode());
}

}  // namespace
