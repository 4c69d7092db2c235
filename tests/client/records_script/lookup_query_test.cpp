// The search query of a lookup field (and the selectable records of a list lookup) over a
// real script engine: the query built from the lookup's rule or from the looked-up class's
// Search fields, its value-less parameters turned into query parameters, the reports when it
// cannot be built, and the owner's script functions "lookupQuery" and "lookupData", looked
// for once.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/binding/templates/class_template.h"
#include "client/marshalling/class_template_of.h"
#include "client/marshalling/script_calls.h"
#include "client/marshalling/script_eval.h"
#include "client/records/classes/data_class.h"
#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "client/records/data_records_fixture.h"
#include "common/base/var_utils.h"
#include "common/model/lookup_definition.h"
#include "common/query/query.h"
#include "support/binding_fixture.h"
#include "support/transaction_without_work.h"

namespace velmoran::test {
namespace {

constexpr const char* kLookedUpScriptName = "lookedUpCustomer";

[[maybe_unused]] const bool kRegistered = BindingProcess::AddRegistration([](Tv8Engine* engine) {
  // The records' own script class first (the one a record without another is shown as), then
  // the script class of the looked-up class as a script that imported its module makes it.
  const auto refused = [](Tv8Context*, const std::string&, void*) -> TDataRecord* {
    throw Exception("Records are made by their lists");
  };
  engine->AddClass<TDataRecord>("LookupTestRecord").New<>(refused, "constructor()");
  engine->AddClass<TDataRecord>(kLookedUpScriptName).New<>(refused, "constructor()");
  engine->AddClass<TDataRecords>("LookupTestRecords")
      .New<>([](Tv8Context*, const std::string&, void*) -> TDataRecords* { throw Exception("Not made here"); },
             "constructor()");
});

// Queries of the looked-up class without a server.
class TQueryTransaction : public TTransactionWithoutWork {
public:
  RefPtr<IQuery> Query(const TStorageArray& storages, IDataClass* dataClass, const std::string& alias,
                       bool checkSecurity) override {
    return RefPtr<IQuery>(New<TQuery>(nullptr, storages, dataClass, alias, checkSecurity));
  }
};

// Its transactions make the queries above.
class TLookupRequests : public TFakeRecordRequests {
public:
  using TFakeRecordRequests::TFakeRecordRequests;
  RefPtr<ITransaction> AcquireTransaction() override { return RefPtr<ITransaction>(New<TQueryTransaction>()); }
};

class TLookupSession : public TFakeRecordSession {
public:
  TLookupSession() { SetOp(New<TLookupRequests>(this)); }
  void ReportError(int32_t kind, const std::string& text, int32_t depth) override {
    Reports.push_back(std::to_string(kind) + "/" + std::to_string(depth) + " " + text);
  }
  std::vector<std::string> Reports;
};

class LookupQueryTest : public BindingTest {
protected:
  void SetUp() override {
    BindingTest::SetUp();
    session_._js_context = context_.get();
    customers_ = NotesClass(session_, 0, "CUST");
    customers_->InternalSetValueByIndex(customers_->IndexOfField("JSNAME"), Variant(kLookedUpScriptName), false);
    TClassFields& fields = *customers_->GetDefinition()->Fields();
    fields.ByName("NAME")->SetLabel("Name");
    fields.ByName("NAME")->SetVisibility("[search,result]");
    fields.ByName("MEMO")->SetLabel("Memo");
    fields.ByName("MEMO")->SetVisibility("[search]");
    fields.ByName("AMOUNT")->SetLabel("Amount");
    // A server's class names the table of each field.
    for (int32_t k = 0; k < fields.Count(); ++k) fields.Get(k)->SetSource("CUST");
    customers_->ReloadNormalizedFields();
    orders_ = NotesClass(session_, 0, "ORDERS");
    for (const char* kind : {"search", "list"}) {
      TClassField* field = orders_->GetDefinition()->Fields()->Add(
          std::string(kind) == "search" ? "CUSTOMER" : "PICKED", "", "Customer", TDataClassField::Kind::LookUp,
          dtVarString, Variant(), 32, 0, false, false, -1, {}, "", false, "", false);
      field->GetLookUp()->SetType(kind);
      field->GetLookUp()->SetDataClass("CUST");
      field->GetLookUp()->SetKeyField("ID");
    }
    orders_->ReloadNormalizedFields();
    for (const char* name : {"CUSTOMER", "PICKED"})
      orders_->GetNormalizedFields()->ByName(name)->GetLookUp()->SetDataClassObject(
          static_cast<IDataClass*>(customers_.get()));
    order_ = New<TDataRecord>(&session_, orders_.get(), nullptr);
    FillStored(*order_, "o1");
    order_->InternalSetValueByIndex(order_->IndexOfField("AMOUNT"), Variant(int32_t{7}), false);
  }
  void TearDown() override {
    order_ = nullptr;
    orders_ = customers_ = nullptr;
    BindingTest::TearDown();
  }
  TDataRecordLookupRelation* Relation(const char* field = "CUSTOMER") {
    return order_->GetLookupInfos()->Get(std::string(field));
  }
  static TQuery* AsQuery(const RefPtr<IQuery>& query) { return dynamic_cast<TQuery*>(query.get()); }
  // "bind table.field" of each where item (each an equality), and the query parameters' names.
  static std::vector<std::string> WhereItems(TQuery& query) {
    std::vector<std::string> items;
    for (int32_t k = 0; k < query.WhereRoot()->Count(); ++k) {
      TQueryWhere* w = query.WhereRoot()->Child(k);
      EXPECT_EQ(w->Condition(), TConditionOperator::coEqual);
      items.push_back(w->Bind() + " " + w->Table() + "." + w->Field());
    }
    return items;
  }
  static std::vector<std::string> ParameterNames(TQuery& query) {
    std::vector<std::string> names;
    RefPtr<IQueryParameters> params = query.Parameters();
    for (int32_t k = 0; params && k < params->Count(); ++k) names.push_back(params->ByIndex(k)->Name());
    return names;
  }

