/*
 * Exercises a search condition: a tree of items, each with a field, an operator, parameters and
 * the word that binds it to the item before. Where adds an item to the current level, OpenBracket
 * goes one level down and CloseBracket returns to the level above. The operator decides which
 * parameters an item gets, and relative-date operators work out UTC bounds from the clock given to
 * the condition. Tests use fixed clocks for this, so results do not depend on the day they run.
 * The last tests check the JSON text and the reading of it.
 */
#include "common/model/condition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/parameters.h"
#include "platform/stream.h"

using namespace velmoran;

namespace {

// A clock fixed at a local time, in a zone one hour ahead of UTC.
TConditionClock FixedClock(TDateTime localNow) {
  // A clock is a pair of functions: the local time now, and the conversion from local time to UTC.
  // Dates count in days, so 1.0 / 24 is one hour and 10:30 local becomes 9:30 UTC.
  return {[localNow] { return localNow; }, [](TDateTime t) { return t - 1.0 / 24; }};
}

// Expected bounds are written as local dates and then moved by this hour. It has to match the
// offset used in FixedClock.
constexpr TDateTime kHour = 1.0 / 24;

std::vector<std::string> ParamNames(IConditionItem* item) {
  std::vector<std::string> names;
  RefPtr<IParameters> params = item->GetParams();
  for (int32_t k = 0; k < params->Count(); ++k) names.push_back(params->Get(k)->GetName());
  return names;
}

// Tests without date bounds can leave the clock out.
RefPtr<TCondition> NewCondition(TConditionClock clock = {}) {
  return RefPtr<TCondition>(New<TCondition>(std::move(clock)));
}

}  // namespace

// Every operator falls in exactly one of three groups: with value parameters, with an
// implied value, or with no value at all.
TEST(Condition, OperatorsWithParams) {
  const TConditionOperators withParams{
      coEqual, coNotEqual, coGreaterThan, coLessThan, coGreaterThanOrEqual, coLessThanOrEqual, coIn,
      coBetween, coContaining, coLike, coStartsWith, coEndsWith, coLastNDays, coNextNDays};
  const TConditionOperators noValue{coIsNull, coIsNotNull, coOpenBracket, coCloseBracket};
  EXPECT_EQ(ConditionOperatorsWithParams(), withParams);
  // Walks through all operator values, so one added to the enumeration is tested as well. If it is
  // in neither set above, the test expects it to have an implied value.
  for (int k = 0; k < kConditionOperatorCount; ++k) {
    const auto op = static_cast<TConditionOperator>(k);
    SCOPED_TRACE(k);
    EXPECT_EQ(ConditionOperatorHasParams(op), withParams.Contains(op));
    EXPECT_EQ(ConditionOperatorHasImpliedValue(op), !withParams.Contains(op) && !noValue.Contains(op));
  }
}

TEST(Condition, BindsFollowTheNextBindOfTheLevel) {
  RefPtr<TCondition> c = NewCondition();
  // And() is called once, yet both B and C get "and": the chosen word stays in force on this level
  // until another one replaces it. The first item has nothing before it and keeps an empty bind.
  c->Where("A", coEqual, Variant(5))->And()->Where("B", coEqual, Variant(6))->Where("C", coEqual, Variant(7));
  ASSERT_EQ(c->Count(), 3);
  EXPECT_EQ(c->Get(0)->GetBind(), "");
  EXPECT_EQ(c->Get(1)->GetBind(), "and");
  EXPECT_EQ(c->Get(2)->GetBind(), "and");
  c->OrNot()->Where("D", coEqual, Variant(8));
  EXPECT_EQ(c->Get(3)->GetBind(), "or not");
  c->AndNot()->Where("E", coEqual, Variant(9));
  EXPECT_EQ(c->Get(4)->GetBind(), "and not");
  c->Or()->Where("F", coEqual, Variant(1));
  EXPECT_EQ(c->Get(5)->GetBind(), "or");
}

