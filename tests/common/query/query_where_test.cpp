/*
 * Checks the condition tree of a query: how conditions are bound, bracketed, negated and written
 * as text, and how the text is read back. A bind call such as And or Or applies to the condition
 * or bracket that follows it, so the order of calls shapes the tree. Other tests cover subqueries,
 * relative dates, bound parameters and conditions poured in from a saved object. Dates are
 * computed through a clock handed to the query, which keeps the results independent of the
 * machine's time.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/common/query/query_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

RefPtr<TQuery> DocQuery(TConditionClock clock = {}) {
  return RefPtr<TQuery>(New<TQuery>(nullptr, TQueryStorageArray{}, "DOC", "", false, std::move(clock)));
}

// A fixed local clock one hour ahead of UTC.
TConditionClock FixedClock(TDateTime localNow) {
  // The second function turns local time into UTC. A TDateTime counts days, so one hour is 1/24.
  return {[localNow] { return localNow; }, [](TDateTime t) { return t - 1.0 / 24; }};
}

}  // namespace

TEST(QueryWhere, OneConditionIsABareArrayEntryWithoutBind) {
  RefPtr<TQuery> q = DocQuery();
  q->Where("DOC.NAME", coLike, "x");
  EXPECT_EQ(q->ToString(),
            R"({"from":[{"table":"DOC"}],"where":[{"table":"DOC","field":"NAME","condition":"like","value":"x"}]})");
}

TEST(QueryWhere, BindsBracketsAndNot) {
  RefPtr<TQuery> q = DocQuery();
  // No bind is given between B and C, and the query supplies "and" itself.
  q->Not("A", coEqual, 1)->And()->Where("B", coGreaterThan, 2)->Where("C", coIsNull, Variant());
  // OpenBracket with a condition makes the bracket and puts D in it as its first item. The pending
  // Or goes to the bracket, so D itself has no bind.
  q->Or()->OpenBracket("D", coEqual, "d")->OrNot("E", coEqual, "e", TWhereFlags{TConditionValue::Flag::CaseInsensitive});
  q->CloseBracket();
  EXPECT_EQ(q->ToString(),
            R"({"from":[{"table":"DOC"}],"where":[)"
            R"({"bind":"not","field":"A","value":1},)"
            R"({"bind":"and","field":"B","condition":"greater than","value":2},)"
            R"({"bind":"and","field":"C","condition":"null"},)"
            R"({"items":[{"field":"D","value":"d"},{"bind":"or not","field":"E","value":"e","flags":"[CaseInsensitive]"}],)"
            R"("bind":"or"}]})");
}

TEST(QueryWhere, ExistsSubQueryAndHaving) {
  RefPtr<TQuery> q = DocQuery();
  RefPtr<TQuery> sub(New<TQuery>(nullptr, TQueryStorageArray{}, "ITEM", "I", false));
  // The Field flag marks "DOC.ID" as the name of a column. Without it the subquery would compare
  // with the text DOC.ID.
  sub->Where("I.DOC", coEqual, "DOC.ID", TWhereFlags{TConditionValue::Flag::Field});
  q->WhereExists(sub.get());
  q->GroupBy("DOC.KIND")->OrderBy("DOC.KIND", "desc")->Limit(10)->Offset(20);
  q->Having("DOC.CNT", coGreaterThan, 1);
  // The second having condition needs its bind set on the having root, since And() on the query
  // belongs to the where tree.
  q->HavingRoot()->And();
  q->Having("MAXN", coLessThan, 9);
  EXPECT_EQ(q->ToString(),
            R"({"limit":10,"offset":20,"from":[{"table":"DOC"}],"where":[{"hasExists":true,"exists":{)"
            R"("from":[{"table":"ITEM","alias":"I"}],"where":[{"table":"I","field":"DOC","value":"DOC.ID","flags":"[Field]"}]}}],)"
            R"("order":[{"field":"DOC.KIND","sort":"desc"}],"group":[{"field":"DOC.KIND"}],)"
            R"("having":{"items":[{"table":"DOC","field":"CNT","condition":"greater than","value":1},)"
            R"({"bind":"and","field":"MAXN","condition":"less than","value":9}]}})");
  EXPECT_TRUE(q->WhereRoot()->Child(0)->IsExistsOwner());
}

TEST(QueryWhere, ExistsOnItselfIsHeldWithoutAReference) {
  RefPtr<TQuery> q = DocQuery();
  // A counted reference from the node to its own query would form a cycle, and neither count could
  // reach zero.
  q->WhereExists(q.get());
  EXPECT_FALSE(q->WhereRoot()->Child(0)->IsExistsOwner());
}

TEST(QueryWhere, RelativeDatesBecomeUtcBounds) {
  const TConditionClock clock = FixedClock(46000.5);  // local noon
  RefPtr<TQuery> q = DocQuery(clock);
  // The value given with coToday is replaced by an array of two bounds. The open-ended conditions
  // get a single date: the low bound for coFromNow and the high one for coUntilToday.
  q->Where("D", coToday, "ignored")->And()->Where("E", coFromNow, Variant())->Where("F", coUntilToday, Variant());
  TQueryWhere* today = q->WhereRoot()->Child(0);
  ASSERT_TRUE(today->Value().IsArray());
  EXPECT_DOUBLE_EQ(today->Value().Element(0).AsDate(), GetDateTimeLow(coToday, 0, clock));
  EXPECT_DOUBLE_EQ(today->Value().Element(1).AsDate(), GetDateTimeHi(coToday, 0, clock));
  // Local noon 46000.5 belongs to the day starting at 46000.0, which is 23:00 of the day before in
  // UTC. The day is cut in local time first and converted afterwards.
  EXPECT_DOUBLE_EQ(today->Value().Element(0).AsDate(), 46000.0 - 1.0 / 24);
  EXPECT_DOUBLE_EQ(q->WhereRoot()->Child(1)->Value().AsDate(), GetDateTimeLow(coFromNow, 0, clock));
  EXPECT_DOUBLE_EQ(q->WhereRoot()->Child(2)->Value().AsDate(), GetDateTimeHi(coUntilToday, 0, clock));
}

TEST(QueryWhere, BoundParameterIsFollowed) {
  RefPtr<TQueryParameter> p(New<TQueryParameter>("P", coThisMonth, 5));
  RefPtr<TQuery> q = DocQuery();
  // The variant holds the parameter itself, so the node can follow it. At first the relative
  // condition turns into an array of bounds.
  q->Where("A", coThisMonth, Variant(RefPtr<IQueryParameter>(p.get())));
  TQueryWhere* node = q->WhereRoot()->Child(0);
  EXPECT_TRUE(node->Value().IsArray());
  // A new value reaches the node at once and replaces the array, here with the plain 7.
  p->SetValue(7);
  EXPECT_EQ(node->Value().AsInteger(), 7);
  p->SetOperator(coEqual);
  EXPECT_EQ(node->Condition(), coEqual);
  q = nullptr;  // the node unsubscribes
  // The parameter outlives the query. If the node were still subscribed, this call would reach a
  // destroyed object.
  p->SetValue(8);
}

TEST(QueryWhere, PouringASavedCondition) {
  RefPtr<TCondition> c(New<TCondition>());
  c->Where("A", coEqual, Variant(1));
  // Neither bracket is closed, and the nesting still has to arrive in the query: C sits in a
  // bracket inside the one holding B. The true after "b" becomes the CaseInsensitive flag.
  c->Or()->OpenBracket()->Where("B", coLike, Variant("b"), true)->OpenBracket()->Where("C", coEqual, Variant(3));
  RefPtr<TQuery> q = DocQuery();
  q->Where(c.get());
  EXPECT_EQ(q->ToString(),
            R"({"from":[{"table":"DOC"}],"where":[{"field":"A","value":1},{"items":[)"
            R"({"field":"B","condition":"like","value":"b","flags":"[CaseInsensitive]"},)"
            R"({"items":[{"field":"C","value":3}]}],"bind":"or"}]})");
}

TEST(QueryWhere, ReaderView) {
  RefPtr<TQuery> q = DocQuery();
  q->Where("T.F", coEqual, "v", TWhereFlags{TConditionValue::Flag::Field});
  RefPtr<IWhereReader> root = static_cast<IQueryReader*>(q.get())->Where();
  EXPECT_FALSE(root->IsSubWhere());
  ASSERT_EQ(root->Count(), 1);
  RefPtr<IWhereReader> n = root->ByIndex(0);
  EXPECT_EQ(n->Table(), "T");
  EXPECT_EQ(n->Field(), "F");
  EXPECT_TRUE(n->IsValueFieldName());
  EXPECT_FALSE(n->IsValueCaseInsensitive());
  // The root answers false and its child true, which lets a reader tell the top of the tree from a
  // node within it.
  EXPECT_TRUE(n->IsSubWhere());
  EXPECT_EQ(n->Exists().get(), nullptr);
}

TEST(QueryText, ReadsBackWhatItWrote) {
  RefPtr<TQueryClass> d = MakeClass("D");
  d->Security = true;
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, d.get(), "X", true));
  RefPtr<TQuery> sub(New<TQuery>(nullptr, TQueryStorageArray{}, "ITEM", "", true));
  q->Where("X.A", coLike, "a")->And()->OpenBracket("X.B", coIn, 2)->CloseBracket()->WhereExists(sub.get());
  q->PrepareSelect(std::vector<std::string>{"X.A as AA"});
  q->OrderBy("X.A", "asc")->Having("X.C", coEqual, 1);
  const std::string text = q->ToString();
  RefPtr<TQuery> copy(New<TQuery>());
  copy->FromString(text, {});
  // Comparing the two texts covers each part set above in one step, including the class name,
  // which the copy knows from the text alone.
  EXPECT_EQ(copy->ToString(), text);
  // Child 2 is the exists node, after X.A and the bracket. The subquery has its own security flag,
  // which must survive the trip as well.
  EXPECT_TRUE(copy->WhereRoot()->Child(2)->ExistsQuery()->Security());
}
