// Saved searches and their queries on a recording session: the stored JSON form of the
// definition, the FLAGS bit of a search with several queries, the search requests of the
// record flow, and the record list a query runs into.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "client/records/change_log/log_changes.h"
#include "client/records/data_class_fixture.h"
#include "client/records/data_records_fixture.h"
#include "client/records/grantees/grantee.h"
#include "client/records/record/system_record_classes.h"
#include "client/records/searches/search.h"
#include "client/records/searches/search_queries.h"
#include "common/base/var_utils.h"
#include "platform/ascii_text.h"
#include "platform/stream.h"
#include "support/storage_stub.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// Records the search requests as "<request>(<ID>[,<definition JSON>])" and keeps the
// definitions it was given, by search ID, for SearchGetDefinition.
// An icon of the session's list.
class TNamedIcon : public TInterfacedObject, public virtual IIcon {
public:
  // The name is taken by value and moved, so the icon owns its text and does not depend on the
  // string it was built from.
  explicit TNamedIcon(std::string name) : fName(std::move(name)) {}
  std::string Name() override { return fName; }
  std::string Format() override { return "png"; }
  Variant IconData() override { return {}; }

private:
  std::string fName;
};

// The icons "Star" and "Flag".
class TIconList : public TInterfacedObject, public virtual IIconList {
public:
  // Finds a name whatever its case and gives the icon the list's own spelling: "sTAR" returns an
  // icon named "Star". Each hit makes a new object, so two lookups never compare equal. The icon
  // test relies on that to tell a kept icon from one that was looked up again.
  RefPtr<IIcon> GetByName(const std::string& name) override {
    for (const char* known : {"Star", "Flag"})
      if (AsciiSameText(name, known)) return RefPtr<IIcon>(New<TNamedIcon>(known));
    return nullptr;
  }
  std::vector<std::string> Names() override { return {"Star", "Flag"}; }
};

// A session that stores search definitions in memory. Add and edit keep the queries as JSON under
// the search ID, and SearchGetDefinition parses that text back into the level it is given, so a
// second search object with the same ID can read what the first one saved. Requests holds the
// search calls in the order they came in; the reads of records are looked up in Log() instead.
class TSearchSessionFake : public TFakeRecordSession {
public:
  // TSearchRequests is declared further down, which works because a constructor body is compiled
  // with the whole class known. Installing it here routes the delete, which goes through op(),
  // into the same Requests list.
  TSearchSessionFake() { SetOp(New<TSearchRequests>(this)); }
  std::vector<std::string> Requests;
  std::map<std::string, std::string> Definitions;
  // Null until a test sets it, which gives the case of a session without an icon list.
  RefPtr<IIconList> Icons;

  RefPtr<IIconList> GetIcons() override { return Icons; }

  // The parameters are left out of the note, so a test sees the ID and the definition but not what
  // else was sent along.
  void SearchAdd(const std::string& id, IParameters*, TSearchQueries* queries) override {
    Keep("SearchAdd", id, queries);
  }
  void SearchEdit(const std::string& id, IParameters*, TSearchQueries* queries) override {
    Keep("SearchEdit", id, queries);
  }
  void SearchGetDefinition(const std::string& id, TSearchQueries* queries) override {
    // Noted before the parsing, so a definition that fails to load still counts as a request.
    Requests.push_back("SearchGetDefinition(" + id + ")");
    TMemoryStream stream;
    // An ID that was never saved gets an empty entry here, and the load is then handed an empty
    // stream.
    const std::string& text = Definitions[id];
    stream.Write(text.data(), static_cast<int64_t>(text.size()));
    // Writing moved the position past the text; it goes back to 0 so that the load starts at the
    // first byte.
    stream.SetPosition(0);
    queries->LoadFromStream(stream);
  }

private:
  // Serializes once and builds the note from the stored text, so the request and the kept
  // definition cannot differ. Tests use this by comparing a request with Definitions of the same
  // ID. An edit replaces the text of the earlier save.
  void Keep(const char* request, const std::string& id, TSearchQueries* queries) {
    Definitions[id] = queries->ToJSON();
    Requests.push_back(std::string(request) + "(" + id + "," + Definitions[id] + ")");
  }

  // The delete of a search: op()'s, noted with the others.
  class TSearchRequests : public TFakeRecordRequests {
  public:
    explicit TSearchRequests(TSearchSessionFake* fake) : TFakeRecordRequests(fake), fFake(fake) {}
    // Only the request is noted; the kept definition stays in Definitions after a delete.
    void SearchDelete(const std::string& id) override { fFake->Requests.push_back("SearchDelete(" + id + ")"); }

  private:
    TSearchSessionFake* fFake;  // not counted: the fake holds this
  };
};