  TLookupSession session_;
  RefPtr<TDataClass> customers_, orders_;
  RefPtr<TDataRecord> order_;
};

TEST_F(LookupQueryTest, WithoutARuleTheSearchFieldsAreJoinedWithOr) {
  // The looked-up class's script class as its module registers it, with its data object.
  RefPtr<TDataRecord> dataObject = New<TDataRecord>(&session_, customers_.get(), nullptr);
  Eval<RefPtr<Tv8Function>>(context_.get(), "", "(o) => { globalThis.dataObject = o; }")
      ->Call<Variant, Variant>(Variant::FromInterface(RefPtr<IInterface>(dataObject.get()), varUnknown));
  ASSERT_EQ(EvalText("__register_class_derived_from_LookupTestRecord('', 'derivedCustomer', "
                     "class extends LookupTestRecord {}, dataObject); 'ok'"),
            "ok");
  customers_->InternalSetValueByIndex(customers_->IndexOfField("JSNAME"), Variant("derivedCustomer"), false);
  RefPtr<IQuery> query = Relation()->LookupQuery();
  ASSERT_NE(AsQuery(query), nullptr) << (session_.Reports.empty() ? "" : session_.Reports[0]);
  TQuery& made = *AsQuery(query);
  EXPECT_EQ(made.JSFlags(), 1);
  EXPECT_EQ(made.JSDataClass(), dataObject.get());
  EXPECT_FALSE(made.Security());
  const std::vector<std::string> items = WhereItems(made);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].substr(items[0].find(' ') + 1), "CUST.NAME");
  EXPECT_EQ(items[1], "or CUST.MEMO");
  EXPECT_EQ(ParameterNames(made), (std::vector<std::string>{"Name", "Memo"}));
  // The where items follow their query parameters.
  RefPtr<IQueryParameter> name = made.Parameters()->ByName("Name");
  ASSERT_NE(name, nullptr);
  dynamic_cast<TQueryParameter*>(name.get())->SetValue(Variant("Ada"));
  EXPECT_EQ(V2Str(made.WhereRoot()->Child(0)->Value()), "Ada");
  EXPECT_TRUE(session_.Reports.empty());
}