TEST(Condition, ValueParametersAreNamedAfterFieldAndPosition) {
  struct Case {
    TConditionOperator op;
    Variant value;
    std::vector<std::string> names;
  };
  // An array gives one parameter per element, numbered from 0. Operators that take no value drop
  // the one they are given, so the last two rows expect no names.
  const std::vector<Case> cases = {
      {coEqual, Variant(5), {"A_0"}},
      {coIn, VarArrayOf({Variant(1), Variant(2), Variant(3)}), {"A_0", "A_1", "A_2"}},
      {coBetween, VarArrayOf({Variant(1), Variant(9)}), {"A_0", "A_1"}},
      {coIn, Variant(4), {"A_0"}},  // not an array: one parameter holding the value
      {coLike, Variant("x%"), {"A_0"}},
      {coIsNull, Variant(1), {}},
      {coLoggedUser, Variant(1), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ConditionOperatorToSerializationString(c.op));
    RefPtr<TCondition> cond = NewCondition();
    cond->Where("A", c.op, c.value);
    RefPtr<IConditionItem> item = cond->Get(0);
    EXPECT_EQ(ParamNames(item.get()), c.names);
  }
  RefPtr<TCondition> cond = NewCondition();
  cond->Where("A", coIn, VarArrayOf({Variant(1), Variant(2), Variant(3)}));
  EXPECT_EQ(cond->Get(0)->GetParams()->Value(std::string("A_2")), Variant(3));
  // Value() on an item with several parameters returns that of the first, here A_0 with 1.
  EXPECT_EQ(cond->Get(0)->Value(), Variant(1));
}

TEST(Condition, WhereOverloadsForParametersAndStreams) {
  RefPtr<TCondition> cond = NewCondition();
  // The names in the given list are not kept: "first" and "second" become N_0 and N_1, and just
  // the values are taken over.
  RefPtr<IParameters> values(New<TParameters>());
  values->Add("first", Variant(10), false);
  values->Add("second", Variant(20), false);
  cond->Where("N", coIn, values.get());
  EXPECT_EQ(ParamNames(cond->Get(0).get()), (std::vector<std::string>{"N_0", "N_1"}));
  EXPECT_EQ(cond->Get(0)->GetParams()->Value(std::string("N_1")), Variant(20));

  TMemoryStream stream("\x01\x02\x03");
  // The position is moved to 2 of 3 bytes first, to show that Where does not simply read from
  // where the stream stands.
  stream.SetPosition(2);
  cond->Where("B", coEqual, &stream);
  EXPECT_EQ(cond->Get(1)->Value(), Variant::FromBytes(std::string("\x01\x02\x03"))) << "the whole stream";
  cond->Where("C", coIsNull, &stream);
  EXPECT_EQ(cond->Get(2)->GetParams()->Count(), 0);
}

TEST(Condition, RelativeDateBoundsAreNamedAfterTheField) {
  const TConditionClock clock = FixedClock(EncodeDateTime(2025, 1, 15, 10, 30, 0, 0));  // a Wednesday
  // The low bound is local midnight moved to UTC: 15 January 00:00 becomes 14 January 23:00. The
  // high bound is the next local midnight, moved in the same way.
  const TDateTime today = EncodeDate(2025, 1, 15);
  RefPtr<TCondition> c = NewCondition(clock);
  c->Where("D", coToday, Variant("ignored"));
  RefPtr<IConditionItem> item = c->Get(0);
  EXPECT_EQ(ParamNames(item.get()), (std::vector<std::string>{"D_L", "D_H"}));
  RefPtr<IParameters> params = item->GetParams();
  EXPECT_DOUBLE_EQ(params->Value(std::string("D_L")).AsDate(), today - kHour);
  EXPECT_DOUBLE_EQ(params->Value(std::string("D_H")).AsDate(), today + 1 - kHour);

  // A new operator replaces the bounds instead of adding to them. The names stay the same while
  // the low value moves to Monday, 13 January.
  item->SetOperator(coThisWeek);
  EXPECT_EQ(ParamNames(item.get()), (std::vector<std::string>{"D_L", "D_H"}));
  EXPECT_DOUBLE_EQ(item->GetParams()->Value(std::string("D_L")).AsDate(), EncodeDate(2025, 1, 13) - kHour);

  // This operator has both computed bounds and a value of its own. The bounds come first, so the 3
  // is at position 2 and is named E_2.
  c->Where("E", coLastNDays, Variant(3));
  EXPECT_EQ(ParamNames(c->Get(1).get()), (std::vector<std::string>{"E_L", "E_H", "E_2"}));
  EXPECT_EQ(c->Get(1)->GetParams()->Value(std::string("E_2")), Variant(3));

  // An operator open on one side needs a single bound, which carries the bare field name without a
  // suffix. For coUntilToday that is the upper one, the start of tomorrow.
  c->Where("F", coUntilToday, Variant());
  c->Where("G", coFromNow, Variant());
  EXPECT_EQ(ParamNames(c->Get(2).get()), (std::vector<std::string>{"F"}));
  EXPECT_DOUBLE_EQ(c->Get(2)->Value().AsDate(), today + 1 - kHour);
  EXPECT_EQ(ParamNames(c->Get(3).get()), (std::vector<std::string>{"G"}));

  // Two relative-date items keep their own bounds when flattened.
  RefPtr<IParameters> all(New<TParameters>());
  // Flattening puts the parameters of all items in one list, in item order. The field name in
  // front is what keeps D_L and E_L apart.
  c->ToParams(all.get());
  std::vector<std::string> names;
  for (int32_t k = 0; k < all->Count(); ++k) names.push_back(all->Get(k)->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"D_L", "D_H", "E_L", "E_H", "E_2", "F", "G"}));

  // An item whose operator is set before its field gets its bounds renamed.
  RefPtr<IConditionItem> added = c->Add();
  added->SetOperator(coYesterday);
  added->SetFieldName("H");
  EXPECT_EQ(ParamNames(added.get()), (std::vector<std::string>{"H_L", "H_H"}));
}