// The classes the tests query: the search class itself, ORDER, whose fields are given no
// visibility, and ITEM, whose fields cover the different visibilities. A default condition
// therefore appears for ITEM and not for ORDER, which is why the tests with short expected JSON
// use ORDER.
struct SearchFixture {
  SearchFixture() {
    session.DataClasses = classes.get();
    session.User->SetAdministrator(true);
    // Two digits and 30 zeros make 32 characters, the length of the ID field that Listed adds.
    searchClass = Listed("51" + std::string(30, '0'), kSearchClassName, "Search");
    TClassFields& s = Fields(*searchClass);
    for (const char* name : {"NAME", "LABEL", "DESCRIPTION", "CAT", "ICON"}) AddDataField(s, name);
    AddDataField(s, "MON", dtInteger);
    AddDataField(s, "FLAGS", dtInteger);
    // Called after the last AddDataField of the class, so that the calculation covers the ID and
    // CLS fields from Listed as well as those added here.
    s.CalcDefaultFieldAttributes();
    orders = Listed("52" + std::string(30, '0'), "ORDER", "Orders");
    AddDataField(Fields(*orders), "NAME");
    Fields(*orders).CalcDefaultFieldAttributes();
    items = Listed("53" + std::string(30, '0'), "ITEM", "Items");
    // NAME is in the search and the result, QTY in the search only, NOTE in the result only and
    // LAYOUT in neither. The default condition thus has two items, NAME and QTY, while the query
    // fields are NAME, QTY and NOTE.
    AddDataField(Fields(*items), "NAME", dtVarString, 0, "Item name")->SetVisibility("[search,result]");
    AddDataField(Fields(*items), "QTY", dtInteger, 0, "Quantity")->SetVisibility("[search]");
    AddDataField(Fields(*items), "NOTE")->SetVisibility("[result]");
    AddDataField(Fields(*items), "LAYOUT")->SetVisibility("[attribute]");
    Fields(*items).CalcDefaultFieldAttributes();
  }
  // Makes a class with the fields ID and CLS and puts it into the session's class list, where
  // queries find it by name. The caller adds its own fields afterwards; they count too, because
  // the list and the returned reference share one definition.
  RefPtr<TDataClass> Listed(const std::string& id, const std::string& name, const std::string& label) {
    RefPtr<TDataClass> c = NewTestClass(session, name, 0);
    StoreClassValues(*c, id, name, 0, {});
    c->InternalSetValueByIndex(c->IndexOfField("LABEL"), Variant(label), false);
    AddDataField(Fields(*c), "ID", dtFixString, 32);
    AddDataField(Fields(*c), "CLS", dtFixString, 32);
    SetClassAcl(*c, "tester:Full");
    classes->AppendClass(c.get());
    return c;
  }
  static TClassFields& Fields(TDataClass& c) { return *c.GetDefinition()->Fields(); }

  // The order of these members matters. The class list is built with the address of the session,
  // so the session must come first, and since members go in reverse order, the class references
  // are dropped while the session still exists.
  velmoran::testing::ScopedCacheRoot cacheRoot;
  TSearchSessionFake session;
  RefPtr<TTestDataClasses> classes = New<TTestDataClasses>(&session, true);
  RefPtr<TDataClass> searchClass, orders, items;
};

}  // namespace

// A storage given to Add is not used (the stub raises at any use): the queries are those of
// the forms without it, at the top level and below a query.
TEST(SearchQueriesTest, TheStorageGivenToAddIsNotUsed) {
  SearchFixture f;
  RefPtr<TStorageStub> storage = New<TStorageStub>();
  TSearchQueries queries(&f.session, nullptr);
  // The three calls cover the form taking a class, the form taking a name, and a level below a
  // query.
  TSearchQuery* byClass = queries.Add(f.orders.get(), storage.get());
  TSearchQuery* byName = queries.Add("ITEM", storage.get());
  TSearchQuery* sub = byClass->GetSubQueries()->Add("ITEM", storage.get());
  ASSERT_EQ(queries.Count(), 2);
  EXPECT_EQ(byClass->GetDataClassName(), "ORDER");
  EXPECT_EQ(byName->GetDataClassName(), "ITEM");
  // The type follows from the level a query is added to: qtNormal at the top, qtSubqry below
  // another query.
  EXPECT_EQ(byClass->GetType(), qtNormal);
  EXPECT_EQ(sub->GetType(), qtSubqry);
  EXPECT_TRUE(queries.IsModified());
  EXPECT_THROW(queries.Add(static_cast<IDataClass*>(nullptr), storage.get()), EAssertionFailed);
}

