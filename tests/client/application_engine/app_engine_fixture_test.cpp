// The fixture itself: modules below the applications root are imported through
// "velmoran:", the loader's requests are recorded, and the session's class list holds the
// application class with the fields its records read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app_engine_fixture.h"
#include "client/records/core/data_record.h"
#include "common/services/environment.h"

using namespace velmoran;

namespace {

using velmoran::testing::AppEngineTest;

class AppEngineFixture : public AppEngineTest {};

TEST_F(AppEngineFixture, AModuleBelowTheRootIsImportedThroughItsDottedName) {
  const std::string path = velmoran::testing::WriteAppModule("Fixture.Demo.Notes", "export const answer = 42;\n");
  EXPECT_EQ(path, Environment().AppsRootDir() + "Fixture/Demo/Notes/index.mjs");
  Eval<bool>(
      "globalThis.imported = undefined;\n"
      "import('velmoran:Fixture.Demo.Notes').then(m => { globalThis.imported = m.answer; },\n"
      "                                         e => { globalThis.imported = String(e); });\n"
      "true");
  ASSERT_TRUE(PumpUntil([&] { return Eval<bool>("globalThis.imported !== undefined"); }));
  EXPECT_EQ(Eval<int32_t>("globalThis.imported"), 42);

  // A name without a module, and one that is no dotted name, are not found.
  for (const std::string name : {"Fixture.Missing", "../Fixture.Demo.Notes"}) {
    SCOPED_TRACE(name);
    Eval<bool>("globalThis.failed = undefined;\n"
               "import('velmoran:" + name + "').then(() => { globalThis.failed = ''; },\n"
               "                                    e => { globalThis.failed = String(e); });\n"
               "true");
    ASSERT_TRUE(PumpUntil([&] { return Eval<bool>("globalThis.failed !== undefined"); }));
    EXPECT_NE(Eval<std::string>("globalThis.failed").find("Cannot find module"), std::string::npos);
  }
  EXPECT_EQ(session().ModuleRequests(), (std::vector<std::string>{"velmoran:Fixture.Demo.Notes",
                                                                  "velmoran:Fixture.Missing",
                                                                  "velmoran:../Fixture.Demo.Notes"}));
}

TEST_F(AppEngineFixture, TheClassListHoldsTheApplicationClass) {
  ASSERT_NE(session().AppClass(), nullptr);
  EXPECT_EQ(session().CachesAndSettings().GetAppDataClass().get(), AsDataClassInterface(session().AppClass()));
  EXPECT_EQ(session().CachesAndSettings().AppDataClassPosition(), 0);
  RefPtr<TDataRecord> record(
      New<TDataRecord>(&session().RecordGateway(), AsDataClassInterface(session().AppClass()), nullptr));
  for (const char* field : {"ID", "NAME", "TYP", "LABEL", "DESCRIPTION", "URL", "INFO", "FLAGS", "CAT", "ICON",
                            "BASE", "PARENT"}) {
    SCOPED_TRACE(field);
    EXPECT_GE(record->IndexOfField(field), 0);
  }
  record->SetValueByName("NAME", Variant(std::string("Fixture.Demo")));
  EXPECT_EQ(record->GetValueByName("NAME").AsString(), "Fixture.Demo");
}

TEST_F(AppEngineFixture, ThePositionOfTheApplicationClassIsEachSessionsOwn) {
  // Another session of the process (a clone, over a communication session of its own) has
  // made no context and has no class list of its own: it knows no position, whatever the
  // process's session found.
  ASSERT_EQ(session().CachesAndSettings().AppDataClassPosition(), 0);
  velmoran::testing::TOwnedSession other = velmoran::testing::CloneOfAppSession();
  EXPECT_EQ(CachesAndSettingsOf(*other).AppDataClassPosition(), -1);
  EXPECT_EQ(session().CachesAndSettings().AppDataClassPosition(), 0);
}

}  // namespace