TEST(Condition, NestedParameterNamesCarryTheBracketIdentifiers) {
  RefPtr<TCondition> top = NewCondition();
  top->Where("A", coEqual, Variant(1))->Or();
  RefPtr<ICondition> inner = top->OpenBracket();
  inner->Where("X", coEqual, Variant(2));
  RefPtr<IConditionItem> bracket = top->Get(1);
  RefPtr<IConditionItem> x = inner->Get(0);
  EXPECT_EQ(bracket->GetBind(), "or");
  EXPECT_EQ(bracket->GetOperator(), coOpenBracket);
  EXPECT_EQ(x->Level(), 1);
  ASSERT_EQ(x->UID().size(), 32u);
  EXPECT_EQ(x->GetInternalUID(), "_" + x->UID());
  // Below the top level the item's identifier is part of the name, so the same field can be used
  // in several brackets without two parameters sharing a name.
  EXPECT_EQ(ParamNames(x.get()), (std::vector<std::string>{"X_" + x->UID() + "_0"}));

  RefPtr<ICondition> deeper = inner->OpenBracket();
  deeper->Where("Y", coEqual, Variant(3));
  RefPtr<IConditionItem> y = deeper->Get(0);
  RefPtr<IConditionItem> innerBracket = inner->Get(1);
  // One level deeper, the identifier of the enclosing bracket comes before the item's own. The
  // outermost bracket adds nothing, because it is itself an item of the top level.
  EXPECT_EQ(ParamNames(y.get()), (std::vector<std::string>{"Y_" + innerBracket->UID() + "_" + y->UID() + "_0"}));

  EXPECT_EQ(deeper->CloseBracket(), inner);
  // Closing returns the very same parent object, not a copy, so a chain of calls can go on adding
  // to the level where the bracket was opened.
  EXPECT_EQ(inner->CloseBracket().get(), static_cast<ICondition*>(top.get()));
  try {
    top->CloseBracket();
    FAIL() << "no bracket is open";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "To CloseBracket in QueryWhere, you must call OpenBracket first");
  }
  EXPECT_EQ(top->GetFieldByName("y"), y) << "found in nested levels, case ignored";
  EXPECT_EQ(top->GetFieldByID(y->UID()), y);
  EXPECT_EQ(top->GetFieldByID(bracket->UID()), nullptr) << "brackets pass the question on";
  // With these arguments FindField stays on the top level, so Y, two levels down, is not found,
  // unlike with GetFieldByName above.
  EXPECT_EQ(top->FindField("Y", 0, false), nullptr);
}