// Compares the whole text, so the order of the keys and the absence of values left at their
// default are part of the expectation. The first case has no SearchArchive, Offset, Sorting or
// Distinct key for that reason. The limit is written under two keys, MaxRecordCount and Limit,
// with the same number.
TEST(SearchQueriesTest, DefinitionJsonIsExact) {
  struct Case {
    const char* what;
    std::function<void(TSearchQueries&)> build;
    std::string expected;  // "<id0>" and "<id1>" stand for the queries' identifiers
  };
  const Case cases[] = {
      {"one query of a class without searchable fields", [](TSearchQueries& q) { q.Add("ORDER"); },
       R"([{"ID":"<id0>","Name":"ORDER","Label":"Orders","DataClassName":"ORDER","MaxRecordCount":5000,"Limit":5000}])"},
      {"a sub-query, sorting, grouping and every switch",
       [](TSearchQueries& q) {
         TSearchQuery* top = q.Add("ORDER");
         top->SetSearchArchive(true);
         top->SetOffset(10);
         top->SetDistinct(true);
         top->SetHavingCondition("COUNT(*) > 1");
         top->GetSorting()->Add("NAME", "desc");
         top->GetGrouping()->Add("NAME");
         // A limit of 0 writes neither limit key, so the sub-query's expected text ends after
         // DataClassName.
         top->GetSubQueries()->Add("ORDER")->SetLimit(0);
       },
       R"([{"ID":"<id0>","Name":"ORDER","Label":"Orders","DataClassName":"ORDER","SearchArchive":true,)"
       R"("SubQueries":[{"Type":"qtSubqry","ID":"<id1>","Name":"ORDER","Label":"Orders","DataClassName":"ORDER"}],)"
       R"("MaxRecordCount":5000,"Limit":5000,"Offset":10,"Sorting":[{"field":"NAME","sort":"desc"}],)"
       R"("Grouping":[{"field":"NAME"}],"HavingCondition":"COUNT(*) > 1","Distinct":true}])"},
      {"the default condition of searchable fields", [](TSearchQueries& q) { q.Add("ITEM"); },
       R"([{"ID":"<id0>","Name":"ITEM","Label":"Items","DataClassName":"ITEM",)"
       R"("Condition":[{"operator":"containing","field":"NAME","label":"Item name","params":[{"name":"NAME"}]},)"
       R"({"field":"QTY","label":"Quantity","params":[{"name":"QTY"}]}],"MaxRecordCount":5000,"Limit":5000}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SearchFixture f;
    TSearchQueries queries(&f.session, nullptr);
    c.build(queries);
    std::string expected = c.expected;
    // Identifiers are made when a query is added, so the expected text can only carry marks for
    // them. The second one is empty when there is no sub-query; its mark does not occur in those
    // cases.
    const std::string ids[] = {queries.Get(0)->ID(),
                               queries.Get(0)->GetHasSubQueries() ? queries.Get(0)->GetSubQueries()->Get(0)->ID() : ""};
    for (int k = 0; k < 2; ++k) {
      const std::string mark = "<id" + std::to_string(k) + ">";
      // Replaces one occurrence, which is enough because an identifier appears once in the text. A
      // mark that is not there is skipped.
      const auto at = expected.find(mark);
      if (at != std::string::npos) expected.replace(at, mark.size(), ids[k]);
    }
    EXPECT_EQ(queries.ToJSON(), expected);
    for (const std::string& id : ids)
      if (!id.empty()) EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;

    // Read back, the same text comes out, and nothing is marked modified.
    TSearchQueries copy(&f.session, nullptr);
    // The stream is filled from the expected text and not from ToJSON, so reading is checked
    // against the written form itself.
    TMemoryStream stream;
    stream.Write(expected.data(), static_cast<int64_t>(expected.size()));
    stream.SetPosition(0);
    copy.LoadFromStream(stream);
    EXPECT_EQ(copy.ToJSON(), expected);
    EXPECT_FALSE(copy.IsModified());
  }
}

// Definitions may carry one limit key or both, and a sub-query has to read them just as a top
// query does.
TEST(SearchQueriesTest, EitherLimitKeyAloneSetsTheLimit) {
  struct Case {
    const char* keys;
    int32_t limit;
  };
  // The last case has neither key and gives 0, not the 5000 a query gets from Add. This matches
  // the writing side, where a limit of 0 leaves both keys out, so an unlimited setting of 0
  // survives a save and a load.
  const Case cases[] = {
      {R"("Limit":20)", 20},
      {R"("MaxRecordCount":30)", 30},
      {R"("MaxRecordCount":40,"Limit":40)", 40},
      {R"("Offset":5)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    SearchFixture f;
    TSearchQueries queries(&f.session, nullptr);
    // The same keys go into the top query and its sub-query. The first case becomes
    // [{"DataClassName":"ORDER","Limit":20,"SubQueries":[{"Type":"qtSubqry","DataClassName":"ITEM","Limit":20}]}].
    const std::string json = R"([{"DataClassName":"ORDER",)" + std::string(c.keys) +
                             R"(,"SubQueries":[{"Type":"qtSubqry","DataClassName":"ITEM",)" + c.keys + "}]}]";
    TMemoryStream stream;
    stream.Write(json.data(), static_cast<int64_t>(json.size()));
    stream.SetPosition(0);
    queries.LoadFromStream(stream);
    ASSERT_EQ(queries.Count(), 1);
    EXPECT_EQ(queries.Get(0)->GetLimit(), c.limit);
    ASSERT_TRUE(queries.Get(0)->GetHasSubQueries());
    EXPECT_EQ(queries.Get(0)->GetSubQueries()->Get(0)->GetLimit(), c.limit);
  }
}

TEST(SearchQueriesTest, AQueryOfItsOwnAndTheLevelsLookupsAndHandlers) {
  SearchFixture f;
  // A query without level takes the session of its class and the class itself.
  TSearchQuery own(static_cast<IDataClass*>(f.items.get()));
  EXPECT_EQ(own.Session(), static_cast<TRecordSession*>(&f.session));
  EXPECT_EQ(own.GetDataClassName(), "ITEM");
  EXPECT_EQ(own.GetLabel(), "Items");
  EXPECT_EQ(own.GetLimit(), 5000);
  EXPECT_EQ(own.GetQueryCondition()->Count(), 2) << "the default condition of the searchable fields";
  EXPECT_EQ(own.GetDataClassDefinition(), f.items->GetDefinition());
  EXPECT_EQ(own.ID().size(), 32u);
  // Only looks for the sentence within the message, so text around it does not matter.
  EXPECT_EQ(ThrownMessage([] { TSearchQuery none(static_cast<IDataClass*>(nullptr)); }).find(
                "Cannot create SearchQuery without a data class!") != std::string::npos,
            true);

  // Declared outside the block because the handlers write to it while the level is being destroyed
  // at the block's end.
  std::vector<std::string> heard;
  {
    TSearchQueries queries(&f.session, nullptr);
    TSearchQuery* orders = queries.Add("ORDER");
    TSearchQuery* items = queries.Add("ITEM");
    EXPECT_EQ(queries.GetByDataClassName(static_cast<IDataClass*>(f.items.get())), items);
    EXPECT_EQ(queries.GetByDataClassName(static_cast<IDataClass*>(f.orders.get())), orders);
    // A null class finds nothing and raises nothing, unlike Add, which refuses it.
    EXPECT_EQ(queries.GetByDataClassName(static_cast<IDataClass*>(nullptr)), nullptr);
    EXPECT_EQ(orders->GetDataClassDefinition(), f.orders->GetDefinition());
    // Changing the name does not check that the class exists; the lookup of the definition then
    // gives null.
    orders->SetDataClassName("GONE");
    EXPECT_EQ(orders->GetDataClassDefinition(), nullptr);
    // Both handlers ask the level itself for its count during its destruction, so the 2 in the
    // expected texts proves that the queries are still there at that point.
    queries.SetOnDestroy([&](TObject*) { heard.push_back("destroy " + std::to_string(queries.Count())); });
    queries.SetOnClear([&](TObject*) { heard.push_back("clear " + std::to_string(queries.Count())); });
  }
  // The level going is heard first, then its clearing, both while it still holds its queries.
  EXPECT_EQ(heard, (std::vector<std::string>{"destroy 2", "clear 2"}));
}

TEST(SearchQueriesTest, TheLevelsClearAndAssign) {
  SearchFixture f;
  TSearchQueries source(&f.session, nullptr);
  source.Add("ORDER")->GetSubQueries()->Add("ITEM");
  source.Add("ITEM")->SetLimit(7);

  std::vector<int32_t> heard;  // outlives the level, whose going the handler hears too
  TSearchQueries copy(&f.session, nullptr);
  // This query has to disappear in Assign; if the copy were appended to it, the count below would
  // be 3.
  copy.Add("ITEM");
  copy.SetOnClear([&](TObject*) { heard.push_back(copy.Count()); });
  copy.Assign(&source);
  EXPECT_TRUE(heard.empty()) << "a copy replaces the queries without the clear handler";
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Get(0)->GetDataClassName(), "ORDER");
  // A copied query keeps its identifier. Without that the comparison of the JSON texts below could
  // not hold.
  EXPECT_EQ(copy.Get(0)->ID(), source.Get(0)->ID());
  ASSERT_TRUE(copy.Get(0)->GetHasSubQueries());
  EXPECT_EQ(copy.Get(0)->GetSubQueries()->Get(0)->GetDataClassName(), "ITEM");
  EXPECT_EQ(copy.Get(1)->GetLimit(), 7);
  EXPECT_EQ(copy.ToJSON(), source.ToJSON());

  copy.Clear();
  // The recorded 2 is the count the handler saw, which is the count before the queries were
  // removed.
  EXPECT_EQ(heard, std::vector<int32_t>{2}) << "the handler is called once, before the queries go";
  EXPECT_EQ(copy.Count(), 0);

  // A level takes another level only: a single query and null are both refused. The casts give the
  // two list elements one common type.
  for (TPersistent* other : {static_cast<TPersistent*>(source.Get(0)), static_cast<TPersistent*>(nullptr)})
    EXPECT_NE(ThrownMessage([&] { copy.Assign(other); }).find("Cannot assign"), std::string::npos);
}

TEST(SearchQueriesTest, ChangesMarkTheLevelsUpwards) {
  SearchFixture f;
  TSearchQueries queries(&f.session, nullptr);
  TSearchQuery* top = queries.Add("ORDER");
  TSearchQuery* sub = top->GetSubQueries()->Add("ITEM");
  EXPECT_EQ(sub->GetType(), qtSubqry);
  EXPECT_EQ(sub->GetName(), "ITEM");
  EXPECT_EQ(sub->GetDisplayPath(), "Orders/Items");
  // Adding queries marks their level, so both levels are reset here. Otherwise the checks below
  // could not tell which later step set the mark.
  queries.SetModified(false);
  top->GetSubQueries()->SetModified(false);

  top->SetLimit(top->GetLimit());
  EXPECT_FALSE(queries.IsModified()) << "the same limit changes nothing";
  // The change travels from the sorting to its query, then to the level of the sub-queries, and
  // from there to the level of the query above.
  sub->GetSorting()->Add("NAME", "asc");
  EXPECT_TRUE(top->GetSubQueries()->IsModified());
  EXPECT_TRUE(queries.IsModified()) << "a sub-query's change reaches the top level";

  // The sub-queries belong to the old class, so they go with it, and sub is not used from here on.
  top->SetDataClassName("ITEM");
  EXPECT_FALSE(top->GetHasSubQueries()) << "another class drops the sub-queries";
}

TEST(SearchQueriesTest, QueryRunsIntoAListWithItsSortingAndArchiveSwitch) {
  SearchFixture f;
  TSearchQueries queries(&f.session, nullptr);
  TSearchQuery* query = queries.Add("ORDER");
  // Appears in the read as maxRecordsCount=20, replacing the default of 5000.
  query->SetLimit(20);
  query->SetSearchArchive(true);
  query->GetSorting()->Add("NAME", "desc");
  std::vector<std::string> handlers;
  queries.SetOnBeforeQueryExecute([&](TSearchQuery* q) { handlers.push_back("before " + q->GetName()); });
  queries.SetOnAfterQueryExecute([&](TSearchQuery* q) { handlers.push_back("after " + q->GetName()); });
  queries.Execute();

  EXPECT_EQ(handlers, (std::vector<std::string>{"before ORDER", "after ORDER"}));
  ASSERT_NE(query->GetRecords(), nullptr);
  EXPECT_EQ(query->GetRecords()->Label(), "Orders");
  // One query makes one read; this also shows that building the fixture and the queries left
  // nothing in the log.
  ASSERT_EQ(f.session.Log().size(), 1u);
  const std::string& read = f.session.Log()[0];
  EXPECT_NE(read.find("CLS=ORDER"), std::string::npos) << read;
  EXPECT_NE(read.find("includeArchive=true"), std::string::npos) << read;
  EXPECT_NE(read.find("maxRecordsCount=20"), std::string::npos) << read;
  // Compares with the sorting's own text, so the test does not fix its format. The next check
  // makes sure that the direction is in that text, since an ignored "desc" would otherwise go
  // unnoticed.
  EXPECT_NE(read.find("sort=" + query->GetSorting()->ToString()), std::string::npos) << read;
  EXPECT_NE(query->GetSorting()->ToString().find("desc"), std::string::npos);
}

// A query runs into a list of its own list class, else its search's, else a plain list: not
// the list class of its data class.
TEST(SearchQueriesTest, AQueryKeepsItsOwnListClass) {
  SearchFixture f;
  // The class's own list class would be the change-log list.
  f.orders->SetDataRecordsClass(SystemRecordClasses(TSystemRecordKind::LogChange).Records);
  TSearchQueries queries(&f.session, nullptr);
  TSearchQuery* query = queries.Add("ORDER");
  queries.Execute();
  ASSERT_NE(query->GetRecords(), nullptr);
  const TDataRecords& plain = *query->GetRecords();
  // typeid asks for the exact class. A dynamic_cast to TDataRecords would also succeed for the
  // change-log list and prove nothing.
  EXPECT_EQ(typeid(plain), typeid(TDataRecords));

  // The second run makes a list of the new class instead of refilling the first one, so the
  // reference plain is not used after it.
  query->SetDataRecordsClass(SystemRecordClasses(TSystemRecordKind::LogChange).Records);
  queries.Execute();
  const TDataRecords& own = *query->GetRecords();
  EXPECT_NE(dynamic_cast<const TLogChanges*>(&own), nullptr);
}

// A copied search takes the source's list class: its queries run into the same lists.
TEST(SearchQueriesTest, ACopiedSearchKeepsTheListClassOfItsSource) {
  SearchFixture f;
  RefPtr<TSearches> searches(New<TSearches>(&f.session));
  RefPtr<TSearch> search = searches->AddSearch();
  search->SetDataRecordsClass(SystemRecordClasses(TSystemRecordKind::LogChange).Records);
  search->Queries()->Add("ORDER");
  // CreateRecord returns a general record reference, hence the cast. The new RefPtr takes its own
  // reference before the temporary one ends with the statement.
  RefPtr<TSearch> copy(static_cast<TSearch*>(search->CreateRecord().get()));
  copy->Assign(search.get());
  EXPECT_EQ(copy->DataRecordsClass(), search->DataRecordsClass());
  copy->Queries()->Execute();
  ASSERT_NE(copy->Queries()->Get(0)->GetRecords(), nullptr);
  EXPECT_NE(dynamic_cast<const TLogChanges*>(copy->Queries()->Get(0)->GetRecords()), nullptr);
}

// A stored query's sorting and archive switch reach its read: ignored, the result would
// leave the archive out and come in another order than the user saved.
TEST(SearchesTest, AStoredQueryReadsWithItsSortingAndArchiveSwitch) {
  SearchFixture f;
  RefPtr<TSearches> searches(New<TSearches>(&f.session));
  RefPtr<TSearch> search = searches->AddSearch();
  // The ID is fixed before the save because the fake keeps the definition under it, and the second
  // object below finds it by the same value.
  search->InternalSetValueByIndex(search->IndexOfField("ID"), Variant(std::string("s2")), false);
  TSearchQuery* saved = search->Queries()->Add("ORDER");
  saved->SetSearchArchive(true);
  saved->GetSorting()->Add("NAME", "desc");
  search->Save();

  // Shares nothing with the saved search but the ID, so its queries can only come from the stored
  // JSON.
  RefPtr<TSearch> stored(New<TSearch>(&f.session, f.searchClass.get(), nullptr));
  stored->InternalSetValueByIndex(stored->IndexOfField("ID"), Variant(std::string("s2")), false);
  // Makes the object count as stored. A search that is still new has no stored definition and
  // would not ask for one.
  stored->SetStatus(usUnmodified);
  ASSERT_EQ(stored->Queries()->Count(), 1);
  TSearchQuery* query = stored->Queries()->Get(0);
  ASSERT_EQ(query->GetSorting()->Count(), 1);
  // Leaves only the read of the query to be counted.
  f.session.ClearLog();
  stored->Queries()->Execute();
  ASSERT_EQ(f.session.Log().size(), 1u);
  const std::string& read = f.session.Log()[0];
  EXPECT_NE(read.find("CLS=ORDER"), std::string::npos) << read;
  EXPECT_NE(read.find("includeArchive=true"), std::string::npos) << read;
  EXPECT_NE(read.find("sort=" + query->GetSorting()->ToString()), std::string::npos) << read;
  EXPECT_NE(read.find("desc"), std::string::npos) << read;
}

TEST(SearchQueriesTest, ResultFieldsAreThoseOfTheResultOrTheSearchUntilCleared) {
  SearchFixture f;
  TSearchQueries queries(&f.session, nullptr);
  TSearchQuery* query = queries.Add("ITEM");
  TClassFields* fields = query->GetQueryFields();
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields->GetDataClass(), "ITEM");
  std::vector<std::string> names;
  for (int32_t i = 0; i < fields->Count(); ++i) names.push_back(fields->Get(i)->GetName());
  // Gives the position of a name, or the number of names when it is missing. The chain NAME before
  // QTY before NOTE before the end therefore proves that the three are present and in order, and a
  // position equal to the size proves that LAYOUT is absent.
  const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  EXPECT_LT(at("NAME"), at("QTY"));
  EXPECT_LT(at("QTY"), at("NOTE"));
  EXPECT_LT(at("NOTE"), static_cast<std::ptrdiff_t>(names.size()));
  EXPECT_EQ(at("LAYOUT"), static_cast<std::ptrdiff_t>(names.size())) << "shown in neither";
  EXPECT_NE(fields->ByName("NAME"), f.items->GetNormalizedFields()->ByName("NAME")) << "copies";
  EXPECT_EQ(query->GetQueryFields(), fields) << "kept";
  // Clear drops the kept fields, so the old pointer is not used any more. The data class stays,
  // and the next call builds the same number of fields again.
  query->Clear();
  TClassFields* again = query->GetQueryFields();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->Count(), static_cast<int32_t>(names.size()));

  // A query whose class is gone has none.
  TSearchQuery* gone = queries.Add("ORDER");
  gone->SetDataClassName("GONE");
  EXPECT_EQ(gone->GetQueryFields(), nullptr);
}

