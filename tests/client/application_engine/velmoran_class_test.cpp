// The global script class Velmoran: it refuses instances, lists its members with their
// declarations, answers the applications root, writes to the session's message sink and
// keeps the two switches; the loader keeps the code cache of class modules beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app_engine_fixture.h"
#include "client/binding/templates/class_template.h"
#include "client/binding/templates/member_templates.h"
#include "client/marshalling/global_function_template.h"
#include "client/records/classes/data_class.h"
#include "client/script_api/global/module_code_cache.h"
#include "client/script_api/global/velmoran_js.h"
#include "client/script_api/global/velmoran_modules.h"
#include "common/services/environment.h"
#include "script_class_rows.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;
using velmoran::testing::AppReports;
using velmoran::testing::Members;
using velmoran::testing::ReadFileText;
using velmoran::testing::WriteFileText;

// Beside the class, the native loadModule under a name of its own: the fixture's loader
// stands in for the class's.
[[maybe_unused]] const bool kRegistered = velmoran::testing::AddAppEngineRegistration([](Tv8Engine* engine) {
  velmoran::testing::RegisterScriptClassRows(*engine, {"Velmoran"});
  engine->Function<bool, std::string, RefPtr<Tv8JsObject>>(
      "nativeLoadModule", [](Tv8Context*, const std::string& path, const RefPtr<Tv8JsObject>& result) {
        return LoadModule(velmoran::testing::AppSession().RecordGateway(), path, result.get());
      },
      "");
});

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
                   {"downloadDataClass", ""},
                   {"logInfo", "static logInfo(text: any, clickHandler?: ()=>any): void"},
                   {"logWarning", "static logWarning(text: any, clickHandler?: ()=>any): void"},
                   {"logError", "static logError(text: any, clickHandler?: ()=>any): void"},
                   {"openAI", "static openAI(model: string, messages: any[]): any"}}));
  EXPECT_EQ(Members(velmoran->StaticProperties()),
            (Pairs{{"rootDir", "static readonly rootDir: string"}, {"jsHighPriority", ""}, {"safeMode", ""}}));
  EXPECT_TRUE(velmoran->Functions().empty());
  EXPECT_TRUE(velmoran->Properties().empty());
  // The script sees the class itself as the global object; the loader's own host functions
  // are not among what it sees.
  EXPECT_EQ(Eval<std::string>("typeof Velmoran"), "function");
  EXPECT_EQ(Eval<std::string>("[typeof Velmoran.keepModuleCache, typeof __velmoranInsideRoot, "
                              "typeof __velmoranKeepModuleCache, '__velmoranInsideRoot' in globalThis].join()"),
            "undefined,undefined,undefined,false");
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

// The loader keeps the engine's code cache of a data class's module through its own host
// function: the first load writes the cache file, a second load compiles from it and leaves
// it as it is.
TEST_F(VelmoranClassTest, ASecondLoadOfAClassModuleCompilesFromItsKeptCache) {
  const std::string cache = ModuleCodeCachePath(session().AppClass()->CacheDir() + "class.mjs");
  std::filesystem::remove(cache);
  Eval<bool>(
      "Velmoran.loadModule = nativeLoadModule; globalThis.loads = 0;"
      "globalThis.loadApplication = () => { unrequire('class:Application');"
      "  import('class:Application').finally(() => { loads++; }).catch(() => {}); }; true");
  const auto load = [this](int count) {
    Eval<bool>("loadApplication(); true");
    return PumpUntil([&] { return Eval<int32_t>("loads") == count; });
  };
  const auto state = [&cache] {
    struct stat st {};
    return lstat(cache.c_str(), &st) == 0 ? std::make_pair(st.st_ino, ReadFileText(cache))
                                          : std::make_pair(ino_t{0}, std::string());
  };

  ASSERT_TRUE(load(1));
  const auto first = state();
  ASSERT_FALSE(first.second.empty()) << "the first load keeps a cache";
  ASSERT_TRUE(load(2));
  EXPECT_EQ(state(), first) << "the second load compiles from the cache and keeps none";
  // A damaged cache is refused by the engine and kept anew.
  WriteFileText(cache, std::string(4096, 'z'));
  ASSERT_TRUE(load(3));
  EXPECT_NE(state().second, std::string(4096, 'z'));
  EXPECT_FALSE(state().second.empty());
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
