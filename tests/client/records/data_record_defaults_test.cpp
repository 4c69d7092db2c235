/*
 * Checks where a data record's first values come from: field defaults, system values, the rule of
 * a detail list's master, a condition, or a set of attributes. Most tests build a DefaultsFixture,
 * whose record reads a fixed clock so that dates can be compared exactly, call one initializing
 * method on it and read the values back by field name. The tests of the master rule and of
 * attributes make their own classes and records on a fake session instead.
 */
#include <gtest/gtest.h>

#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "common/base/var_utils.h"
#include "common/model/attributes.h"
#include "common/model/condition.h"
#include "data_records_fixture.h"

namespace velmoran::test {
namespace {

// The whole part counts days and the fraction is the time of day, 0.75 of 24 hours being 18:00.
// Neither part is zero, so a date, a time and a full timestamp give three different values, and
// the number is exact in binary, so equality checks hold.
constexpr TDateTime kNow = 45000.75;  // 2023-03-15 18:00 UTC

// A record whose clock stands still.
class TClockRecord : public TDataRecord {
public:
  using TDataRecord::TDataRecord;

protected:
  // Field defaults, system dates and the day operators of a condition all take the time from this
  // method, so one override fixes them all.
  TDateTime NowUTCTime() const override { return kNow; }
};

TClassField* AddDefaulted(TDataClass& c, const char* name, TFieldDataType type, const Variant& value) {
  TClassField* f = AddDataField(*c.GetDefinition()->Fields(), name, type);
  f->SetDefaultValue(value);
  return f;
}

// NOTE with fields whose defaults are "NOW" in several spellings and plain values.
RefPtr<TDataClass> DefaultsClass(TRecordSession& session, uint32_t flags) {
  RefPtr<TDataClass> c = NotesClass(session, flags);
  AddDefaulted(*c, "D", dtDate, "now");
  AddDefaulted(*c, "T", dtTime, "Now");
  AddDefaulted(*c, "DT", dtDateTime, "NOW");
  AddDefaulted(*c, "TXT_NOW", dtVarString, "NOW");
  AddDefaulted(*c, "N", dtInteger, int32_t{5});
  // Runs after the last field is added, so that it covers the new fields as well as those of
  // NotesClass.
  c->GetDefinition()->Fields()->CalcDefaultFieldAttributes();
  return c;
}

// A record of the defaults class without an owning list. Nothing is initialized here: each test
// sets its options or user name first and then makes the call.
struct DefaultsFixture {
  explicit DefaultsFixture(uint32_t flags) : dataClass(DefaultsClass(session, flags)) {
    record = New<TClockRecord>(&session, dataClass.get(), nullptr);
    SetClassAcl(*dataClass, "tester:Full");
  }
  Variant Value(const char* name) const { return record->GetValueByName(name); }