TEST(SearchQueriesTest, RefusalsAreClearErrors) {
  SearchFixture f;
  TSearchQueries queries(&f.session, nullptr);
  // Adding by an unknown name fails at once, while loading such a definition succeeds and the
  // error comes with the run.
  EXPECT_THROW(queries.Add("NO_SUCH_CLASS"), EAssertionFailed);

  // A stored definition naming a class the session does not have.
  const std::string json = R"([{"ID":"a","Name":"Gone","Label":"Gone","DataClassName":"GONE"}])";
  TMemoryStream stream;
  stream.Write(json.data(), static_cast<int64_t>(json.size()));
  stream.SetPosition(0);
  queries.LoadFromStream(stream);
  ASSERT_EQ(queries.Count(), 1);
  // The query can still be looked at, but it is read-only because its class is missing.
  EXPECT_TRUE(queries.Get(0)->GetReadOnly());
  EXPECT_EQ(ThrownMessage([&] { queries.Execute(); }),
            "The data class \"GONE\" of the query \"Gone\" cannot be found.");
  EXPECT_TRUE(f.session.Log().empty()) << "nothing is read";

  // A required condition item without value stops the run before any handler.
  TSearchQueries must(&f.session, nullptr);
  TSearchQuery* query = must.Add("ITEM");
  // Item 0 is the one for NAME, the first searchable field of ITEM; the default condition gives it
  // no value.
  query->GetQueryCondition()->Get(0)->SetMust(true);
  bool called = false;
  must.SetOnBeforeQueryExecute([&](TSearchQuery*) { called = true; });
  EXPECT_EQ(ThrownMessage([&] { must.Execute(); }), "A required field in the view condition is missing (Items)!");
  // The check of required items comes before the handler, so a handler cannot supply the missing
  // value at this point.
  EXPECT_FALSE(called);
  // Without a label the message keeps its form, with nothing between the brackets.
  query->SetLabel("");
  EXPECT_EQ(ThrownMessage([&] { must.Execute(); }), "A required field in the view condition is missing ()!");

  // A definition that is no JSON array leaves the level not loading and not modified.
  const std::string bad = "{";
  TMemoryStream badStream;
  badStream.Write(bad.data(), 1);
  badStream.SetPosition(0);
  EXPECT_ANY_THROW(queries.LoadFromStream(badStream));
  EXPECT_FALSE(queries.GetLoading());
  EXPECT_FALSE(queries.IsModified());
}