TEST(Condition, ValueInspectionAndClearUp) {
  RefPtr<TCondition> c = NewCondition();
  c->Where("N", coIsNull, Variant());
  EXPECT_FALSE(c->ConditionHasValue());
  EXPECT_FALSE(c->ConditionNeedsValue());
  c->ClearUpEmptyFields();
  EXPECT_EQ(c->Count(), 1) << "an operator without value stays";

  RefPtr<ICondition> inner = c->OpenBracket();
  // An empty string counts as a value not yet filled in: the operator takes a value, and the
  // parameter is there but blank, so the condition needs one.
  inner->Where("E", coEqual, Variant(std::string()));
  EXPECT_TRUE(c->ConditionHasValue());
  EXPECT_TRUE(c->ConditionNeedsValue());
  EXPECT_TRUE(c->VisibleConditionNeedsValue());
  EXPECT_FALSE(c->MustConditionNeedsValue());
  inner->Get(0)->SetMust(true);
  EXPECT_TRUE(c->MustConditionNeedsValue());
  // Hiding the item takes it out of both the visible and the must question, even though it is
  // still marked as must. Its bracket then has nothing visible, which leaves N as the one visible
  // item.
  inner->Get(0)->SetVisible(false);
  EXPECT_FALSE(c->VisibleConditionNeedsValue());
  EXPECT_FALSE(c->MustConditionNeedsValue());
  EXPECT_EQ(c->VisibleCount(), 1);
  EXPECT_FALSE(c->Get(1)->HasVisible());

  c->OpenBracket();                               // an empty level
  c->Add()->SetOperator(coOpenBracket);           // a bracket whose level was never made
  EXPECT_TRUE(c->ConditionNeedsValue());          // inspecting does not make the level
  EXPECT_EQ(c->VisibleCount(), 1);
  // Four items go in: N, the bracket around E, the empty level and the bracket without a level. E
  // is removed for its empty value, its bracket is then empty and goes too, and so does the empty
  // level, which leaves two.
  c->ClearUpEmptyFields();
  ASSERT_EQ(c->Count(), 2) << "emptied and empty levels go, a bracket without level stays";
  EXPECT_EQ(c->Get(0)->GetFieldName(), "N");
  EXPECT_TRUE(c->Get(1)->IsItemList());
  // Asks for the level without making one, to show that neither the inspection nor the clean-up
  // created it.
  EXPECT_EQ(dynamic_cast<TConditionItem*>(c->Get(1).get())->SubConditionObject(), nullptr);

  RefPtr<TCondition> dates = NewCondition();
  dates->Where("D", coEqual, Variant::FromDate(NoDate));
  EXPECT_TRUE(dates->ConditionNeedsValue()) << "no date is no value";
  RefPtr<IConditionItem> blank = dates->Add();
  EXPECT_TRUE(blank->ConditionHasValue());
  EXPECT_FALSE(blank->ConditionNeedsValue()) << "no parameters at all need nothing";
}

TEST(Condition, ChangesMarkEveryLevelAndFireFromTheTop) {
  RefPtr<TCondition> top = NewCondition();
  std::vector<std::string> fired;
  top->SetOnChange([&](TObject*) { fired.push_back("top"); });
  RefPtr<ICondition> inner = top->OpenBracket();
  auto* innerObj = dynamic_cast<TCondition*>(inner.get());
  innerObj->SetOnChange([&](TObject*) { fired.push_back("inner"); });
  EXPECT_FALSE(top->IsModified());
  inner->Where("A", coEqual, Variant(1));
  EXPECT_TRUE(top->IsModified());
  EXPECT_TRUE(inner->IsModified());
  // One Where may report more than one change, so the test asks for at least two calls and checks
  // the order of the first pair.
  ASSERT_GE(fired.size(), 2u);
  EXPECT_EQ(fired[0], "top");
  EXPECT_EQ(fired[1], "inner");

  // Each level keeps its own flag, so both have to be reset before the next step can be observed.
  top->IsModified(false);
  inner->IsModified(false);
  fired.clear();
  RefPtr<IConditionItem> a = inner->Get(0);
  a->SetLabel("A");
  EXPECT_TRUE(top->IsModified());
  top->IsModified(false);
  a->SetLabel("A");  // unchanged
  a->SetReference(true);  // the reference flag does not mark
  a->AddParam(Variant(2));
  EXPECT_FALSE(top->IsModified());
  // The existing parameter ends in _0 and the added one in _2, not _1, because AddParam uses the
  // count that includes the new parameter.
  EXPECT_EQ(ParamNames(a.get()).back(), "A_" + a->UID() + "_2") << "AddParam counts from one";
  top->Clear();
  EXPECT_FALSE(top->IsModified()) << "Clear does not mark";
}

