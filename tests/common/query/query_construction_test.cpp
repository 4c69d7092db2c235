/*
 * Checks the FROM list that a TQuery builds in its constructor and extends through Join, often by
 * comparing the whole JSON text. A query on a class gets an entry for each table of the hierarchy,
 * root first, joined on the key, followed by the rights and access joins its flags ask for. Those
 * flags are read while the query is constructed, so the tests set them on the class beforehand.
 * The later tests use small storage fakes to check which storages a query takes from its class.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/query/query_parts.h"
#include "support/storage_stub.h"
#include "tests/common/query/query_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// Builds a query without storages and returns only its text; the query itself is released on
// return. Without a session argument the query gets a null one.
std::string Json(IDataClass* cls, const std::string& alias, bool security, ISession* session = nullptr) {
  RefPtr<TQuery> q(New<TQuery>(session, TQueryStorageArray{}, cls, alias, security));
  return q->ToString();
}

}  // namespace

TEST(QueryConstruction, PlainClassHasOnlyItsTable) {
  RefPtr<TQueryClass> t = MakeClass("T");
  EXPECT_EQ(Json(t.get(), "", false), R"({"from":[{"table":"T"}]})");
}

TEST(QueryConstruction, RawTableQuery) {
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, "SYS$LOG", "L", true));
  // The security flag appears in the text, but a bare table name brings no rights join, since
  // there is no data class to ask for one.
  EXPECT_EQ(q->ToString(), R"({"from":[{"table":"SYS$LOG","alias":"L"}],"security":true})");
  EXPECT_EQ(q->RootDataClass().get(), nullptr);
}

TEST(QueryConstruction, HierarchyIsJoinedOnTheKeyRootFirst) {
  RefPtr<TQueryClass> a = MakeClass("A");
  RefPtr<TQueryClass> b = MakeClass("B", a.get());
  RefPtr<TQueryClass> c = MakeClass("C", b.get());
  EXPECT_EQ(Json(c.get(), "", false),
            R"({"from":[{"table":"A"},)"
            R"({"table":"B","joinType":"inner join","joinOn":[{"left":"A.ID","right":"B.ID"}]},)"
            R"({"table":"C","joinType":"inner join","joinOn":[{"left":"B.ID","right":"C.ID"}]}]})");
  // A class alias is a prefix, not the alias itself: X gives X_A, X_B and X_C, and the join
  // predicates use these names in place of the table names.
  EXPECT_EQ(Json(c.get(), "X", false),
            R"({"from":[{"table":"A","alias":"X_A"},)"
            R"({"table":"B","alias":"X_B","joinType":"inner join","joinOn":[{"left":"X_A.ID","right":"X_B.ID"}]},)"
            R"({"table":"C","alias":"X_C","joinType":"inner join","joinOn":[{"left":"X_B.ID","right":"X_C.ID"}]}]})");
}

TEST(QueryConstruction, SecurityAndAccessJoins) {
  // The quote in the name tests escaping: AB'C must come out as the SQL literal 'AB''C' in both
  // joins below.
  RefPtr<fakes::TFakeSession> session = MakeSession("AB'C");
  RefPtr<TQueryClass> d = MakeClass("D");
  d->Security = true;
  d->Monitored = true;
  // The rights join is an inner join, so rows without a matching right drop out. The access join
  // is a left outer join, so rows without an access record stay.
  EXPECT_EQ(Json(d.get(), "", true, session.get()),
            R"({"from":[{"table":"D"},)"
            R"({"table":"V_RIGHTS","joinType":"inner join","joinOn":[{"left":"V_RIGHTS.ID","right":"D.ID"},)"
            R"({"bind":"and","left":"V_RIGHTS.GRANTEE","right":"'AB''C'"}]},)"
            R"({"table":"D$A","joinType":"left outer join","joinOn":[{"left":"D$A.ID","right":"D.ID"},)"
            R"({"bind":"and","left":"D$A.ACSUSR","right":"'AB''C'"}]}],"security":true})");
  // A new query is built for the next check, so changing the flag here is enough to lose the
  // access join.
  d->Monitored = false;
  // With security off in the query but set on the class, SYS$ACL is joined on the key alone,
  // without the user. The alias prefix Q applies to the class table only, so the predicate pairs
  // SYS$ACL.ID with Q_D.ID.
  EXPECT_EQ(Json(d.get(), "Q", false, session.get()),
            R"({"from":[{"table":"D","alias":"Q_D"},)"
            R"({"table":"SYS$ACL","joinType":"left outer join","joinOn":[{"left":"SYS$ACL.ID","right":"Q_D.ID"}]}]})");
}

TEST(QueryConstruction, AccessTableIsNamedAfterTheRootEntrysTable) {
  RefPtr<TQueryClass> a = MakeClass("A");
  RefPtr<TQueryClass> b = MakeClass("B", a.get());
  b->Monitored = true;
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, b.get(), "", false));
  // Entries 0 and 1 are the class tables A and B, so the access join is entry 2.
  TQueryFrom* access = q->From()->Get(2);
  // Only B is monitored, yet the table is A$A and not B$A, because the name follows the first
  // entry.
  EXPECT_EQ(access->Table(), "A$A");
  EXPECT_EQ(access->Join()->Get(0)->Right(), "A.ID");
  // Without a session the user name is empty, which gives an empty SQL literal rather than a
  // missing predicate.
  EXPECT_EQ(access->Join()->Get(1)->Right(), "''");
}

TEST(QueryConstruction, CustomClassCopiesItsSqlAndJoinsNothing) {
  RefPtr<TQueryClass> c = MakeClass("REPORT");
  c->Custom = true;
  // On an ordinary class this flag adds a SYS$ACL join even when the query's own security is off.
  // The empty FROM list shows that a custom class skips it.
  c->Security = true;
  c->GetDefinition()->SQL()->SetSelect("select 1");
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, c.get(), "", false));
  EXPECT_EQ(q->From()->Count(), 0);
  EXPECT_EQ(q->ToString(), R"({"sql":{"Select":"select 1"}})");
}

TEST(QueryConstruction, JoinsOfCallers) {
  RefPtr<TQueryClass> doc = MakeClass("DOC");
  RefPtr<TQueryClass> a = MakeClass("A");
  RefPtr<TQueryClass> b = MakeClass("B", a.get());
  b->Security = true;  // joined classes get no rights joins
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, doc.get(), "", false));
  // The caller's join type goes to the root entry J_A, while J_B is tied to it by an inner join on
  // the key. On and AndOn then add to the last entry, J_B, after that key predicate.
  q->Join(b.get(), "J", "left outer join")->On("DOC.OWNER", "J_B.ID")->AndOn("J_B.KIND", "DOC.KIND");
  // With an empty alias the entry goes by its table name, which is how On refers to it.
  q->Join("SYS$USERS", "", "inner join")->On("SYS$USERS.ID", "DOC.OUSR");
  EXPECT_EQ(q->ToString(),
            R"({"from":[{"table":"DOC"},)"
            R"({"table":"A","alias":"J_A","joinType":"left outer join"},)"
            R"({"table":"B","alias":"J_B","joinType":"inner join","joinOn":[{"left":"J_A.ID","right":"J_B.ID"},)"
            R"({"left":"DOC.OWNER","right":"J_B.ID"},{"bind":"and","left":"J_B.KIND","right":"DOC.KIND"}]},)"
            R"({"table":"SYS$USERS","joinType":"inner join","joinOn":[{"left":"SYS$USERS.ID","right":"DOC.OUSR"}]}]})");
  EXPECT_TRUE(q->HasJoins());
  EXPECT_TRUE(q->HasDataClasssJoins());
  // Counts DOC and the joined B; the plain table SYS$USERS has no data class and is not recorded.
  // The alias list runs parallel, so index 1 belongs to B.
  ASSERT_EQ(q->DataClasses().size(), 2u);
  EXPECT_EQ(q->DataClassAliases()[1], "J");
}

TEST(QueryConstruction, OnWithOneUnqualifiedSideIsNotCheckedAgainstTheFromList) {
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, "X", "", false));
  // Y is in no FROM entry, but A carries no table part, so neither side is looked up and the
  // predicate is stored as given.
  q->Join("Z", "", "inner join")->On("A", "Y.B");
  EXPECT_EQ(q->From()->Get(1)->Join()->Get(0)->Right(), "Y.B");
}

TEST(QueryConstruction, MemoryClassJoinRecordsTheClassButAddsNoEntry) {
  RefPtr<TQueryClass> doc = MakeClass("DOC");
  RefPtr<TQueryClass> mem = MakeClass("MEM");
  mem->Memory = true;
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, doc.get(), "", false));
  // The class is recorded before the exception and the FROM entry would come after it, so the
  // class count reaches 2 while the list still holds DOC alone.
  EXPECT_THROW(q->Join(mem.get(), "M", "inner join"), Exception);
  EXPECT_EQ(q->From()->Count(), 1);
  EXPECT_EQ(q->DataClasses().size(), 2u);
}

namespace velmoran::test {
namespace {

// A storage stub with nothing but a name, enough to tell storages apart in a result.
class TNamedStorage : public TStorageStub {
public:
  explicit TNamedStorage(std::string name) : fName(std::move(name)) {}
  std::string GetName() override { return fName; }

private:
  std::string fName;
};

// A list backed by a plain vector. Count, Get, Append and ToArray work on Items; the lookups and
// filters return null or an empty result, so a test that depends on them needs them written first.
class TStorageList : public TInterfacedObject, public virtual IStorages {
public:
  std::vector<RefPtr<IStorage>> Items;
  int32_t Count() const override { return static_cast<int32_t>(Items.size()); }
  // The index is not checked, so it must lie between 0 and Count() - 1.
  RefPtr<IStorage> Get(int32_t index) const override { return Items[static_cast<size_t>(index)]; }
  RefPtr<IStorage> GetByID(const std::string&) const override { return nullptr; }
  RefPtr<IStorage> GetByName(const std::string&) const override { return nullptr; }
  RefPtr<IStorages> GetByType(const TStorageType&) override { return nullptr; }
  RefPtr<IStorage> Add() override { return nullptr; }
  // emplace_back returns a reference to the new element, and the caller gets its own counted copy
  // of it.
  RefPtr<IStorage> Append(IStorage* storage) override { return Items.emplace_back(storage); }
  void Delete(IStorage*) override {}
  std::vector<RefPtr<IStorage>> ToArray() const override { return Items; }
  std::vector<RefPtr<IStorage>> Filter(const std::function<bool(IStorage*)>&) const override { return {}; }
};

// A class with the primary storage MAIN and the archive storages OLD and OLDER.
class TStoredClass : public TQueryClass {
public:
  using TQueryClass::TQueryClass;
  RefPtr<IStorage> GetPrimaryStorage() override { return Primary; }
  // Returns a plain pointer; the class keeps ownership, so the list lives only as long as Archives
  // holds it.
  IStorages* GetArchiveStorages() override { return Archives.get(); }
  RefPtr<IStorage> Primary;
  RefPtr<TStorageList> Archives = New<TStorageList>();
};

// Returns the names in the order in which the query holds its storages, so that both choice and
// order can be compared at once.
std::vector<std::string> StorageNames(IQuery* query) {
  std::vector<std::string> names;
  for (const RefPtr<IStorage>& s : query->Storages()) names.push_back(s->GetName());
  return names;
}

TEST(QueryConstruction, OnAClassAloneThePrimaryStorageThenTheArchivesWhenAsked) {
  RefPtr<TStoredClass> c(New<TStoredClass>("DOC", "Documents"));
  c->Primary = New<TNamedStorage>("MAIN");
  for (const char* name : {"OLD", "OLDER"}) c->Archives->Append(New<TNamedStorage>(name));
  // This constructor takes no storage array: after the alias come the flag for including archives
  // and then the one for security. Here archives are off, so MAIN stands alone.
  RefPtr<TQuery> plain(New<TQuery>(nullptr, c.get(), "D", false, true));
  EXPECT_EQ(StorageNames(plain.get()), (std::vector<std::string>{"MAIN"}));
  EXPECT_EQ(plain->ToString(), R"({"from":[{"table":"DOC","alias":"D_DOC"}],"security":true})");
  RefPtr<TQuery> archived(New<TQuery>(nullptr, c.get(), "", true, false));
  EXPECT_EQ(StorageNames(archived.get()), (std::vector<std::string>{"MAIN", "OLD", "OLDER"}));
  // Without a primary storage only the archives are left.
  c->Primary = nullptr;
  // The temporary RefPtr lives until the end of the whole expression, which keeps the query alive
  // while its names are copied out.
  EXPECT_EQ(StorageNames(RefPtr<TQuery>(New<TQuery>(nullptr, c.get(), "", true, false)).get()),
            (std::vector<std::string>{"OLD", "OLDER"}));
}

TEST(QueryConstruction, OrderByAndGroupByOfThePartsChainOnTheQuery) {
  RefPtr<TQueryClass> c = MakeClass("DOC");
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, c.get(), "", false));
  RefPtr<TQueryOrderBy> order(New<TQueryOrderBy>(q.get()));
  RefPtr<TQueryGroupBy> group(New<TQueryGroupBy>(q.get()));
  // The part returns the query it was built on, not itself, so calls can go on from there. The
  // cast compares both sides as the same interface pointer.
  EXPECT_EQ(order->OrderBy("DOC.NAME", "asc").get(), static_cast<IQuery*>(q.get()));
  EXPECT_EQ(group->GroupBy("DOC.KIND").get(), static_cast<IQuery*>(q.get()));
}

}  // namespace
}  // namespace velmoran::test