// Bit 11 is 0x800. It is set when a search has more than one query and cleared otherwise, and the
// other bits keep their values.
TEST(SearchesTest, SaveSetsFlagsBit11ByTheNumberOfQueries) {
  struct Case {
    int queries;
    int32_t flagsBefore;
    int32_t flagsSent;
  };
  // Two queries turn 0x5 into 0x805, and three leave a bit that is already set as it is. With one
  // query 0x805 goes back to 0x5, and with none 0x801 becomes 0x1.
  const Case cases[] = {
      {2, 0x5, 0x805},
      {3, 0x800, 0x800},
      {1, 0x805, 0x5},
      {0, 0x801, 0x1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queries);
    SearchFixture f;
    RefPtr<TSearches> searches(New<TSearches>(&f.session));
    RefPtr<TSearch> search = searches->AddSearch();
    search->InternalSetValueByIndex(search->IndexOfField("ID"), Variant(std::string("s1")), false);
    search->InternalSetValueByIndex(search->IndexOfField("FLAGS"), Variant(c.flagsBefore), false);
    for (int k = 0; k < c.queries; ++k) search->Queries()->Add("ORDER");
    search->Save();
    // The fallback of -1 equals none of the expected values, so an unreadable FLAGS cannot pass.
    EXPECT_EQ(V2Int(search->GetValueByName("FLAGS"), -1), c.flagsSent);
    // A new search is saved by a single SearchAdd; its definition travels with that request.
    ASSERT_EQ(f.session.Requests.size(), 1u);
    EXPECT_EQ(f.session.Requests[0], "SearchAdd(s1," + f.session.Definitions["s1"] + ")");
    EXPECT_FALSE(search->Queries()->IsModified());
    EXPECT_TRUE(f.session.Log().empty()) << "no record request";
  }
}

