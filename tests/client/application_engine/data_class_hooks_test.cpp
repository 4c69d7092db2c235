// What a data class does in the session's script context: unloading its module (the
// script name enters the script only as a checked identifier), clearing its script object's
// caches when the context goes, and the exchange of its values with the package form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_engine_fixture.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/data_class_flags.h"

namespace velmoran::testing {
namespace {

// `__class` is registered by data_class_objects_test.cpp, in the same executable.
class DataClassHooks : public AppEngineTest {
protected:
  void SetUp() override {
    AppEngineTest::SetUp();
    // The module loader's unrequire, recording what it is asked to forget.
    Eval<bool>("globalThis.unloaded = []; globalThis.unrequire = (s) => { unloaded.push(s); }; true");
  }
  void TearDown() override {
    SetJSName("Application");
    AppEngineTest::TearDown();
  }
  void SetJSName(const std::string& name) {
    TDataClass* app = session().AppClass();
    app->InternalSetValueByIndex(app->IndexOfField("JSNAME"), Variant(name), false);
  }
  std::string Unloaded() { return Eval<std::string>("JSON.stringify(unloaded)"); }
};

TEST_F(DataClassHooks, UnloadingForgetsTheModuleOfAScriptNameThatIsAnIdentifierOnly) {
  struct TCase {
    const char* jsName;
    const char* unloaded;
    bool warned;
  } cases[] = {
      {"Application", R"(["class:Application"])", false},
      {"", "[]", false},
      {"App\"); globalThis.hacked = (\"", "[]", true},
      {"two words", "[]", true},
  };
  for (const TCase& c : cases) {
    Eval<bool>("unloaded.length = 0; true");
    ClearAppReports();
    SetJSName(c.jsName);
    session().AppClass()->UnloadClass(true);
    EXPECT_EQ(Unloaded(), c.unloaded) << c.jsName;
    bool warned = false;
    for (const auto& [kind, text] : AppReports()) warned = warned || (kind == 1 && text.find("no identifier") != std::string::npos);
    EXPECT_EQ(warned, c.warned) << c.jsName;
  }
  EXPECT_EQ(Eval<std::string>("typeof globalThis.hacked"), "undefined");
}

TEST_F(DataClassHooks, AFailingUnrequireIsLoggedNotRaised) {
  Eval<bool>("globalThis.unrequire = () => { throw new Error('cannot forget'); }; true");
  EXPECT_NO_THROW(session().AppClass()->UnloadClass(false));
}

// The class object is the latest one made without a parent (here the aliased one, made
// after the plain one); uninit clears its caches and lets every object go.
TEST_F(DataClassHooks, UninitClearsTheCachedTranslationsOfTheClassObjectAndLetsItGo) {
  Eval<bool>(
      "globalThis.Application__Class = class extends __class { __localization = 'cached'; };"
      "globalThis.plain = new Application__Class(\"SYS$APP\", \"Application\");"
      "globalThis.aliased = new Application__Class(\"SYS$APP\", \"Application\", \"a\"); true");
  TDataClass* app = session().AppClass();
  ASSERT_NE(app->ScriptClassObject(), nullptr);
  app->UninitClass();
  EXPECT_EQ(app->ScriptClassObject(), nullptr);
  EXPECT_EQ(Eval<std::string>("String(aliased.__localization)"), "undefined");
  EXPECT_EQ(Eval<std::string>("String(plain.__localization)"), "cached");
  EXPECT_NO_THROW(app->UninitClass());  // nothing left to clear
}

TEST_F(DataClassHooks, MetadataTravelsWithTheFlagsOfThePackageFormOnly) {
  TDataClass* app = session().AppClass();
  const int32_t flags = app->GetFlags();
  const std::string category = app->GetCategory();
  std::unique_ptr<TDataClassPersistence> exported = app->ExportMetadata();
  EXPECT_EQ(exported->fName, "SYS$APP");
  EXPECT_EQ(exported->fJSName, "Application");
  EXPECT_EQ(exported->fCategory, "System");
  EXPECT_TRUE(exported->fHasSecurity);        // 0x400
  EXPECT_TRUE(exported->fIsLogChanges);       // 0x80000
  EXPECT_TRUE(exported->fIsValid);
  // Bit 21 is none of the package form's, bit 23 marks an invalid class.
  app->InternalSetValueByIndex(app->IndexOfField("FLAGS"), Variant(int32_t{0x80600 | 0x1000000}), false);
  exported = app->ExportMetadata();
  exported->fIsValid = false;
  exported->Definition()->SetCategory("");
  app->ImportMetadata(exported.get());
  EXPECT_EQ(app->GetFlags(), 0x80600 | 0x800000);
  EXPECT_EQ(app->GetCategory(), "System");
  EXPECT_EQ(app->GetName(), "SYS$APP");
  app->InternalSetValueByIndex(app->IndexOfField("FLAGS"), Variant(flags), false);
  app->InternalSetValueByIndex(app->IndexOfField("CAT"), Variant(category), false);
}

}  // namespace
}  // namespace velmoran::testing
