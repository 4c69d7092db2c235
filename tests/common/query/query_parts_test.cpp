#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/query/query_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;

TEST(QueryParts, SplitSelectText) {
  const struct {
    const char* text;
    const char* table;
    const char* field;
    const char* alias;
  } cases[] = {
      {"DOC.NAME as Title", "DOC", "NAME", "Title"},
      {"NAME AS T", "", "NAME", "T"},
      {"a.b", "a", "b", ""},
      {"NAME", "", "NAME", ""},
      {"DOC.NAME   as   T  ", "DOC", "NAME", "T"},
      {"NAME as a.b", "", "NAME", "a.b"},
  };
  for (const auto& c : cases) {
    std::string table = "x", field = "x", alias = "x";
    TQuerySelectField::SplitField(c.text, table, field, alias);
    EXPECT_EQ(table, c.table) << c.text;
    EXPECT_EQ(field, c.field) << c.text;
    EXPECT_EQ(alias, c.alias) << c.text;
  }
}

TEST(QueryParts, SelectFieldWritesItsAliasOnlyWhenItDiffers) {
  RefPtr<TQuery> q(New<TQuery>());
  q->PrepareSelect(std::vector<std::string>{"DOC.NAME as NAME", "DOC.NAME as name", "count(*) as N"});
  q->Fields()->ByIndex(2)->Set("", "ID", "N", "count");
  EXPECT_EQ(q->ToString(), R"({"fields":[{"table":"DOC","name":"NAME"},{"table":"DOC","name":"NAME","alias":"name"},)"
                           R"({"name":"ID","alias":"N","aggr":"count"}],"security":true})");
}

TEST(QueryParts, FromLookups) {
  RefPtr<TQuery> q(New<TQuery>());
  q->From()->Add("DOC", "", "");
  q->From()->Add("DOC", "D", "inner join");
  EXPECT_EQ(q->From()->ByAliasOrTable("doc"), q->From()->Get(0));
  EXPECT_EQ(q->From()->ByAliasOrTable("d"), q->From()->Get(1));
  EXPECT_EQ(q->From()->ByAlias("D"), q->From()->Get(1));
  EXPECT_EQ(q->From()->ByTable("doc"), q->From()->Get(0));
  EXPECT_EQ(q->From()->ByAliasOrTable("X"), nullptr);
  // An entry without join type answers no predicate list, and refuses predicates.
  EXPECT_EQ(q->From()->Get(0)->Join(), nullptr);
  EXPECT_NE(q->From()->Get(0)->Predicates(), nullptr);
  EXPECT_EQ(ThrownMessage([&] { q->From()->Get(0)->JoinOn("A", "B", ""); }),
            "Query.on() can be called only after join(...)");
  q->From()->Get(1)->JoinOn("D.ID", "DOC.ID", "")->Or("D.X", "DOC.X")->AndNot("D.Y", "DOC.Y");
  ASSERT_EQ(q->From()->Get(1)->Join()->Count(), 3);
  EXPECT_EQ(q->From()->Get(1)->Join()->Get(2)->Bind(), "and not");
  q->From()->Swap(0, 1);
  EXPECT_EQ(q->From()->Get(0)->Alias(), "D");
}

TEST(QueryParts, ValuesUpdateInPlaceOrMoveToTheFront) {
  RefPtr<TQueryTables> tables(New<TQueryTables>(nullptr));
  TQueryTable* t = tables->GetOrAdd("DOC", "");
  EXPECT_EQ(tables->GetOrAdd("doc", ""), t);
  EXPECT_NE(tables->GetOrAdd("DOC", "X"), t);
  t->AddValue("NAME", "a", false);
  t->AddValue("id", 1, false);
  t->AddValue("ID", 2, true);
  ASSERT_EQ(t->Values()->Count(), 2);
  EXPECT_EQ(t->Values()->ByIndex(1)->Name(), "id");
  EXPECT_EQ(t->Values()->ByIndex(1)->Value().AsInteger(), 2);
  t->InsertValue(0, "ID", 3, true);
  ASSERT_EQ(t->Values()->Count(), 2);
  EXPECT_EQ(t->Values()->ByIndex(0)->Name(), "id");
  EXPECT_EQ(t->Values()->ByIndex(0)->Value().AsInteger(), 3);
  t->AddValue("NAME", "b", false);
  EXPECT_EQ(t->Values()->Count(), 3);
  EXPECT_EQ(t->Values()->ByName("name")->Value().AsString(), "a");
}

TEST(QueryParts, ParameterNotifiesValueAlwaysAndOperatorOnChange) {
  RefPtr<TQueryParameter> p(New<TQueryParameter>("P", coEqual, 1));
  std::vector<int> kinds;
  int target = 0;
  p->OnChange(&target, [&](IQueryParameter*, TQueryParameterChangeKind k) { kinds.push_back(static_cast<int>(k)); });
  p->SetValue(1);
  p->SetValue(1);
  p->SetOperator(coEqual);
  p->SetOperator(coLike);
  EXPECT_EQ(kinds, (std::vector<int>{2, 2, 3}));
  p->OnChange(&target, nullptr);
  p->SetValue(5);
  EXPECT_EQ(kinds.size(), 3u);

  RefPtr<TQuery> q(New<TQuery>());
  RefPtr<IQueryParameter> added = q->Parameters()->AddSelf(p.get());
  EXPECT_EQ(added.get(), static_cast<IQueryParameter*>(p.get()));
  EXPECT_EQ(q->Parameters()->ByName("p").get(), added.get());
  EXPECT_EQ(q->Parameters()->ByName("none").get(), nullptr);
}