TEST(SearchesTest, StoredSearchReadsItsDefinitionOnceAndAgainAfterCancel) {
  SearchFixture f;
  RefPtr<TSearches> searches(New<TSearches>(&f.session));
  RefPtr<TSearch> search = searches->AddSearch();
  search->InternalSetValueByIndex(search->IndexOfField("ID"), Variant(std::string("s1")), false);
  search->SetName("mine");
  search->Queries()->Add("ORDER");
  search->Save();
  EXPECT_EQ(searches->GetByName("mine"), search.get());
  EXPECT_EQ(searches->GetByID("s1"), search.get());

  RefPtr<TSearch> stored(static_cast<TSearch*>(search->CreateRecord().get()));
  stored->Assign(search.get());
  stored->SetStatus(usUnmodified);
  // Has only the ID, so the first call of Queries() must fetch the definition.
  RefPtr<TSearch> fresh(New<TSearch>(&f.session, f.searchClass.get(), nullptr));
  fresh->InternalSetValueByIndex(fresh->IndexOfField("ID"), Variant(std::string("s1")), false);
  fresh->SetStatus(usUnmodified);
  // Removes the SearchAdd of the save above, so that only the requests of fresh are compared.
  f.session.Requests.clear();
  ASSERT_EQ(fresh->Queries()->Count(), 1);
  EXPECT_EQ(fresh->Queries()->Get(0)->GetDataClassName(), "ORDER");
  // A further call after the definition was read; it must not add a second request.
  fresh->Queries();
  EXPECT_EQ(f.session.Requests, (std::vector<std::string>{"SearchGetDefinition(s1)"}));

  fresh->Edit();
  fresh->Queries()->Add("ITEM");
  // The search itself has no changed field here; the added query alone makes it modified.
  EXPECT_TRUE(fresh->IsModified());
  // Drops the queries along with the change. The next Queries() call reads the definition again,
  // which is the second request counted below.
  fresh->Cancel();
  ASSERT_EQ(fresh->Queries()->Count(), 1) << "the stored definition is back";
  EXPECT_EQ(f.session.Requests.size(), 2u);

  fresh->Queries()->Add("ITEM");
  // The search is already stored, so the save sends SearchEdit and not SearchAdd, with both
  // queries in the definition.
  fresh->Save();
  EXPECT_EQ(f.session.Requests.back(), "SearchEdit(s1," + f.session.Definitions["s1"] + ")");
  EXPECT_NE(f.session.Definitions["s1"].find("\"ITEM\""), std::string::npos);
  EXPECT_FALSE(fresh->IsModified());

  fresh->Delete();
  EXPECT_EQ(f.session.Requests.back(), "SearchDelete(s1)");
}