TEST(Condition, AssignCopiesTheTree) {
  RefPtr<TCondition> src = NewCondition();
  src->Where("A", coGreaterThan, Variant(1), true)->And();
  src->OpenBracket()->Where("B", coLike, Variant("b%"));
  src->Get(0)->SetLabel("Label A");
  RefPtr<TCondition> dst = NewCondition();
  dst->Where("Z", coEqual, Variant(0));
  // Assign replaces what the target held, so Z is gone. Unlike a trip through text, it also copies
  // the identifiers, and the modified flag comes along.
  dst->Assign(src.get());
  ASSERT_EQ(dst->Count(), 2);
  RefPtr<IConditionItem> a = dst->Get(0);
  EXPECT_EQ(a->GetOperator(), coGreaterThan);
  EXPECT_TRUE(a->GetCaseIns());
  EXPECT_EQ(a->UID(), src->Get(0)->UID());
  EXPECT_EQ(dst->GetFieldByDisplayName("label a"), a);
  EXPECT_EQ(dst->Get(1)->GetBind(), "and");
  EXPECT_EQ(dst->Get(1)->GetSubCondition()->Get(0)->Value(), Variant("b%"));
  EXPECT_EQ(dst->IsModified(), src->IsModified());

  // Assigning null resets the item to its defaults, which are no field, coEqual, visible and no
  // parameters. The item itself stays usable.
  a->Assign(nullptr);
  EXPECT_EQ(a->GetFieldName(), "");
  EXPECT_EQ(a->GetOperator(), coEqual);
  EXPECT_TRUE(a->GetVisible());
  EXPECT_EQ(a->GetParams()->Count(), 0);
}

// The bounds of every relative-date operator for three days: in January, in December and
// on a Monday. Expected values are local dates; the clock's zone is UTC+1.
TEST(Condition, RelativeDateTable) {
  // High is the midnight after the last day, not the last day itself: the week of Monday the 13th
  // runs to Monday the 20th.
  struct Row {
    TConditionOperator op;
    TDateTime low, high;
  };
  struct Day {
    const char* name;
    TDateTime now;
    std::vector<Row> rows;
  };
  const auto D = [](int y, int m, int d) { return EncodeDate(y, m, d); };
  // The days are chosen for their edges. January makes last month fall in the previous year,
  // December makes next month fall in the following one, and a Monday at midnight must start its
  // own week and not belong to the one before. February 2024 has 29 days.
  const std::vector<Day> days = {
      {"Wednesday 2025-01-15",
       EncodeDateTime(2025, 1, 15, 10, 30, 0, 0),
       {{coYesterday, D(2025, 1, 14), D(2025, 1, 15)},
        {coToday, D(2025, 1, 15), D(2025, 1, 16)},
        {coTomorrow, D(2025, 1, 16), D(2025, 1, 17)},
        {coLastWeek, D(2025, 1, 6), D(2025, 1, 13)},
        {coLastMonth, D(2024, 12, 1), D(2025, 1, 1)},
        {coLastYear, D(2024, 1, 1), D(2025, 1, 1)},
        {coThisWeek, D(2025, 1, 13), D(2025, 1, 20)},
        {coThisMonth, D(2025, 1, 1), D(2025, 2, 1)},
        {coThisYear, D(2025, 1, 1), D(2026, 1, 1)},
        {coNextWeek, D(2025, 1, 20), D(2025, 1, 27)},
        {coNextMonth, D(2025, 2, 1), D(2025, 3, 1)},
        {coNextYear, D(2026, 1, 1), D(2027, 1, 1)},
        {coLastNDays, D(2025, 1, 15), D(2025, 1, 16)},
        {coNextNDays, D(2025, 1, 15), D(2025, 1, 16)}}},
      {"Tuesday 2024-12-10",
       EncodeDateTime(2024, 12, 10, 23, 59, 0, 0),
       {{coLastMonth, D(2024, 11, 1), D(2024, 12, 1)},
        {coThisMonth, D(2024, 12, 1), D(2025, 1, 1)},
        {coNextMonth, D(2025, 1, 1), D(2025, 2, 1)},
        {coThisWeek, D(2024, 12, 9), D(2024, 12, 16)},
        {coNextYear, D(2025, 1, 1), D(2026, 1, 1)}}},
      {"Monday 2024-03-04",
       EncodeDateTime(2024, 3, 4, 0, 0, 0, 0),
       {{coLastWeek, D(2024, 2, 26), D(2024, 3, 4)},
        {coThisWeek, D(2024, 3, 4), D(2024, 3, 11)},
        {coNextWeek, D(2024, 3, 11), D(2024, 3, 18)},
        {coYesterday, D(2024, 3, 3), D(2024, 3, 4)},
        {coLastMonth, D(2024, 2, 1), D(2024, 3, 1)}}},
  };
  for (const Day& day : days) {
    const TConditionClock clock = FixedClock(day.now);
    for (const Row& row : day.rows) {
      SCOPED_TRACE(std::string(day.name) + " " + ConditionOperatorToSerializationString(row.op));
      // The day count is 0, so coLastNDays and coNextNDays cover today alone, as their rows
      // expect.
      EXPECT_DOUBLE_EQ(GetDateTimeLow(row.op, 0, clock), row.low - kHour);
      EXPECT_DOUBLE_EQ(GetDateTimeHi(row.op, 0, clock), row.high - kHour);
    }
  }
}