  // Members are built in the order declared, so the session must stay above the class: the
  // constructor's initializer already hands it to DefaultsClass. Destruction runs the other way,
  // releasing the record first.
  TFakeRecordSession session;
  RefPtr<TDataClass> dataClass;
  RefPtr<TDataRecord> record;
};

TEST(DataRecordDefaults, FieldDefaultsAndNowInAnyCase) {
  DefaultsFixture fx(0);
  fx.record->InitDefaultValues();
  struct Case {
    const char* field;
    Variant expected;
  };
  // The clock's 45000.75 is cut to the field's type: a date keeps 45000.0, a time keeps 0.75 and a
  // timestamp keeps both.
  const Case cases[] = {
      {"D", Variant::FromDate(45000.0)},
      {"T", Variant::FromDate(0.75)},
      {"DT", Variant::FromDate(kNow)},
      {"TXT_NOW", "NOW"},  // not a date field: the text stands
      {"N", int32_t{5}},
      {"MEMO", Variant()},  // no default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const Variant v = fx.Value(c.field);
    // The type is compared as well as the value, so a date field left holding the text or a bare
    // number would fail.
    EXPECT_EQ(v.Type(), c.expected.Type());
    EXPECT_TRUE(TVarUtils::IsSame(v, c.expected)) << V2Str(v);
  }
  EXPECT_FALSE(fx.record->GetValueIsChangedByName("D"));  // stored silently
}

TEST(DataRecordDefaults, SystemValuesOfANewRecord) {
  DefaultsFixture fx(0);
  fx.record->InitDefaultValues();
  const std::string id = V2Str(fx.Value("ID"));
  // The ID differs from record to record, so its form is checked instead of its value: 32
  // lower-case hexadecimal digits without separators.
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  EXPECT_EQ(V2Str(fx.Value("CLS")), "NOTE");
  for (const char* user : {"CUSR", "MUSR", "OUSR"}) EXPECT_EQ(V2Str(fx.Value(user)), fx.session.User->ID) << user;
  EXPECT_EQ(fx.Value("CDAT").AsDate(), kNow);
  EXPECT_EQ(fx.Value("MDAT").AsDate(), kNow);
  EXPECT_TRUE(TVarUtils::IsSame(fx.Value("STATUS"), int32_t{0}));
  EXPECT_EQ(fx.record->Acl(), "");  // the class keeps no ACL per record
}

TEST(DataRecordDefaults, DocumentStartsAtVersionOnePointZero) {
  DefaultsFixture fx(DataClassFlag(dcfDocument));
  fx.record->InitDefaultValues();
  // The first version is identified by the record's own ID, so the two fields must be equal.
  EXPECT_EQ(V2Str(fx.Value("VER")), V2Str(fx.Value("ID")));
  EXPECT_EQ(V2Str(fx.Value("VERC")), fx.session.User->ID);
  EXPECT_TRUE(TVarUtils::IsSame(fx.Value("MAJOR"), int32_t{1}));
  EXPECT_TRUE(TVarUtils::IsSame(fx.Value("MINOR"), int32_t{0}));
  EXPECT_EQ(fx.Value("VERD").AsDate(), kNow);
}

TEST(DataRecordDefaults, AclOfTheCreator) {
  struct Case {
    const char* user;
    uint32_t flags;
    const char* acl;
  };
  const Case cases[] = {
      {"alice", DataClassFlag(dcfSecurity), "alice:Full"},
      {"root", DataClassFlag(dcfSecurity), ""},
      {"Root", DataClassFlag(dcfSecurity), "Root:Full"},  // only "root" exactly
      {"Đorđe", DataClassFlag(dcfSecurity), "Đorđe:Full"},  // UTF-8 as it stands
      {"alice", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    DefaultsFixture fx(c.flags);
    // The name has to be set before the defaults are filled, because the ACL text is built from it
    // at that moment: alice gives alice:Full if the class has dcfSecurity.
    fx.session.User->SetName(c.user);
    fx.record->InitDefaultValues();
    EXPECT_EQ(fx.record->Acl(), c.acl);
  }
}

TEST(DataRecordDefaults, OptionsSwitchDefaultsOff) {
  {
    DefaultsFixture fx(0);
    // This option drops the defaults of the fields, such as 5 for N, but the system values are
    // still filled.
    fx.record->GetOptions()->DisableLookupInitilization = true;
    fx.record->InitDefaultValues();
    EXPECT_TRUE(fx.Value("N").IsEmpty());
    EXPECT_TRUE(fx.Value("D").IsEmpty());
    EXPECT_EQ(V2Str(fx.Value("CLS")), "NOTE");
    EXPECT_EQ(V2Str(fx.Value("ID")).size(), 32u);
  }
  {
    DefaultsFixture fx(DataClassFlag(dcfSecurity));
    // This one stops everything: no field gets a value, the ID included, and no ACL is written
    // although the class has dcfSecurity.
    fx.record->GetOptions()->DisableDefaultValueInitilization = true;
    fx.record->InitDefaultValues();
    for (int32_t k = 0; k < fx.record->FieldCount(); ++k) EXPECT_TRUE(fx.record->GetValueByIndex(k).IsEmpty()) << k;
    EXPECT_EQ(fx.record->Acl(), "");
  }
}

// A detail list whose master relation carries a rule.
class TRuleRecords : public TTestDataRecords {
public:
  using TTestDataRecords::TTestDataRecords;
  // Hands out the rule set by the test in place of that of a real relation.
  RefPtr<ICondition> GetMasterRule() override { return Rule; }
  std::string MasterRelationLabel() override { return Label; }
  RefPtr<ICondition> Rule;
  std::string Label;
};

TEST(DataRecordDefaults, MasterValuesFollowTheReferenceItemsOfTheRule) {
  DataRecordsFixture fx(0);
  RefPtr<TDataRecord> master = fx.Stored("m1");  // NAME 'first', AMOUNT 7, MEMO 'memo'
  RefPtr<TDataClass> lines = NotesClass(fx.session, 0, "LINE");
  RefPtr<TRuleRecords> details = New<TRuleRecords>(&fx.session, lines.get());
  details->Master = master.get();
  RefPtr<TCondition> rule = New<TCondition>();
  rule->Where("LINE.MEMO", coEqual, Variant("NOTE.NAME"));
  // Marks the item's value as the name of a master field to read, not as a text to store. Index 0
  // is the item just added; the next one becomes item 1 and stays unmarked.
  rule->Get(0)->SetReference(true);
  rule->Where("LINE.NAME", coEqual, Variant("NOTE.MEMO"));  // not a reference: ignored
  RefPtr<ICondition> bracket = rule->OpenBracket();  // items in brackets count as well
  bracket->Where("AMOUNT", coEqual, Variant("AMOUNT"));
  // The index counts within the bracket, so this is its first item, not the first of the whole
  // rule. Its names carry no class prefix and are still resolved.
  bracket->Get(0)->SetReference(true);
  details->Rule = rule;
  RefPtr<TDataRecord> line(static_cast<TDataRecord*>(details->Add().get()));
  // LINE.MEMO takes the master's NAME, 'first', and AMOUNT takes its 7. The unmarked item leaves
  // LINE.NAME empty.
  line->InitMasterDependentValues();
  EXPECT_EQ(V2Str(line->GetValueByName("MEMO")), "first");
  EXPECT_TRUE(line->GetValueByName("NAME").IsEmpty());
  EXPECT_TRUE(TVarUtils::IsSame(line->GetValueByName("AMOUNT"), int32_t{7}));
}

TEST(DataRecordDefaults, ConditionOperatorsSetTheirValues) {
  struct Case {
    const char* name;
    TConditionOperator itemOp;
    TConditionOperators allowed;
    Variant expected;  // empty: nothing set
  };
  const Case cases[] = {
      {"today", coToday, {coToday}, Variant::FromDate(45000.0)},
      // Yesterday and tomorrow are plain numbers of days, today a date.
      {"yesterday", coYesterday, {coYesterday}, Variant(44999.0)},
      {"tomorrow", coTomorrow, {coTomorrow}, Variant(45001.0)},
      {"today, but only equal allowed", coToday, {coEqual}, Variant()},
      {"equal", coEqual, {coEqual, coLike}, Variant::FromDate(44000.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DefaultsFixture fx(0);
    RefPtr<TCondition> condition = New<TCondition>();
    // The item's own value is 44000 in each case, so the results near 45000 show that the day
    // operators ignore it and count from the clock.
    condition->Where("D", c.itemOp, Variant::FromDate(44000.0));
    // An item for a field the class lacks must be passed over without an error, also when its
    // operator is allowed.
    condition->Where("NO_SUCH_FIELD", coEqual, Variant("x"));
    fx.record->InitializeAttributesFromCondition(condition.get(), c.allowed);
    const Variant v = fx.Value("D");
    EXPECT_EQ(v.Type(), c.expected.Type());
    if (!c.expected.IsEmpty()) {
      // AsDate reads a plain number as well as a date, so it is the type check above that tells
      // yesterday's 44999.0 from a date.
      EXPECT_EQ(v.AsDate(), c.expected.AsDate());
    }
  }
}

TEST(DataRecordDefaults, ConditionWithoutAnAllowedOperatorIsRefused) {
  DefaultsFixture fx(0);
  RefPtr<TCondition> condition = New<TCondition>();
  condition->Where("N", coEqual, Variant(int32_t{1}));
  // The set passed holds none of the operators the message lists. In the test above coLike is
  // accepted because coEqual stands beside it.
  EXPECT_EQ(ThrownMessage([&] { fx.record->InitializeAttributesFromCondition(condition.get(), {coLike}); }),
            "InitializeAttributesFromCondition možete pozvati samo sa relacijama: =, Juče, Danas i Sutra");
  // The refused call must leave the record as it was.
  EXPECT_TRUE(fx.Value("N").IsEmpty());
}

TEST(DataRecordDefaults, AttributesInAndOut) {
  TFakeRecordSession session;
  RefPtr<TDataClass> c = NotesClass(session, 0);
  TClassField* seq = AddDataField(*c->GetDefinition()->Fields(), "SEQ", dtInteger);
  seq->SetKind(TDataClassField::Kind::AutoGenerated);
  SetClassAcl(*c, "tester:Full");
  RefPtr<TDataRecord> r = New<TDataRecord>(&session, c.get(), nullptr);
  RefPtr<TAttributes> in = New<TAttributes>();
  in->Add("NAME", Variant("n"));
  in->Add("SEQ", Variant(int32_t{9}));
  // No field has this name; the attribute is skipped and the call goes on.
  in->Add("UNKNOWN", Variant("u"));
  r->InitializeAttributes(in.get(), false);
  EXPECT_EQ(V2Str(r->GetValueByName("NAME")), "n");
  EXPECT_TRUE(r->GetValueByName("SEQ").IsEmpty());  // generated fields are not copied
  // The flag decides whether generated fields are included, here and in CopyAttributes.
  r->InitializeAttributes(in.get(), true);
  EXPECT_TRUE(TVarUtils::IsSame(r->GetValueByName("SEQ"), int32_t{9}));

  RefPtr<TAttributes> out = New<TAttributes>();
  // Left in the target to show that CopyAttributes replaces the old content and does not add to
  // it.
  out->Add("STALE", Variant("s"));
  r->CopyAttributes(out.get(), false);
  EXPECT_LT(out->IndexOf("STALE"), 0);
  EXPECT_LT(out->IndexOf("SEQ"), 0);
  EXPECT_EQ(V2Str(out->Value("NAME")), "n");
  r->CopyAttributes(out.get(), true);
  // One attribute for each field, although the target was already filled by the call before.
  EXPECT_EQ(out->Count(), r->FieldCount());

  RefPtr<TDataRecord> copy = New<TDataRecord>(&session, c.get(), nullptr);
  // A record can itself be the source. It holds 9 in SEQ by now, so an empty SEQ in the copy shows
  // that the field was skipped.
  copy->InitializeAttributes(r.get(), false);
  EXPECT_EQ(V2Str(copy->GetValueByName("NAME")), "n");
  EXPECT_TRUE(copy->GetValueByName("SEQ").IsEmpty());
}

}  // namespace
}  // namespace velmoran::test
