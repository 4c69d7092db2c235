/*
 * Checks how a query turns a lookup field into joined tables and selected columns, and how fields
 * are found along a chain of base classes. Each test that needs classes builds its own small
 * model, in which DOC points to CUST and CUST inherits from PARTY. The lookup's columns therefore
 * come from two tables. Static calls list the columns, while the joins are added to a query
 * instance, and the tests compare the resulting text or the count of from entries.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/lookup_definition.h"
#include "tests/common/query/query_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;
using Kind = TDataClassField::Kind;

namespace {

// CUST (ID, NAME) with base PARTY (TOWN), and DOC (TITLE, CUSTOMER -> CUST showing NAME
// and TOWN, a calculated TOTAL).
struct Classes {
  RefPtr<TQueryClass> party = MakeClass("PARTY", nullptr, {"TOWN"});
  RefPtr<TQueryClass> cust = MakeClass("CUST", party.get(), {"ID", "NAME"});
  RefPtr<TQueryClass> doc = MakeClass("DOC", nullptr, {"TITLE"});
  TClassField* customer = nullptr;

  // The lookup gets its target twice, by name and as an object. The joins and the column list need
  // the object, and the name still serves the error text when the object is gone.
  Classes(bool must = false, bool byReference = true) {
    TClassFields* fields = doc->GetDefinition()->Fields();
    customer = fields->Add("CUSTOMER", "customer", "Customer", Kind::LookUp, dtFixString, Variant(), 32, 0, must,
                           false, -1, {}, "", false, "", false);
    TClassFieldLookupDefinition* lookup = customer->GetLookUp();
    lookup->SetDataClass("CUST");
    lookup->SetKeyField("ID");
    lookup->SetByReference(byReference);
    lookup->SetDataClassObject(static_cast<IDataClass*>(cust.get()));
    AddDataField(*lookup->GetFields(), "NAME")->SetSource("CUST");
    AddDataField(*lookup->GetFields(), "TOWN")->SetSource("PARTY");
    fields->Add("TOTAL", "total", "Total", Kind::Calculated, dtInteger, Variant(), 0, 0, false, false, -1, {}, "",
                false, "", false);
  }
};

// One entry reads source.name>alias/script alias and ends with a space, so an empty script alias
// leaves a bare slash: "DOC.TITLE>TITLE/ ".
std::string Describe(const TQuerySelectArray& list) {
  std::string out;
  for (const TQuerySelect& s : list) out += s.FieldSource + "." + s.FieldName + ">" + s.FieldAlias + "/" + s.FieldAliasJS + " ";
  return out;
}

}  // namespace

TEST(QueryLookups, SelectingALookupJoinsItsTables) {
  for (bool must : {false, true}) {
    Classes c(must);
    RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, c.doc.get(), "", false));
    TQuerySelectArray list;
    TQuery::SelectAll(list, c.doc.get(), "", "");
    q->PrepareSelect(list);
    // The list already brought in the joins of CUSTOMER, so this call must find them by their
    // aliases. A second pair of entries would show up in the text below.
    q->EnsureLookupJoins(c.customer, "DOC", "CUSTOMER", "CUSTOMER");  // a second time adds nothing
    // A mandatory lookup can use an inner join, since its row has a target. An optional one needs
    // the outer join, or DOC rows without a customer would vanish from the result.
    const std::string join = must ? "inner join" : "left outer join";
    EXPECT_EQ(q->ToString(),
              R"({"fields":[{"table":"DOC","name":"TITLE"},{"table":"DOC","name":"CUSTOMER"},)"
              R"({"table":"DOC_CUSTOMER_CUST","name":"NAME","alias":"CUSTOMER_NAME"},)"
              R"({"table":"DOC_CUSTOMER_PARTY","name":"TOWN","alias":"CUSTOMER_TOWN"}],)"
              R"("from":[{"table":"DOC"},)"
              R"({"table":"CUST","alias":"DOC_CUSTOMER_CUST","joinType":")" + join +
                  R"(","joinOn":[{"left":"DOC.CUSTOMER","right":"DOC_CUSTOMER_CUST.ID"}]},)"
                  R"({"table":"PARTY","alias":"DOC_CUSTOMER_PARTY","joinType":")" + join +
                  R"(","joinOn":[{"left":"DOC_CUSTOMER_CUST.ID","right":"DOC_CUSTOMER_PARTY.ID"}]}]})")
        << join;
  }
}

TEST(QueryLookups, SelectAllListsFieldsBaseFirstWithoutCalculated) {
  Classes c;
  RefPtr<TQueryClass> derived = MakeClass("SUBDOC", c.doc.get(), {"EXTRA"});
  TQuerySelectArray list;
  // The first prefix goes before the table and the second before the alias, so NAME of the lookup
  // becomes P_DOC_CUSTOMER_CUST.NAME>QCUSTOMER_NAME. TOTAL is missing from the result because it
  // is calculated.
  TQuery::SelectAll(list, derived.get(), "P_", "Q");
  EXPECT_EQ(Describe(list),
            "P_DOC.TITLE>QTITLE/ P_DOC.CUSTOMER>QCUSTOMER/Qcustomer P_DOC_CUSTOMER_CUST.NAME>QCUSTOMER_NAME/ "
            "P_DOC_CUSTOMER_PARTY.TOWN>QCUSTOMER_TOWN/ P_SUBDOC.EXTRA>QEXTRA/ ");
}

TEST(QueryLookups, LookupNotByReferenceJoinsNothingAndSelectsFromItsOwnTable) {
  Classes c(false, false);
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, c.doc.get(), "", false));
  q->EnsureLookupJoins(c.customer, "DOC", "CUSTOMER", "CUSTOMER");
  // The one entry is DOC itself, which the constructor put there.
  EXPECT_EQ(q->From()->Count(), 1);
  EXPECT_EQ(Describe(TQuery::SelectLookup(c.customer, "DOC", "CUSTOMER", "C")),
            "DOC.NAME>C_NAME/ DOC.TOWN>C_TOWN/ ");
}

TEST(QueryLookups, UnresolvedLookupClassIsAnAssertion) {
  Classes c;
  c.customer->GetLookUp()->SetDataClassObject(nullptr);
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, c.doc.get(), "", false));
  // Both the join and the column list must refuse the lookup, since either can be called without
  // the other.
  EXPECT_NE(ThrownMessage([&] { q->EnsureLookupJoins(c.customer, "DOC", "CUSTOMER", ""); })
                .find("LookUp.DataClass object not initialized. Expecting class CUST"),
            std::string::npos);
  EXPECT_NE(ThrownMessage([&] { TQuery::SelectLookup(c.customer, "DOC", "CUSTOMER", ""); })
                .find("LookUp.DataClass object not initialized. Expecting class CUST"),
            std::string::npos);
}

TEST(QueryLookups, FindClassFieldSearchesTheBaseClasses) {
  Classes c;
  EXPECT_EQ(TQuery::FindClassField(c.cust.get(), "town"), c.party->GetDefinition()->Fields()->ByName("TOWN"));
  // A field of the same name in the derived class hides the inherited one, because the search
  // starts at the class it is given.
  AddDataField(*c.cust->GetDefinition()->Fields(), "TOWN");
  EXPECT_EQ(TQuery::FindClassField(c.cust.get(), "TOWN"), c.cust->GetDefinition()->Fields()->ByName("TOWN"));
  EXPECT_EQ(TQuery::FindClassField(c.cust.get(), "NONE"), nullptr);
}

TEST(QueryLookups, VerificationIgnoresUnqualifiedNames) {
  RefPtr<TQuery> q(New<TQuery>(nullptr, TQueryStorageArray{}, "DOC", "", false));
  q->SetVerifyQuery(true);
  // "ID" and the selected NAME carry no table, so verification has nothing to look up for them. X
  // and DOC are both known from entries.
  q->Join("X", "", "inner join")->On("X.ID", "ID")->AndOn("X.A", "DOC.A");
  EXPECT_NO_THROW(q->PrepareSelect(TQuerySelectArray{Select(nullptr, "", "NAME", "NAME", "", "")}));
}