TEST(Condition, EachConditionDatesByTheClockItWasMadeWithAlsoInBrackets) {
  RefPtr<TCondition> winter = NewCondition(FixedClock(EncodeDateTime(2025, 1, 15, 10, 30, 0, 0)));
  RefPtr<TCondition> summer = NewCondition(FixedClock(EncodeDateTime(2025, 7, 15, 10, 30, 0, 0)));
  // The item sits inside a bracket, so the clock has to be handed down to the nested level. With
  // one clock shared by all conditions, January and July could not both come out right.
  winter->OpenBracket()->Where("D", coToday, Variant());
  summer->Where("D", coToday, Variant());
  RefPtr<IConditionItem> inner = winter->Get(0)->GetSubCondition()->Get(0);
  EXPECT_DOUBLE_EQ(inner->GetParams()->Value(std::string("D_L")).AsDate(), EncodeDate(2025, 1, 15) - kHour);
  EXPECT_DOUBLE_EQ(summer->Get(0)->GetParams()->Value(std::string("D_L")).AsDate(), EncodeDate(2025, 7, 15) - kHour);
}

TEST(Condition, OpenEndedBoundsAndFailures) {
  const TDateTime now = EncodeDateTime(2025, 1, 15, 10, 30, 0, 0);
  const TConditionClock clock = FixedClock(now);
  EXPECT_DOUBLE_EQ(ConditionMinDate, EncodeDate(1001, 1, 1));
  EXPECT_DOUBLE_EQ(ConditionMaxDay, EncodeDate(9999, 12, 31));
  // The open side is a fixed limit and is not moved to UTC; just the side computed from the clock
  // loses the hour.
  EXPECT_DOUBLE_EQ(GetDateTimeLow(coUntilToday, 0, clock), ConditionMinDate);
  EXPECT_DOUBLE_EQ(GetDateTimeHi(coUntilToday, 0, clock), EncodeDate(2025, 1, 16) - kHour);
  EXPECT_DOUBLE_EQ(GetDateTimeLow(coFromToday, 0, clock), EncodeDate(2025, 1, 15) - kHour);
  EXPECT_DOUBLE_EQ(GetDateTimeHi(coFromToday, 0, clock), ConditionMaxDay);
  EXPECT_DOUBLE_EQ(GetDateTimeLow(coUntilNow, 0, clock), ConditionMinDate);
  EXPECT_DOUBLE_EQ(GetDateTimeHi(coUntilNow, 0, clock), now - kHour);
  EXPECT_DOUBLE_EQ(GetDateTimeLow(coFromNow, 0, clock), now - kHour);
  EXPECT_DOUBLE_EQ(GetDateTimeHi(coFromNow, 0, clock), EncodeDateTime(9999, 12, 31, 23, 59, 59, 999));
  // Today counts in addition to the N days: 15 minus 3 gives the 12th as low bound, and 15 plus 3
  // plus 1 gives the midnight that starts the 19th as high bound.
  EXPECT_DOUBLE_EQ(GetDateTimeLow(coLastNDays, 3, clock), EncodeDate(2025, 1, 12) - kHour);
  EXPECT_DOUBLE_EQ(GetDateTimeHi(coNextNDays, 3, clock), EncodeDate(2025, 1, 19) - kHour);

  // None of these has date bounds, not even coLoggedUser, whose implied value is not a date. Low
  // and high report different messages, so each gets its own try block.
  for (TConditionOperator op : {coIsNull, coEqual, coOpenBracket, coLoggedUser}) {
    try {
      GetDateTimeLow(op, 0);
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "GetDateTimeLo failed on where condition");
    }
    try {
      GetDateTimeHi(op, 0);
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "GetDateTimeHi failed on where condition");
    }
  }
}

