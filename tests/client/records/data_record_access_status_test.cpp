// The logged user's access status of a record of a class with monitored access, computed
// whenever the record's fields are calculated (a load, a change), and the rights a record's
// list withholds from it.
#include <gtest/gtest.h>

#include <string>

#include "client/records/classes/data_class.h"
#include "common/base/var_utils.h"
#include "common/model/data.h"
#include "data_records_fixture.h"

namespace velmoran::test {
namespace {

// The notes class with monitored access, its access fields and the monitoring period.
RefPtr<TDataClass> MonitoredClass(TRecordSession& session, int32_t periodDays) {
  RefPtr<TDataClass> c = NotesClass(session, Flags({dcfMonitoredAccess}));
  TClassFields& f = *c->GetDefinition()->Fields();
  AddDataField(f, "ACSDAT", dtDateTime);
  AddDataField(f, "ACSSTAT", dtInteger);
  f.CalcDefaultFieldAttributes();
  c->GetDefinition()->SetAccessMonitoringPeriod(periodDays);
  SetClassAcl(*c, "tester:Full");
  return c;
}

// One row as the server answers it: modified `modifiedDaysAgo` days ago, read `readDaysAgo`
// days ago (none when negative), the stored ACSSTAT saying unread.
RefPtr<IData> Row(double modifiedDaysAgo, double readDaysAgo) {
  RefPtr<TData> data = New<TData>();
  for (const char* f : {"ID", "MDAT", "ACSDAT", "ACSSTAT"}) data->GetFields()->Add(f);
  data->SetRecordsCount(1);
  const TDateTime now = NowUTC();
  data->SetValue(0, 0, Variant("n1"));
  data->SetValue(0, 1, Variant::FromDate(now - modifiedDaysAgo));
  data->SetValue(0, 2, readDaysAgo < 0 ? Variant::Null() : Variant::FromDate(now - readDaysAgo));
  data->SetValue(0, 3, Variant(int32_t{0}));
  return data;
}

TEST(DataRecordAccessStatus, ComputedWhenTheRecordIsLoaded) {
  struct Case {
    const char* name;
    int32_t period;
    double modifiedDaysAgo, readDaysAgo;
    int32_t expected;
  };
  const Case cases[] = {
      {"monitored for 30 days, modified 31 days ago: read whatever ACSDAT says", 30, 31, -1, 1},
      {"monitored for 30 days, modified 29 days ago, never read", 30, 29, -1, 0},
      {"no period, modified long ago, never read", 0, 400, -1, 0},
      {"read after the change", 30, 2, 1, 1},
      {"changed since it was read", 30, 1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeRecordSession session;
    RefPtr<TDataClass> monitored = MonitoredClass(session, c.period);
    RefPtr<TDataRecord> r = New<TDataRecord>(&session, monitored.get(), nullptr);
    r->Load(Row(c.modifiedDaysAgo, c.readDaysAgo).get(), 0);
    EXPECT_EQ(r->AccessStatus(), c.expected);
    EXPECT_FALSE(r->IsModified()) << "the status is no change";
  }
}

TEST(DataRecordAccessStatus, FollowsAChangeAndIsLeftAloneWhereItDoesNotApply) {
  TFakeRecordSession session;
  RefPtr<TDataClass> monitored = MonitoredClass(session, 0);
  RefPtr<TDataRecord> r = New<TDataRecord>(&session, monitored.get(), nullptr);
  r->Load(Row(1, 2).get(), 0);
  ASSERT_EQ(r->AccessStatus(), 2);
  // Reading it now (a later ACSDAT) recomputes the status with the change.
  r->SetValueByName("ACSDAT", Variant::FromDate(NowUTC()));
  EXPECT_EQ(r->AccessStatus(), 1);

  // The options can switch monitoring off: the stored status stays.
  RefPtr<TDataRecord> off = New<TDataRecord>(&session, monitored.get(), nullptr);
  off->GetOptions()->DisableMonitoredUserAccess = true;
  off->Load(Row(1, 2).get(), 0);
  EXPECT_EQ(off->AccessStatus(), 0);

  // A new record counts as read.
  RefPtr<TDataRecord> added = New<TDataRecord>(&session, monitored.get(), nullptr);
  added->SetValueByName("NAME", Variant("n"));
  EXPECT_EQ(added->AccessStatus(), 1);
}

TEST(DataRecordDenyRights, TheListsWithheldRightsOrNone) {
  DataRecordsFixture fx(0);
  fx.list->DenyRights = TRights("w,d");
  RefPtr<TDataRecord> r = fx.Stored("n1");
  EXPECT_EQ(r->DataDenyRights().ToArray(), TRights("w,d").ToArray());
  EXPECT_FALSE(r->CheckRightSilent("w", false));
  EXPECT_TRUE(r->CheckRightSilent("c", false));
  RefPtr<TDataRecord> alone = New<TDataRecord>(&fx.session, fx.dataClass.get(), nullptr);
  EXPECT_TRUE(alone->DataDenyRights().ToArray().empty());
  EXPECT_TRUE(alone->CheckRightSilent("w", false));
}

}  // namespace
}  // namespace velmoran::test
