/*
 * Exercises the parts a query is built from: select fields, from entries with their join
 * predicates, value tables, parameters and condition nodes. The first tests drive single parts
 * through their concrete classes. The later ones build a whole query through the editing
 * interfaces and read it back through the reader interfaces, and then compare the text recorded at
 * execution. Both views are taken from one object, so what the builder changes is what the reader
 * sees.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/contracts/session_contract.h"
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
    // The outputs start as "x" so that a part the text lacks must be overwritten with an empty
    // string. For "NAME" both table and alias have to lose their "x".
    std::string table = "x", field = "x", alias = "x";
    TQuerySelectField::SplitField(c.text, table, field, alias);
    EXPECT_EQ(table, c.table) << c.text;
    EXPECT_EQ(field, c.field) << c.text;
    EXPECT_EQ(alias, c.alias) << c.text;
  }
}

TEST(QueryParts, SelectFieldWritesItsAliasOnlyWhenItDiffers) {
  RefPtr<TQuery> q(New<TQuery>());
  // The alias comparison respects letter case: NAME as NAME is written without alias, while NAME
  // as name keeps it.
  q->PrepareSelect(std::vector<std::string>{"DOC.NAME as NAME", "DOC.NAME as name", "count(*) as N"});
  // Overwrites the third column in place with an aggregate over ID. The alias N stays, and count
  // moves to its own "aggr" member of the text.
  q->Fields()->ByIndex(2)->Set("", "ID", "N", "count");
  EXPECT_EQ(q->ToString(), R"({"fields":[{"table":"DOC","name":"NAME"},{"table":"DOC","name":"NAME","alias":"name"},)"
                           R"({"name":"ID","alias":"N","aggr":"count"}],"security":true})");
}

TEST(QueryParts, FromLookups) {
  RefPtr<TQuery> q(New<TQuery>());
  q->From()->Add("DOC", "", "");
  q->From()->Add("DOC", "D", "inner join");
  // Both entries read table DOC, so the alias decides between them. The plain name finds entry 0,
  // which has no alias, and "d" finds entry 1.
  EXPECT_EQ(q->From()->ByAliasOrTable("doc"), q->From()->Get(0));
  EXPECT_EQ(q->From()->ByAliasOrTable("d"), q->From()->Get(1));
  EXPECT_EQ(q->From()->ByAlias("D"), q->From()->Get(1));
  EXPECT_EQ(q->From()->ByTable("doc"), q->From()->Get(0));
  EXPECT_EQ(q->From()->ByAliasOrTable("X"), nullptr);
  // An entry without join type answers no predicate list, and refuses predicates.
  EXPECT_EQ(q->From()->Get(0)->Join(), nullptr);
  // Join() answers null for an entry without join type, but Predicates() still gives a list, so a
  // caller has to know which of the two it uses.
  EXPECT_NE(q->From()->Get(0)->Predicates(), nullptr);
  EXPECT_EQ(ThrownMessage([&] { q->From()->Get(0)->JoinOn("A", "B", ""); }),
            "Query.on() can be called only after join(...)");
  // The first predicate carries no bind word of its own. Those after it do, and AndNot is stored
  // as the text "and not".
  q->From()->Get(1)->JoinOn("D.ID", "DOC.ID", "")->Or("D.X", "DOC.X")->AndNot("D.Y", "DOC.Y");
  ASSERT_EQ(q->From()->Get(1)->Join()->Count(), 3);
  EXPECT_EQ(q->From()->Get(1)->Join()->Get(2)->Bind(), "and not");
  // Swapping changes positions, so an index taken before it now names the other entry.
  q->From()->Swap(0, 1);
  EXPECT_EQ(q->From()->Get(0)->Alias(), "D");
}

TEST(QueryParts, ValuesUpdateInPlaceOrMoveToTheFront) {
  RefPtr<TQueryTables> tables(New<TQueryTables>(nullptr));
  // A value table is identified by table and alias together. Letter case in the table name makes
  // no difference, but another alias makes another table.
  TQueryTable* t = tables->GetOrAdd("DOC", "");
  EXPECT_EQ(tables->GetOrAdd("doc", ""), t);
  EXPECT_NE(tables->GetOrAdd("DOC", "X"), t);
  t->AddValue("NAME", "a", false);
  t->AddValue("id", 1, false);
  // With true as last argument an existing value is updated: ID 2 lands in the entry "id" at
  // position 1, which keeps its place and its spelling.
  t->AddValue("ID", 2, true);
  ASSERT_EQ(t->Values()->Count(), 2);
  EXPECT_EQ(t->Values()->ByIndex(1)->Name(), "id");
  EXPECT_EQ(t->Values()->ByIndex(1)->Value().AsInteger(), 2);
  // The same flag on an insert also moves the entry, so "id" goes from position 1 to 0 and takes
  // the value 3, with the count still 2.
  t->InsertValue(0, "ID", 3, true);
  ASSERT_EQ(t->Values()->Count(), 2);
  EXPECT_EQ(t->Values()->ByIndex(0)->Name(), "id");
  EXPECT_EQ(t->Values()->ByIndex(0)->Value().AsInteger(), 3);
  // With false no search for the name takes place, so NAME is now there twice. ByName answers the
  // first one, whose value is still "a".
  t->AddValue("NAME", "b", false);
  EXPECT_EQ(t->Values()->Count(), 3);
  EXPECT_EQ(t->Values()->ByName("name")->Value().AsString(), "a");
}

TEST(QueryParts, ParameterNotifiesValueAlwaysAndOperatorOnChange) {
  RefPtr<TQueryParameter> p(New<TQueryParameter>("P", coEqual, 1));
  std::vector<int> kinds;
  int target = 0;
  // The address of target is the key of the subscription, and the same key is needed later to end
  // it.
  p->OnChange(&target, [&](IQueryParameter*, TQueryParameterChangeKind k) { kinds.push_back(static_cast<int>(k)); });
  // Setting the value notifies even when it is already 1, which gives the two entries of kind 2.
  // The operator notifies once, on the change to coLike, and gives kind 3.
  p->SetValue(1);
  p->SetValue(1);
  p->SetOperator(coEqual);
  p->SetOperator(coLike);
  EXPECT_EQ(kinds, (std::vector<int>{2, 2, 3}));
  // A null handler under the same key ends the subscription, so setting 5 leaves the count at 3.
  p->OnChange(&target, nullptr);
  p->SetValue(5);
  EXPECT_EQ(kinds.size(), 3u);

  RefPtr<TQuery> q(New<TQuery>());
  // AddSelf takes the parameter object itself and not a copy, so later changes through p are
  // changes to the query's parameter.
  RefPtr<IQueryParameter> added = q->Parameters()->AddSelf(p.get());
  EXPECT_EQ(added.get(), static_cast<IQueryParameter*>(p.get()));
  EXPECT_EQ(q->Parameters()->ByName("p").get(), added.get());
  EXPECT_EQ(q->Parameters()->ByName("none").get(), nullptr);
}

// Whoever executes a query holds its reader, whose parts are readers too.
static_assert(std::is_same_v<decltype(std::declval<IQueryReader&>().From()), IQueryFromsReader*>);
static_assert(std::is_same_v<decltype(std::declval<IQueryReader&>().Fields()), IQuerySelectFieldsReader*>);
static_assert(std::is_same_v<decltype(std::declval<IQueryReader&>().Tables()), IQueryTablesReader*>);
static_assert(std::is_same_v<decltype(std::declval<IQueryReader&>().OrderBy()), IQueryOrderByReader*>);
static_assert(std::is_same_v<decltype(std::declval<IQueryReader&>().GroupBy()), IQueryGroupByReader*>);
// A reader pointer does not turn into an editing one by itself. Code that wants to edit has to ask
// with a dynamic_cast, as the next test does.
static_assert(!std::is_convertible_v<IQueryFromsReader*, IQueryFroms*>);

TEST(QueryParts, BuiltThroughTheInterfacesAndReadThroughTheReaders) {
  RefPtr<TRecordingQuery> q(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, "DOC", "D", false));
  IQuery* builder = q.get();
  IQueryReader* reader = q.get();
  builder->Join("ITEM", "I", "left outer join")->GroupBy("D.KIND")->OrderBy("D.NAME", "desc");
  // Entry 1 is ITEM, the one with a join type. Entry 0 would answer null here and the assertion
  // below would stop the test.
  auto* on = dynamic_cast<IQueryFromJoinOn*>(reader->From()->ByIndex(1)->Join());
  ASSERT_NE(on, nullptr);
  on->On("I.DOC", "D.ID", "")->And("I.KIND", "D.KIND")->OrNot("I.X", "D.X");
  auto* where = dynamic_cast<IQueryWhere*>(reader->Where().get());
  ASSERT_NE(where, nullptr);
  where->Where("D.NAME", coLike, "a%", {})
      ->Or()
      ->OpenBracket()
      ->Where("I.N", coGreaterThan, 1, {})
      ->And()
      ->Where("I.N", coLessThan, 9, {})
      ->CloseBracket()
      ->AndNot()
      ->Where("D.X", coEqual, 0, {});
  dynamic_cast<IQueryWhere*>(reader->Having().get())->Having("D.KIND", coEqual, "k", {});
  builder->PrepareSelect(std::vector<std::string>{"D.NAME as N", "I.KIND"});
  // Insert fills the value table and then executes, which the recording query turns into an entry
  // in Sent. Everything meant to be in that text has to be set before this call.
  builder->Insert(std::vector<TParameterRec>{{"NAME", "n"}, {"N", 2}});

  IQueryFromsReader* froms = reader->From();
  ASSERT_EQ(froms->Count(), 2);
  EXPECT_EQ(froms->ByIndex(0)->Table(), "DOC");
  EXPECT_EQ(froms->ByIndex(0)->Alias(), "D");
  EXPECT_EQ(froms->ByIndex(0)->Join(), nullptr);
  IQueryFromReader* item = froms->ByIndex(1);
  EXPECT_EQ(item->JoinType(), "left outer join");
  IQueryFromJoinOnReader* predicates = item->Join();
  ASSERT_EQ(predicates->Count(), 3);
  const struct {
    const char* bind;
    const char* left;
    const char* right;
  } joins[] = {{"", "I.DOC", "D.ID"}, {"and", "I.KIND", "D.KIND"}, {"or not", "I.X", "D.X"}};
  // The bind of the first predicate is empty, while the others hold the word that ties them to the
  // one before.
  for (int32_t i = 0; i < predicates->Count(); ++i) {
    EXPECT_EQ(predicates->Get(i)->Bind(), joins[i].bind);
    EXPECT_EQ(predicates->Get(i)->Left(), joins[i].left);
    EXPECT_EQ(predicates->Get(i)->Right(), joins[i].right);
  }

  IQuerySelectFieldsReader* fields = reader->Fields();
  ASSERT_EQ(fields->Count(), 2);
  EXPECT_EQ(fields->ByIndex(0)->Table(), "D");
  EXPECT_EQ(fields->ByIndex(0)->Name(), "NAME");
  EXPECT_EQ(fields->ByIndex(0)->Alias(), "N");
  EXPECT_EQ(fields->ByIndex(1)->Aggregate(), "");
  EXPECT_EQ(reader->OrderBy()->ByIndex(0)->Field(), "D.NAME");
  EXPECT_EQ(reader->OrderBy()->ByIndex(0)->Sort(), "desc");
  EXPECT_EQ(reader->GroupBy()->ByIndex(0)->Field(), "D.KIND");

  IQueryTablesReader* tables = reader->Tables();
  ASSERT_EQ(tables->Count(), 1);
  // Without a data class the values go to the entry joined last.
  EXPECT_EQ(tables->ByIndex(0)->Table(), "ITEM");
  EXPECT_EQ(tables->ByIndex(0)->Alias(), "I");
  IQueryValuesReader* values = tables->ByIndex(0)->Values();
  ASSERT_EQ(values->Count(), 2);
  EXPECT_EQ(values->ByIndex(1)->Name(), "N");
  EXPECT_EQ(values->ByName("name")->Value().AsString(), "n");
  // Two values are involved here: "name" finds NAME with the text n, and "n" finds N with the
  // number 2. Names match whole and without regard to letter case.
  EXPECT_EQ(values->ByName("n")->PValue()->AsInteger(), 2);
  EXPECT_EQ(values->ByName("X"), nullptr);

  RefPtr<IWhereReader> root = reader->Where();
  // The root has three children: the condition on D.NAME, the bracket, and the one on D.X. The
  // "or" belongs to the bracket node, and the "and" to the second condition inside it.
  ASSERT_EQ(root->Count(), 3);
  EXPECT_EQ(root->ByIndex(1)->Bind(), "or");
  ASSERT_EQ(root->ByIndex(1)->Count(), 2);
  EXPECT_EQ(root->ByIndex(1)->ByIndex(1)->Bind(), "and");
  EXPECT_EQ(root->ByIndex(2)->Bind(), "and not");
  // "D.KIND" was split at the dot, so the field holds KIND alone and the table part is kept apart.
  EXPECT_EQ(reader->Having()->ByIndex(0)->Field(), "KIND");

  // The text that travels is the one the query's own operations make.
  ASSERT_EQ(q->Sent.size(), 1U);
  // Equality is the default condition and is left out of the text, as D.X and the having entry
  // show.
  EXPECT_EQ(q->Sent[0].second,
            R"({"fields":[{"table":"D","name":"NAME","alias":"N"},{"table":"I","name":"KIND"}],)"
            R"("from":[{"table":"DOC","alias":"D"},{"table":"ITEM","alias":"I","joinType":"left outer join",)"
            R"("joinOn":[{"left":"I.DOC","right":"D.ID"},{"bind":"and","left":"I.KIND","right":"D.KIND"},)"
            R"({"bind":"or not","left":"I.X","right":"D.X"}]}],)"
            R"("tables":[{"table":"ITEM","alias":"I","values":[{"name":"NAME","value":"n"},{"name":"N","value":2}]}],)"
            R"("where":[{"table":"D","field":"NAME","condition":"like","value":"a%"},{"items":[)"
            R"({"table":"I","field":"N","condition":"greater than","value":1},)"
            R"({"bind":"and","table":"I","field":"N","condition":"less than","value":9}],"bind":"or"},)"
            R"({"bind":"and not","table":"D","field":"X","value":0}],)"
            R"("order":[{"field":"D.NAME","sort":"desc"}],"group":[{"field":"D.KIND"}],)"
            R"("having":{"items":[{"table":"D","field":"KIND","value":"k"}]}})");
}

TEST(QueryParts, WhereNodeIsKnownByItsType) {
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, "DOC", "", false));
  RefPtr<IWhereReader> root = static_cast<IQueryReader*>(q.get())->Where();
  // Its identifier is IOnServerMessage's too: a node is no subscriber of server messages.
  EXPECT_TRUE(Supports<IQueryWhere>(root.get()));
  EXPECT_FALSE(Supports<IOnServerMessage>(root.get()));
  IQueryWhere* where = dynamic_cast<IQueryWhere*>(root.get());
  EXPECT_EQ(ThrownMessage([&] { where->WhereExists(nullptr); }),
            "Incorect subQuery parameter! Where.exists( subQuery ) cannot be called with unassigned parameter.");
  EXPECT_EQ(ThrownMessage([&] { where->CloseBracket(); }),
            "To Query.closeBracket in QueryWhere, you must call openBracket first");
  // Both refused calls must leave the tree as it was, with no half-made node behind.
  EXPECT_EQ(root->Count(), 0);
}