TEST(SearchesTest, CancellingANewSearchKeepsItsQueriesAndAsksNothing) {
  SearchFixture f;
  RefPtr<TSearches> searches(New<TSearches>(&f.session));
  RefPtr<TSearch> search = searches->AddSearch();
  search->InternalSetValueByIndex(search->IndexOfField("ID"), Variant(std::string("s9")), false);
  // These queries exist only in this object. Dropping them on Cancel would lose them for good, as
  // there is no stored text to read them back from.
  search->Queries()->Add("ORDER");
  search->Queries()->Add("ITEM");
  search->Cancel();
  EXPECT_TRUE(f.session.Requests.empty()) << "a new search has no stored definition";
  ASSERT_EQ(search->Queries()->Count(), 2);
  EXPECT_EQ(search->Queries()->Get(1)->GetDataClassName(), "ITEM");
  EXPECT_EQ(searches->GetByID("s9"), nullptr) << "the cancelled search leaves its list";

  // A new search given up before its queries were first asked for starts without any.
  RefPtr<TSearch> other = searches->AddSearch();
  other->Cancel();
  EXPECT_EQ(other->Queries()->Count(), 0);
  EXPECT_TRUE(f.session.Requests.empty());
}

TEST(SearchesTest, NewSearchIsNamedAfterTheTime) {
  // Replaces the clock with a fixed time, so that the name derived from it can be compared as
  // text.
  struct TClockSearches : TSearches {
    using TSearches::TSearches;
    TDateTime NowUTC() const override { return EncodeDateTime(2025, 3, 3, 14, 5, 9, 0); }
  };
  SearchFixture f;
  RefPtr<TClockSearches> searches(New<TClockSearches>(&f.session));
  RefPtr<TSearch> search = searches->AddSearch();
  // The parts are written without leading zeros and the year with two digits: 2025 gives 25,
  // minute 5 gives 5 and second 9 gives 9.
  EXPECT_EQ(search->GetName(), "3-3-25:14:5:9");
  EXPECT_EQ(search->GetLabel(), " (copy)");
  EXPECT_EQ(search->ObjectType(), "SEARCH");
  // A plain record is no search, and the message names both classes.
  RefPtr<TDataRecord> order(New<TDataRecord>(&f.session, f.orders.get(), nullptr));
  EXPECT_EQ(ThrownMessage([&] { search->Assign(order.get()); }), "TDataRecord cannot be assigned to TSearch");
}

