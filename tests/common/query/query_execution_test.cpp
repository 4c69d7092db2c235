/*
 * Runs queries up to the point of sending, with TRecordingQuery storing the operation name and the
 * query text in Sent so that the tests can read them. Select, Insert, Update and Delete each check
 * their input, fill the fields or target tables and then send. A query can be executed once:
 * success closes it for further executing calls, while a failed attempt or a call to SQLs leaves
 * it open. The remaining tests cover the checks on joins and conditions, both at the time of the
 * call and in the later verification.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/common/query/query_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// A -> B -> C with one field each; C is the class queried.
struct Hierarchy {
  // Members are initialised in the order of declaration, and b and c each take the pointer of the
  // one before, so this order must stay. Only A lists the key ID as a field.
  RefPtr<TQueryClass> a = MakeClass("A", nullptr, {"ID", "NAME"});
  RefPtr<TQueryClass> b = MakeClass("B", a.get(), {"KIND"});
  RefPtr<TQueryClass> c = MakeClass("C", b.get(), {"NOTE"});
};

// Renders the target tables in order as table, optional alias and value names, for example A
// X_A(ID,NAME)C X_C(id,NOTE). A table without values shows empty brackets, as in C().
std::string Targets(TQuery* q) {
  std::string out;
  TQueryTables* tables = q->Tables();
  for (int32_t i = 0; i < tables->Count(); ++i) {
    TQueryTable* t = tables->ByIndex(i);
    out += t->Table() + (t->Alias().empty() ? "" : " " + t->Alias()) + "(";
    // The comma goes in front of each name but the first, where k is 0.
    for (int32_t k = 0; k < t->Values()->Count(); ++k) out += (k ? "," : "") + t->Values()->ByIndex(k)->Name();
    out += ")";
  }
  return out;
}

}  // namespace

TEST(QueryExecution, MisuseMessages) {
  Hierarchy h;
  RefPtr<TQueryClass> mem = MakeClass("MEM");
  mem->Memory = true;
  using Step = std::function<void(TRecordingQuery&)>;
  const Step none = [](TRecordingQuery&) {};
  // Selecting no fields still counts as an execution, which is what the refused calls after it
  // rely on.
  const Step selected = [](TRecordingQuery& q) { q.Select(std::vector<std::string>{}); };
  // Adds the entry Z, so a side written Z.ID is known and the other side decides the outcome of
  // On.
  const Step joined = [](TRecordingQuery& q) { q.Join("Z", "", "inner join"); };
  // Once a first condition exists, the next one needs a bind such as and, or, andNot or orNot.
  const Step oneCondition = [](TRecordingQuery& q) { q.Where("A", coEqual, 1); };
  const std::string executed = "A Query object can be executed only once. To execute it again you need to create a new Query";
  const std::string badName = " is not a valid field name";
  // In the case with W.ID and Y.B neither table is known, and the message names W.ID, so the left
  // side is looked up first. In the other case with an unknown table, C comes from the hierarchy
  // and only Y.B can be reported.
  const struct {
    const char* name;
    Step setup;  // what the query holds before the refused call
    Step call;
    std::string message;
  } cases[] = {
      {"second select", selected, [](TRecordingQuery& q) { q.Select(std::vector<std::string>{}); }, executed},
      {"delete after select", selected, [](TRecordingQuery& q) { q.Delete(); }, executed},
      {"insert after select", selected, [](TRecordingQuery& q) { q.Insert(std::vector<TParameterRec>{}); }, executed},
      {"on before join", none, [](TRecordingQuery& q) { q.On("A.ID", "B.ID"); },
       "Query.on() can be called only after join(...)"},
      {"on names no entry", joined, [](TRecordingQuery& q) { q.On("C.ID", "Y.B"); },
       "Query.on() field Y.B not found in any of joined classes"},
      {"on left names no entry", joined, [](TRecordingQuery& q) { q.On("W.ID", "Y.B"); },
       "Query.on() field W.ID not found in any of joined classes"},
      {"on side no identifier", joined, [](TRecordingQuery& q) { q.On("Z.ID", "1=1 or C.ID"); },
       "Query.on() field 1=1 or C.ID" + badName},
      {"on side two dots", joined, [](TRecordingQuery& q) { q.On("Z.ID", "a.b.c"); }, "Query.on() field a.b.c" + badName},
      {"on side empty", joined, [](TRecordingQuery& q) { q.On("", "Z.ID"); }, "Query.on() field " + badName},
      {"where without bind", oneCondition, [](TRecordingQuery& q) { q.Where("B", coEqual, 2); },
       "Query.where() is missing a bind and/or/andNot/orNot"},
      {"where field no identifier", none, [](TRecordingQuery& q) { q.Where("A;drop table C", coEqual, 1); },
       "Query.where() field A;drop table C" + badName},
      {"where value field no identifier", none,
       [](TRecordingQuery& q) { q.Where("A", coEqual, "B or 1=1", TWhereFlags{TConditionValue::Flag::Field}); },
       "Query.where() field B or 1=1" + badName},
      {"and field no identifier", oneCondition, [](TRecordingQuery& q) { q.And("A B", coEqual, 1); },
       "Query.where() field A B" + badName},
      {"bracket without bind", oneCondition, [](TRecordingQuery& q) { q.OpenBracket(); },
       "Query.openBracket is missing a bind and/or/andNot/orNot"},
      {"bracket with condition without bind", oneCondition, [](TRecordingQuery& q) { q.OpenBracket("B", coEqual, 1); },
       "Query.openBracket is missing a bind and/or/andNot/orNot"},
      {"not after first", oneCondition, [](TRecordingQuery& q) { q.Not("B", coEqual, 1); },
       "Query.not can be only used for the first condition"},
      {"close at root", none, [](TRecordingQuery& q) { q.CloseBracket(); },
       "To Query.closeBracket in QueryWhere, you must call openBracket first"},
      {"exists without query", none, [](TRecordingQuery& q) { q.WhereExists(nullptr); },
       "Incorect subQuery parameter! Where.exists( subQuery ) cannot be called with unassigned parameter."},
      {"value of no field", none, [](TRecordingQuery& q) { q.Update(std::vector<TParameterRec>{{"NOPE", 1}}); },
       "Invalid parameter! Paramemter NOPE in Query.values(...) does not exists in data class C passed to "
       "Query.update(...)"},
      {"memory class join", none, [&](TRecordingQuery& q) { q.Join(mem.get(), "", "inner join"); },
       "MEM label (MEM) is a memory data class. Query methods do not support memory data classes."},
  };
  for (const auto& c : cases) {
    // Each case gets a new query, because an executed one cannot be reused and joins or conditions
    // from one case would alter the next.
    RefPtr<TRecordingQuery> q(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, h.c.get(), "", false));
    c.setup(*q);
    // Taken after the setup and compared after the refused call, so a call that changes the
    // query's text before throwing fails the test.
    const std::string before = q->ToString();
    EXPECT_EQ(ThrownMessage([&] { c.call(*q); }), c.message) << c.name;
    EXPECT_EQ(q->ToString(), before) << c.name << ": a refused call changes nothing";
  }

  RefPtr<TQuery> raw(New<TQuery>(nullptr, TQueryStorageArray{}, "T", "", false));
  EXPECT_EQ(ThrownMessage([&] { raw->SQLs(); }), "Query.SQLs can be called only on data class Query");
  // Here the constructor itself throws, so no query on a memory class comes into being.
  EXPECT_EQ(ThrownMessage([&] { RefPtr<TQuery>(New<TQuery>(nullptr, TQueryStorageArray{}, mem.get(), "", false)); }),
            "MEM label (MEM) is a memory data class. Query methods do not support memory data classes.");
  // The base class prepares a query but has no means of running it. Each public call ends in one
  // of these operations, for example Select in ReadDataMany and Update in UpdateData, and that
  // operation throws.
  const struct {
    const char* op;
    std::function<void()> call;
  } bare[] = {
      {"ReadSQLs", [&] { raw->ReadSQLs(); }},       {"ReadData", [&] { raw->ReadData(); }},
      {"ReadDataMany", [&] { raw->Select(std::vector<std::string>{}); }},
      {"UpdateData", [&] { raw->Update(std::vector<TParameterRec>{}); }},
      {"InsertData", [&] { raw->Insert(std::vector<TParameterRec>{}); }},
      {"DeleteData", [&] { raw->Delete(); }},        {"Exists", [&] { raw->Exists(); }},
  };
  // All the calls share the one raw query. This works only because a failure does not mark it as
  // executed; otherwise the calls after the first would report the single-execution message
  // instead.
  for (const auto& b : bare)
    EXPECT_EQ(ThrownMessage(b.call), std::string("TQuery.") + b.op + " is not implemented in TQuery");
  EXPECT_FALSE(raw->IsExecuted()) << "a failed execution leaves the query unexecuted";
}

// A join side is "table.field", ".field" (no table) or a bare field; without a table part on
// either side nothing is looked up, and the predicate keeps the texts as given.
TEST(QueryExecution, JoinSidesWithoutTableAreAccepted) {
  const struct {
    const char* left;
    const char* right;
  } cases[] = {
      {".CUSTOMER", ".ID"}, {"CUSTOMER", "ID"}, {".CUSTOMER", "Z.ID"}, {"Z.ID", ".CUSTOMER"},
      {"W.ID", ".X"},  // a table part on one side only is not looked up
      {"._A$1", "Z.B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " = " + c.right);
    RefPtr<TRecordingQuery> q(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, "DOC", "", false));
    q->Join("Z", "", "inner join");
    ASSERT_NO_THROW(q->On(c.left, c.right));
    // On adds to the entry joined last, so the predicate is looked for in the last one.
    TQueryFromJoinOn* on = q->From()->Get(q->From()->Count() - 1)->Join();
    ASSERT_EQ(on->Count(), 1);
    EXPECT_EQ(on->Get(0)->Left(), c.left);
    EXPECT_EQ(on->Get(0)->Right(), c.right);
    std::string messages;
    q->VerifyJoins(messages);
    // Verification runs over the same predicate later and must not report it either. This also
    // covers W.ID against .X: a message about W.ID would contain the text searched for here.
    EXPECT_EQ(messages.find(".ID is not found"), std::string::npos) << messages;
    EXPECT_EQ(messages.find(".CUSTOMER is not found"), std::string::npos) << messages;
  }
  // After an optional leading dot exactly one identifier may follow. The dot alone has no field,
  // ..ID and .A.B have a second dot, and the last two contain a space and a semicolon.
  for (const char* bad : {".", "..ID", ".A.B", ". ID", ".ID;drop"}) {
    SCOPED_TRACE(bad);
    RefPtr<TRecordingQuery> q(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, "DOC", "", false));
    q->Join("Z", "", "inner join");
    // Caught by hand so that the message can be compared; without the explicit failure a side that
    // was accepted would pass unnoticed.
    try {
      q->On(bad, "Z.ID");
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Query.on() field ") + bad + " is not a valid field name");
    }
  }
}

TEST(QueryExecution, VerificationCollectsEveryMessage) {
  RefPtr<TRecordingQuery> q(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, "DOC", "", false));
  q->SetVerifyQuery(true);
  q->Join("USR", "", "inner join");
  // Predicates added to the list directly are not checked when they are added.
  q->From()->Get(1)->Predicates()->On("USR.ID", "LKP.OWNER", "")->On("USR.Y", "Y", "and")->On("USR.Z", "a.b.c", "and");
  // GONE.C sits inside a bracket and NOWHERE.A outside, so finding both shows that the check
  // descends into nested conditions. DOC.B is known and stays out of the message.
  q->Where("NOWHERE.A", coEqual, 1)->And()->OpenBracket("DOC.B", coEqual, 1)->And("GONE.C", coEqual, 1);
  // Only MISSING.NAME should be reported: the second field has no table part to look up, and DOC
  // is in the FROM list.
  const TQuerySelectArray select = {Select(nullptr, "MISSING", "NAME", "", "", ""), Select(nullptr, "", "NAME", "", "", ""),
                                    Select(nullptr, "DOC", "ID", "", "", "")};
  // One exception carries all the findings, in the order joins, conditions, selected fields. The
  // bare field Y in the second join predicate yields no message.
  EXPECT_EQ(ThrownMessage([&] { q->Select(select); }),
            std::string("JoinOn(...) join field LKP.OWNER is not found in any of joined class. If this is a lookup "
                        "field, please add it to Select() statement.\r\n") +
                "Query.where(...) field(s) NOWHERE.A, GONE.C are not found in any of joined classes." +
                "Query.select(...) field MISSING.NAME is not found in any of joined classes.\r\n");
  // Verification comes before sending, so the query can still be executed afterwards.
  EXPECT_FALSE(q->IsExecuted());
}

TEST(QueryExecution, SelectSendsOnceAndDistinctStaysSet) {
  RefPtr<TRecordingQuery> q(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, "DOC", "", false));
  // Makes the next send throw, which stands in for an execution that fails.
  q->FailNext = true;
  EXPECT_THROW(q->Select(std::vector<std::string>{"DOC.NAME"}), Exception);
  EXPECT_FALSE(q->IsExecuted());
  // The query is used again after the failure, so the field list is emptied to keep the first
  // attempt's field out of the text below.
  q->Fields()->Clear();
  // The text is split into its parts: DOC.NAME as N gives table DOC, name NAME and alias N.
  q->SelectDistinct(std::vector<std::string>{"DOC.NAME as N"});
  // The failed attempt left no record, so the only one is this select.
  ASSERT_EQ(q->Sent.size(), 1u);
  EXPECT_EQ(q->Sent[0].first, "select");
  EXPECT_EQ(q->Sent[0].second,
            R"({"fields":[{"table":"DOC","name":"NAME","alias":"N"}],"distinct":true,"from":[{"table":"DOC"}]})");
  // Refused because the query has already been executed; the distinct flag set by the successful
  // call must survive that.
  EXPECT_THROW(q->SelectDistinct(std::vector<std::string>{}), Exception);
  EXPECT_TRUE(q->Distinct());
}

TEST(QueryExecution, InsertTargetsEveryClassTableBaseFirstWithTheKeyInFront) {
  Hierarchy h;
  RefPtr<TRecordingQuery> q(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, h.c.get(), "", false));
  // The values are given in mixed order on purpose of the check below: each is sorted to the table
  // that owns its column, and the tables follow the hierarchy rather than this list.
  q->Insert(std::vector<TParameterRec>{{"NOTE", "n"}, {"NAME", "a"}, {"ID", "k"}});
  // B has no value of its own but still gets the key, since an object of class C needs a row in
  // each of the three tables.
  EXPECT_EQ(Targets(q.get()), "A(ID,NAME)B(ID)C(ID,NOTE)");
  ASSERT_EQ(q->Sent.size(), 1u);
  EXPECT_EQ(q->Sent[0].first, "insert");
  // Looks for the first target alone, where the key k comes before the name although the caller
  // gave it last.
  EXPECT_EQ(q->Sent[0].second.find(R"("tables":[{"table":"A","values":[{"name":"ID","value":"k"},{"name":"NAME","value":"a"}]})") !=
                std::string::npos,
            true)
      << q->Sent[0].second;
}

TEST(QueryExecution, UpdateTargetsOnlyTheTablesOfItsValues) {
  Hierarchy h;
  RefPtr<TRecordingQuery> q(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, h.c.get(), "", false));
  // NAME belongs to A, so B and C are left out. No key was given, and none is added.
  q->Update(std::vector<TParameterRec>{{"NAME", "a"}});
  EXPECT_EQ(Targets(q.get()), "A(NAME)");
  RefPtr<TRecordingQuery> k(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, h.c.get(), "X", false));
  // Names match whatever their case: note finds the column NOTE and is written under that name. B
  // owns none of these values, so unlike in an insert it gets no target.
  k->Update(std::vector<TParameterRec>{{"id", "k"}, {"note", "n"}, {"NAME", "a"}});
  // Every target table starts with the key: under the column's name where the key column
  // lies, as the caller named it elsewhere; each goes by its FROM entry's alias.
  EXPECT_EQ(Targets(k.get()), "A X_A(ID,NAME)C X_C(id,NOTE)");
  EXPECT_EQ(k->Sent[0].first, "update");
}

TEST(QueryExecution, RawTableValuesGoToTheCurrentEntry) {
  RefPtr<TRecordingQuery> q(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, "LOG", "L", false));
  q->Insert(std::vector<TParameterRec>{{"A", 1}, {"B", 2}});
  // With no data class to assign columns, both values go to the one entry LOG, under its alias and
  // with no key added.
  EXPECT_EQ(Targets(q.get()), "LOG L(A,B)");
}

TEST(QueryExecution, DeleteTargetsOnlyTheClassHierarchyDerivedFirst) {
  Hierarchy h;
  // Whatever entries these flags and the caller's join add to the FROM list, none of them may
  // become a target of the delete.
  h.a->Security = true;
  h.a->Monitored = true;
  RefPtr<TRecordingQuery> q(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, h.c.get(), "", true));
  q->Join("OTHER", "", "inner join")->On("OTHER.ID", "C.ID");
  q->Delete();
  // The reverse of the insert order: the row in C refers to B and A by the shared key, so the
  // derived tables go first.
  EXPECT_EQ(Targets(q.get()), "C()B()A()");
  EXPECT_EQ(q->Sent[0].first, "delete");
  EXPECT_TRUE(q->IsExecuted());

  RefPtr<TRecordingQuery> raw(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, "LOG", "L", false));
  raw->Join("X", "", "inner join");
  raw->Delete();
  // For a plain table the target is the first entry, and the joined X is left alone.
  EXPECT_EQ(Targets(raw.get()), "LOG L()");
}

TEST(QueryExecution, SQLsListsEveryColumnOnceAndLeavesTheQueryUnexecuted) {
  Hierarchy h;
  // Gives C the additional version columns that appear in the target list below.
  h.c->Document = true;
  RefPtr<TRecordingQuery> q(New<TRecordingQuery>(nullptr, TQueryStorageArray{}, h.c.get(), "", false));
  q->SQLs();
  // Called twice to show that fields and targets are not added a second time.
  q->SQLs();
  EXPECT_FALSE(q->IsExecuted());
  // ID, NAME, KIND and NOTE. The version columns of a document class are among the targets but not
  // among the selected fields.
  EXPECT_EQ(q->Fields()->Count(), 4);
  // The key ID is absent here although it is selected, and each column is listed under the table
  // that owns it.
  EXPECT_EQ(Targets(q.get()), "A(NAME)B(KIND)C(NOTE,VER,VERC,VERD,WVER,WVERC,WVERD,MAJOR,MINOR)");
  ASSERT_EQ(q->Sent.size(), 2u);
  EXPECT_EQ(q->Sent[0].second, q->Sent[1].second);
  // rfind with position 0 can match only at the very start, so a result of 0 means that the text
  // begins with this prefix.
  EXPECT_EQ(q->Sent[0].second.rfind(R"({"fields":[{"table":"A","name":"ID"},{"table":"A","name":"NAME"},)"
                                    R"({"table":"B","name":"KIND"},{"table":"C","name":"NOTE"}],"from":)",
                                    0),
            0u);
}
