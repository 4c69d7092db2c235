// The application list: typed access, its rules and the localised labels.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "support/class_model_helpers.h"

namespace velmoran::test {
namespace {

// An id is 32 characters long and differs from the others only in its first one, so Id('9') is
// well formed yet matches no row of ThreeApps.
std::string Id(char first) { return std::string(1, first) + std::string(31, '0'); }

RefPtr<IData> ThreeApps() {
  // The last row repeats the label "Sales" of the second but has M where the others have C, A or
  // W: a translation applied to all rows alike would show up there.
  return Rows(kAppFields, {{Id('1'), "Office", "C", "Office", "", ""},
                           {Id('2'), "Office.Sales", "A", "Sales", "", ""},
                           {Id('3'), "Office.Web", "W", "Web", "", ""},
                           {Id('4'), "lodash", "M", "Sales", "", ""}});
}

TEST(Applications, LabelsOfApplicationsFoldersAndWebApplicationsAreLocalised) {
  const struct {
    const char* name;
    bool withTable;
    std::vector<std::string> labels;
  } cases[] = {
      {"with a table", true, {"Büro", "Verkauf", "Netz", "Sales"}},
      {"without", false, {"Office", "Sales", "Web", "Sales"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture fx;
    if (c.withTable) {
      RefPtr<TTestLocalization> table = New<TTestLocalization>();
      table->Texts = {{"Office", "Büro"}, {"Sales", "Verkauf"}, {"Web", "Netz"}};
      // The table is in place before the list loads; without one the labels must come out as they
      // are in the rows.
      fx.appClass->Table = table;
    }
    RefPtr<TApplications> apps = New<TApplications>(&fx.session->CachesAndSettings(), nullptr, true);
    apps->Load(ThreeApps().get());
    ASSERT_EQ(apps->Count(), 4);
    for (int32_t i = 0; i < apps->Count(); ++i) {
      EXPECT_EQ(apps->Get(i)->GetLabel(), c.labels[static_cast<size_t>(i)]) << i;
      // A translated label must not count as an edit, neither for the record nor for its LABEL
      // value.
      EXPECT_FALSE(apps->Get(i)->IsChanged()) << i;
      EXPECT_FALSE(apps->Get(i)->GetValueIsChangedByName("LABEL")) << i;
    }
  }
}

TEST(Applications, TypedAccessAndTheListsRules) {
  AppFixture fx;
  RefPtr<TApplications> apps = New<TApplications>(&fx.session->CachesAndSettings(), nullptr, true);
  EXPECT_FALSE(apps->SearchArchive()) << "never the archive";
  EXPECT_TRUE(apps->Options()->ForceAllFieldsUpdate);
  EXPECT_EQ(apps->DataClass(), fx.appClass.get());
  EXPECT_EQ(apps->ObjectType(), "APP");
  EXPECT_EQ(apps->CacheDir(), fx.Apps());
  EXPECT_EQ(apps->First(), nullptr);
  apps->Load(ThreeApps().get());
  EXPECT_EQ(apps->First()->GetName(), "Office");
  EXPECT_EQ(apps->GetByName("Office.Web")->ID(), Id('3'));
  EXPECT_EQ(apps->GetByID(Id('2'))->GetName(), "Office.Sales");
  // Lookup by name is case-sensitive, and a miss gives null instead of throwing.
  EXPECT_EQ(apps->GetByName("office.web"), nullptr);
  EXPECT_EQ(apps->GetByID(Id('9')), nullptr);

  // CreateRecords returns the base type, so the cast proves that the new list is again a
  // TApplications. It starts empty and gets its four rows from Assign.
  RefPtr<TRecords> made = apps->CreateRecords();
  auto* list = dynamic_cast<TApplications*>(made.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Count(), 0);
  list->Assign(apps.get());
  EXPECT_EQ(list->Count(), 4);
  // Gateway and data class are those of the applications, so it is the type of the list that
  // Assign refuses.
  RefPtr<TDataRecords> plain = New<TDataRecords>(&fx.session->RecordGateway(), fx.appClass.get(), false);
  EXPECT_EQ(ThrownMessage([&] { list->Assign(plain.get()); }), "TDataRecords cannot be assigned to TApplications");

  RefPtr<TRecord> added = apps->Add();
  auto* app = dynamic_cast<TApplication*>(added.get());
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->Records(), static_cast<IRecordList*>(apps.get()));
}

}  // namespace
}  // namespace velmoran::test