TEST(SearchesTest, TheIconIsFoundByNameAmongTheSessionsIcons) {
  SearchFixture f;
  RefPtr<TSearches> searches(New<TSearches>(&f.session));
  RefPtr<TSearch> search = searches->AddSearch();
  EXPECT_EQ(search->GetIcon(), nullptr) << "no icon list";
  f.session.Icons = RefPtr<IIconList>(New<TIconList>());
  // The list is there now, but the search names no icon yet.
  EXPECT_EQ(search->GetIcon(), nullptr) << "no ICON";
  const int32_t icon = search->IndexOfField("ICON");
  search->SetValueByIndex(icon, Variant(std::string("sTAR")));
  RefPtr<IIcon> star = search->GetIcon();
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->Name(), "Star");
  // The list makes a new icon at each lookup, so the same object shows that the search did not
  // look again.
  EXPECT_EQ(search->GetIcon(), star) << "kept";
  search->SetValueByIndex(icon, Variant(std::string("flag")));
  ASSERT_NE(search->GetIcon(), nullptr);
  // The kept icon holds only as long as ICON names it; a changed value leads to a new lookup.
  EXPECT_EQ(search->GetIcon()->Name(), "Flag") << "ICON names another";
  search->SetValueByIndex(icon, Variant(std::string("Moon")));
  EXPECT_EQ(search->GetIcon(), nullptr);

  search->SetIcon(star.get());
  EXPECT_EQ(V2Str(search->GetValueByIndex(icon)), "Star");
  // The search keeps the very object it was given. An icon looked up by the name "Star" would be a
  // different one.
  EXPECT_EQ(search->GetIcon(), star);
  search->SetIcon(nullptr);
  EXPECT_TRUE(search->GetValueByIndex(icon).IsEmpty());
  EXPECT_EQ(search->GetIcon(), nullptr);
}

TEST(SearchesTest, SessionWithoutSearchClassIsAClearError) {
  // Set up by hand, because the fixture would add the search class. The session is declared first,
  // as the class list is built with its address.
  TFakeRecordSession session;
  RefPtr<TTestDataClasses> classes = New<TTestDataClasses>(&session, true);
  session.DataClasses = classes.get();
  EXPECT_EQ(ThrownMessage([&] { RefPtr<TSearches> list(New<TSearches>(&session)); }),
            "The data class SYS$SEARCH does not exist.");
}

// A grantee hands out the saved searches and the data classes, each read once and kept, and
// makes new saved searches of the session's search class outside any list.
TEST(SearchesTest, AGranteesSearchesAndClasses) {
  SearchFixture f;
  RefPtr<TUser> user = TUser::Create(&f.session);
  // Whatever creating the user put into the log is not counted below.
  f.session.ClearLog();
  TSearches* searches = user->GetSearches();
  ASSERT_NE(searches, nullptr);
  EXPECT_TRUE(searches->IsOpened());
  EXPECT_EQ(searches->DataClass(), f.searchClass.get());
  EXPECT_EQ(user->GetSearches(), searches) << "kept";
  TDataClasses* classes = user->GetDataClasses();
  ASSERT_NE(classes, nullptr);
  EXPECT_TRUE(classes->IsOpened());
  EXPECT_FALSE(classes->AllClasses());
  EXPECT_EQ(user->GetDataClasses(), classes) << "kept";
  const std::vector<std::string> log = f.session.Log();
  // rfind with position 0 matches only at the start of an entry, so this counts the entries
  // beginning with "/record/read". The searches and the classes were each asked for twice, yet
  // there are two reads in all.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("/record/read", 0) == 0; }),
            2)
      << "one read each";

  RefPtr<TSearch> search = user->CreateSearch();
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->DataClass(), f.searchClass.get());
  EXPECT_EQ(search->Records(), nullptr);
  EXPECT_TRUE(search->IsNew());
  // The first search is still held here, so the second cannot come to lie at the same address and
  // look equal by chance.
  EXPECT_NE(user->CreateSearch(), search) << "a new one each time";
}