TEST_F(LookupQueryTest, RuleParametersWithoutValueBecomeQueryParameters) {
  const auto values = [](std::initializer_list<Variant> list) {
    Variant array = Variant::CreateArray(varVariant, list.size());
    size_t k = 0;
    for (const Variant& v : list) array.SetElement(k++, v);
    return array;
  };
  const struct {
    const char* name;
    TConditionOperator op;
    Variant value;
    std::vector<std::string> parameters;
  } cases[] = {
      {"a range", TConditionOperator::coBetween, values({Variant(), Variant()}), {"Amount From", "Amount To"}},
      {"a list", TConditionOperator::coIn, values({Variant(), Variant::Null(), Variant()}),
       {"Amount0", "Amount1", "Amount2"}},
      {"one value", TConditionOperator::coGreaterThan, Variant(), {"Amount"}},
      {"a value given", TConditionOperator::coEqual, Variant(int32_t{3}), {}},
      {"a range half given", TConditionOperator::coBetween, values({Variant(int32_t{1}), Variant()}), {"Amount To"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TCondition> rule = New<TCondition>();
    rule->Where("CUST.AMOUNT", c.op, c.value, false);
    // A bracket with an item of a field the class lacks: passed over.
    rule->OpenBracket()->Where("CUST.NOSUCH", TConditionOperator::coEqual, Variant(), false);
    order_->GetLookupInfos()->Clear();
    Relation()->SetRule(rule.get());
    RefPtr<IQuery> query = Relation()->LookupQuery();
    ASSERT_NE(AsQuery(query), nullptr);
    EXPECT_EQ(ParameterNames(*AsQuery(query)), c.parameters);
  }
  EXPECT_TRUE(session_.Reports.empty());
}

// A reference item takes the owner's value, as the relation's list does, and leaves what the
// list took alone.
TEST_F(LookupQueryTest, ReferenceItemsTakeTheOwnersValues) {
  RefPtr<TCondition> rule = New<TCondition>();
  rule->Where("CUST.AMOUNT", TConditionOperator::coEqual, Variant("ORDERS.AMOUNT"), false);
  rule->Get(0)->SetReference(true);
  Relation()->SetRule(rule.get());
  RefPtr<IQuery> query = Relation()->LookupQuery();
  ASSERT_NE(AsQuery(query), nullptr);
  EXPECT_EQ(V2Int(AsQuery(query)->WhereRoot()->Child(0)->Value(), -1), 7);
  EXPECT_TRUE(ParameterNames(*AsQuery(query)).empty());
  EXPECT_TRUE(Relation()->Rule()->Get(0)->GetReference());
}

TEST_F(LookupQueryTest, WhatCannotBeBuiltIsReportedAndAnswersNone) {
  EXPECT_EQ(Relation("PICKED")->LookupQuery(), nullptr);  // a list lookup has no query
  EXPECT_TRUE(session_.Reports.empty());

  // No rule and no Search field.
  for (const char* name : {"NAME", "MEMO"}) customers_->GetDefinition()->Fields()->ByName(name)->SetVisibility("[]");
  customers_->ReloadNormalizedFields();
  EXPECT_EQ(Relation()->LookupQuery(), nullptr);
  // A class whose module no script imported has no script class.
  customers_->InternalSetValueByIndex(customers_->IndexOfField("JSNAME"), Variant("neverImported"), false);
  EXPECT_EQ(Relation()->LookupQuery(), nullptr);
  EXPECT_EQ(session_.Reports,
            (std::vector<std::string>{
                "2/5 Search lookup field CUSTOMER must have either defined condition or data class CUST itself must "
                "have at least one field with 'Search' visibility flag.",
                "2/5 Lookup Query cannot be created on a class that was never used. You must call 'import "
                "{neverImported} from \"class:neverImported\"' at least once!"}));
}

// The owner's functions are called with the record as `this` and the field's name, every time;
// they are looked for once, so one defined later is not seen.
TEST_F(LookupQueryTest, TheOwnersScriptFunctionsAreLookedForOnce) {
  EXPECT_EQ(EvalText("globalThis.calls = []; 'ok'"), "ok");
  // `this` is the record's script object: it carries the marker put on it.
  Tv8ObjectHelper::Set<Variant>(order_.get(), "marker", Variant(int32_t{1}));
  Tv8ObjectHelper::Set<Variant>(
      order_.get(), "lookupQuery",
      Eval<Variant>(context_.get(), "", "(function (f) { calls.push('query:' + f + ':' + this.marker); return null; })"));
  Tv8ObjectHelper::Set<Variant>(
      order_.get(), "lookupData",
      Eval<Variant>(context_.get(), "", "(function (f) { calls.push('data:' + f + ':' + this.marker); return null; })"));
  EXPECT_EQ(Relation()->LookupQuery(), nullptr);
  EXPECT_EQ(Relation()->LookupQuery(), nullptr);
  EXPECT_EQ(Relation("PICKED")->LookupRecords(), nullptr);
  EXPECT_EQ(EvalText("calls.join(',')"), "query:CUSTOMER:1,query:CUSTOMER:1,data:PICKED:1");
  EXPECT_TRUE(session_.Reports.empty());

  // A relation made anew looks again; a property that holds no function is refused.
  order_->GetLookupInfos()->Clear();
  Tv8ObjectHelper::Set<Variant>(order_.get(), "lookupQuery", Variant(int32_t{5}));
  EXPECT_EQ(ThrownMessage([&] { Relation()->LookupQuery(); }),
            "The script property lookupQuery of the ORDERS record is not a function.");
}

// The list that "lookupData" answers becomes the relation's list.
TEST_F(LookupQueryTest, TheListThatLookupDataAnswersBecomesTheRelationsList) {
  RefPtr<TDataRecords> offered = New<TDataRecords>(&session_, customers_.get(), false);
  Eval<RefPtr<Tv8Function>>(context_.get(), "", "(o) => { globalThis.offered = o; }")
      ->Call<Variant, Variant>(Variant::FromInterface(RefPtr<IInterface>(offered.get()), varUnknown));
  Tv8ObjectHelper::Set<Variant>(order_.get(), "lookupData",
                                Eval<Variant>(context_.get(), "", "(function (f) { return offered; })"));
  TDataRecordLookupRelation* picked = Relation("PICKED");
  TDataRecords* own = picked->Records();
  EXPECT_EQ(picked->LookupRecords(), offered.get());
  EXPECT_EQ(picked->Records(), offered.get());
  EXPECT_NE(own, offered.get());
}

// Without a function the list lookup answers the relation's own list.
TEST_F(LookupQueryTest, WithoutAFunctionTheListLookupAnswersItsOwnList) {
  TDataRecordLookupRelation* picked = Relation("PICKED");
  TDataRecords* list = picked->LookupRecords();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list, picked->Records());
  EXPECT_EQ(Relation()->LookupRecords(), nullptr);  // a search lookup offers no list
}

}  // namespace
}  // namespace velmoran::test