TEST(ConditionText, GoldenTextAndRoundTrip) {
  const TConditionClock clock = FixedClock(EncodeDateTime(2025, 1, 15, 10, 30, 0, 0));
  RefPtr<TCondition> c = NewCondition(clock);
  c->Where("A", coEqual, Variant(5))->And()->Where("B", coIn, VarArrayOf({Variant("x"), Variant("y")}), true);
  c->Get(1)->SetLabel("Bee");
  c->Get(1)->SetVisible(false);
  // Both D and E go into the bracket, since the chain continues on the level that OpenBracket
  // returned. The "or" belongs to the bracket item, and inside it no bind is set.
  c->Or()->OpenBracket()->Where("D", coToday, Variant())->Where("E", coIsNull, Variant());
  // Defaults are left out of the text: no operator for coEqual, no bind when it is empty, and
  // visible appears just when false. Dates are written in UTC, so today's low bound reads 23:00 on
  // the 14th.
  const std::string golden =
      R"([{"field":"A","params":[{"name":"A_0","value":5}]},)"
      R"({"bind":"and","operator":"in","field":"B","label":"Bee","params":[{"name":"B_0","value":"x"},)"
      R"({"name":"B_1","value":"y"}],"visible":false,"caseIns":true},)"
      R"({"bind":"or","operator":"(","subCondition":[{"operator":"today","field":"D","params":[)"
      R"({"name":"D_L","value":{"type":"date","value":"2025-01-14T23:00:00.000Z"}},)"
      R"({"name":"D_H","value":{"type":"date","value":"2025-01-15T23:00:00.000Z"}}]},)"
      R"({"operator":"null","field":"E"}]}])";
  EXPECT_EQ(c->ToString(), golden);

  // The same fixed clock is used for reading, so the bounds of the "today" item match whether they
  // are taken from the text or worked out again.
  RefPtr<TCondition> back = NewCondition(clock);
  back->FromString(golden);
  EXPECT_EQ(back->ToString(), golden);
  ASSERT_EQ(back->Count(), 3);
  EXPECT_EQ(back->Get(0)->GetOperator(), coEqual);
  EXPECT_TRUE(back->Get(0)->GetVisible()) << "an absent visible key reads as true";
  EXPECT_FALSE(back->Get(1)->GetVisible());
  EXPECT_NE(back->Get(1)->UID(), c->Get(1)->UID()) << "the identifier does not travel";
  RefPtr<ICondition> inner = back->Get(2)->GetSubCondition();
  ASSERT_EQ(inner->Count(), 2);
  EXPECT_EQ(inner->Get(0)->Level(), 1);
  EXPECT_EQ(ParamNames(inner->Get(0).get()), (std::vector<std::string>{"D_L", "D_H"}));
}

TEST(ConditionText, ReadsKeywordsAndSymbolsAndRejectsUnknownOperators) {
  RefPtr<TCondition> c = NewCondition();
  // Symbols and upper-case SQL wording are accepted when reading, but writing uses one form: ">="
  // comes back as "greater than or equal" and "IS NULL" as "null".
  c->FromString(R"([{"field":"A","operator":">="},{"field":"B","operator":"IS NULL","bind":"or not"}])");
  ASSERT_EQ(c->Count(), 2);
  EXPECT_EQ(c->Get(0)->GetOperator(), coGreaterThanOrEqual);
  EXPECT_EQ(c->Get(1)->GetOperator(), coIsNull);
  EXPECT_EQ(c->Get(1)->GetBind(), "or not");
  EXPECT_EQ(c->ToString(), R"([{"operator":"greater than or equal","field":"A"},)"
                           R"({"bind":"or not","operator":"null","field":"B"}])");
  // Two different failures raise an exception: an operator text that is not known, and JSON that
  // breaks off before its brackets are closed.
  EXPECT_THROW(c->FromString(R"([{"field":"A","operator":"=>"}])"), Exception);
  EXPECT_THROW(c->FromString(R"([{"field":"A")"), Exception);
}
