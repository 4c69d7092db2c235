// Record lookups: reading and setting the looked-up record, the default-value record cached
// on the field's definition, and records freed once nothing outside holds them.
#include <gtest/gtest.h>

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "client/records/storages/data_class_storages.h"
#include "common/model/data.h"
#include "common/model/lookup_definition.h"
#include "data_records_fixture.h"

namespace velmoran::test {
namespace {

// Builds the table a faked read answers with: one row per ID, column 0 the ID and column 1 a name
// derived from it, so {"c9"} gives the row "c9", "customer c9". The row count is set before the
// cells are filled; an empty list leaves a table without rows.
RefPtr<IData> CustomerRows(const std::vector<std::string>& ids) {
  RefPtr<TData> data = New<TData>();
  for (const char* f : {"ID", "NAME"}) data->GetFields()->Add(f);
  data->SetRecordsCount(static_cast<int32_t>(ids.size()));
  for (size_t r = 0; r < ids.size(); ++r) {
    data->SetValue(static_cast<int32_t>(r), 0, Variant(ids[r]));
    data->SetValue(static_cast<int32_t>(r), 1, Variant("customer " + ids[r]));
  }
  return data;
}

// ORDERS with the lookup field CUSTOMER (key ID of CUST) and the plain field MEMO; with
// showName the lookup shows the customer's NAME in the sub-field CUSTOMER_NAME.
struct LookupFixture {
  // The order of steps matters: the lookup is described on the definition's field, the normalized
  // fields are reloaded from the definition, and only then is the class object attached, because
  // Lookup() goes through the normalized fields. A change to the definition made after the reload
  // needs another reload.
  explicit LookupFixture(const Variant& defaultCustomer = Variant(), bool showName = false) {
    customers = NotesClass(session, 0, "CUST");
    orders = NotesClass(session, 0, "ORDERS");
    TClassField* field =
        orders->GetDefinition()->Fields()->Add("CUSTOMER", "", "Customer", TDataClassField::Kind::LookUp, dtVarString,
                                               defaultCustomer, 32, 0, false, false, -1, {}, "", false, "", false);
    field->GetLookUp()->SetDataClass("CUST");
    field->GetLookUp()->SetKeyField("ID");
    // The shown field is added before the reload, which is what makes CUSTOMER_NAME appear among
    // the normalized fields, directly behind CUSTOMER.
    if (showName) AddDataField(*field->GetLookUp()->GetFields(), "NAME");
    orders->ReloadNormalizedFields();
    Lookup()->SetDataClassObject(static_cast<IDataClass*>(customers.get()));
    for (TDataClass* c : {customers.get(), orders.get()}) SetClassAcl(*c, "tester:Full");
  }
  TClassFieldLookupDefinition* Lookup() { return orders->GetNormalizedFields()->ByName("CUSTOMER")->GetLookUp(); }
  // A customer outside any list, marked unmodified after its values are filled in, so that a test
  // starts from a record that counts as stored. Order() does the same for ORDERS.
  RefPtr<TDataRecord> Customer(const std::string& id) {
    RefPtr<TDataRecord> r = New<TDataRecord>(&session, customers.get(), nullptr);
    FillStored(*r, id);
    r->SetStatus(usUnmodified);
    return r;
  }
  RefPtr<TDataRecord> Order(const std::string& id) {
    RefPtr<TDataRecord> r = New<TDataRecord>(&session, orders.get(), nullptr);
    FillStored(*r, id);
    r->SetStatus(usUnmodified);
    return r;
  }
  // Declared before the classes, so it is constructed first and destroyed last; the classes are
  // made on this session.
  TFakeRecordSession session;
  RefPtr<TDataClass> customers, orders;
};

TEST(RecordLookups, SettingALookupTakesTheKeyAndHoldsTheRecord) {
  LookupFixture f;
  RefPtr<TDataRecord> order = f.Order("o1"), customer = f.Customer("c1");
  order->Edit();
  // The lower-case name finds the field CUSTOMER as well. The key c1 is taken from the record's
  // ID, and the record itself is kept, which is why reading the lookup back gives the same pointer
  // and leaves the session's log empty.
  order->SetLookupValue("customer", customer.get());
  EXPECT_EQ(order->GetValueByName("CUSTOMER").AsString(), "c1");
  EXPECT_TRUE(order->GetValueIsChangedByName("CUSTOMER"));
  EXPECT_EQ(order->GetLookupValue("CUSTOMER"), customer.get());
  EXPECT_TRUE(f.session.Log().empty());
  order->SetLookupValue("CUSTOMER", nullptr);
  EXPECT_TRUE(order->GetValueByName("CUSTOMER").IsNull());
  EXPECT_EQ(order->GetLookupValue("CUSTOMER"), nullptr);  // an empty key asks nobody
  EXPECT_TRUE(f.session.Log().empty());
}

// Covers a record of the wrong class, a plain field and an unknown name. The calls differ in
// strictness: GetLookupInfo by name answers null for both MEMO and NOTHING, GetLookupValue answers
// null for the index of MEMO, but an unknown name given to GetLookupValue or the index -1 given to
// GetLookupInfo raises.
TEST(RecordLookups, ErrorsAreStructured) {
  LookupFixture f;
  RefPtr<TDataRecord> order = f.Order("o1"), other = f.Order("o2");
  EXPECT_EQ(ThrownMessage([&] { order->SetLookupValue("CUSTOMER", other.get()); }),
            "Cannot set lookup CUSTOMER (Customer) value of data class ORDERS where CUST is expected!");
  const int32_t memo = order->IndexOfField("MEMO");
  // A field that is no lookup field fails the assertion that names it.
  try {
    order->GetLookupData(memo);
    ADD_FAILURE() << "nothing raised";
  } catch (const EAssertionFailed& e) {
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // text after "line " is left out because the line number moves with every edit of the source.
    EXPECT_EQ(e.Message().rfind("Field with index " + std::to_string(memo) +
                                              " on data class ORDERS is not lookup. (record_lookups.cpp, line ",
                                          0),
              0u)
        << e.Message();
  }
  EXPECT_THROW(order->GetLookupData("MEMO"), EAssertionFailed);
  EXPECT_EQ(order->GetLookupInfo("MEMO"), nullptr);
  EXPECT_EQ(order->GetLookupInfo("NOTHING"), nullptr);
  EXPECT_EQ(order->GetLookupValue(memo), nullptr);
  EXPECT_NE(ThrownMessage([&] { order->GetLookupValue("NOTHING"); }), "<nothing raised>");
  EXPECT_NE(ThrownMessage([&] { order->GetLookupInfo(-1); }), "<nothing raised>");
}

TEST(RecordLookups, TheLookedUpRecordIsReadOnceByItsKey) {
  LookupFixture f;
  RefPtr<TDataRecord> order = f.Order("o1");
  // Only the key is stored here, no record, so the first GetLookupValue has to ask the session.
  // The second returns the same pointer, and the single log entry proves that it sent nothing.
  order->InternalSetValueByIndex(order->IndexOfField("CUSTOMER"), Variant("c9"), false);
  f.session.ReadResults.push_back({CustomerRows({"c9"})});
  TDataRecord* customer = order->GetLookupValue("CUSTOMER");
  ASSERT_NE(customer, nullptr);
  EXPECT_EQ(customer->ID(), "c9");
  EXPECT_EQ(order->GetLookupValue("CUSTOMER"), customer);
  ASSERT_EQ(f.session.Log().size(), 1u);
  EXPECT_EQ(f.session.Log()[0],
            "/record/read tid=0 CLS=CUST storage=- includeArchive=false maxRecordsCount=1 condition="
            R"([{"operator":"(","subCondition":[{"field":"CUST.ID","params":[{"name":"CUST.ID_0","value":"c9"}]}]}])"
            " sort={} security=true");
}

// A lookup value taken from a search condition applies its looked-up record, so that the
// sub-fields follow the key.
TEST(RecordLookups, AConditionsLookupValueBringsItsSubFields) {
  LookupFixture f(Variant(), true);
  RefPtr<TDataRecord> order = f.Order("o1");
  // The sub-field must sit right behind its key field; were it missing or elsewhere, the value
  // checks below would say little.
  ASSERT_EQ(order->IndexOfField("CUSTOMER_NAME"), order->IndexOfField("CUSTOMER") + 1);
  RefPtr<TCondition> condition = New<TCondition>();
  condition->Where("CUSTOMER", coEqual, Variant("c9"));
  // Queued before the condition is applied, since applying it already reads the customer to fill
  // CUSTOMER_NAME. The later GetLookupValue then finds the record held and adds no second request.
  f.session.ReadResults.push_back({CustomerRows({"c9"})});
  order->InitializeAttributesFromCondition(condition.get(), {coEqual});
  EXPECT_EQ(V2Str(order->GetValueByName("CUSTOMER")), "c9");
  EXPECT_EQ(V2Str(order->GetValueByName("CUSTOMER_NAME")), "customer c9");
  TDataRecord* customer = order->GetLookupValue("CUSTOMER");
  ASSERT_NE(customer, nullptr);
  EXPECT_EQ(customer->ID(), "c9");
  EXPECT_EQ(f.session.Log().size(), 1u) << "the customer is read once, by its key";
}

TEST(RecordLookups, TheDefaultValueRecordIsReadOncePerDefinitionAndReleased) {
  LookupFixture f(Variant("c1"));
  f.session.ReadResults.push_back({CustomerRows({"c1"})});
  // Taken before any default-value record has been read, so a higher count later on shows that
  // something still holds the customers' class.
  const int32_t baseline = f.customers->RefCount();
  RefPtr<TDataRecord> first = f.Order("o1"), second = f.Order("o2");
  TDataRecord* offered = first->GetLookupInfo("CUSTOMER")->DefaultValueRecord();
  ASSERT_NE(offered, nullptr);
  EXPECT_EQ(second->GetLookupInfo("CUSTOMER")->DefaultValueRecord(), offered);
  EXPECT_EQ(f.session.Log().size(), 1u);
  // Both orders go away here, yet the count stays above the baseline: the cached record belongs to
  // the field definition, which the two orders shared. ReleaseLookupDefaults drops it, and the raw
  // pointer in offered must not be used after that.
  first = second = nullptr;
  EXPECT_GT(f.customers->RefCount(), baseline);  // the cached record holds its class
  f.orders->ReleaseLookupDefaults();
  EXPECT_EQ(f.customers->RefCount(), baseline);
}

// What a logout leaves: once the script's references are gone and the cached default-value
// records are dropped, every record is freed, its class's count back where it was: a
// master with a detail list whose line looks up the master, a lookup back to the record
// itself, and a looked-up record of another class.
TEST(RecordLookups, NoReferenceCycleOutlivesTheLastReference) {
  LookupFixture f(Variant("c1"));
  RefPtr<TDataClass> lines = NotesClass(f.session, 0, "LINE");
  TClassField* back = lines->GetDefinition()->Fields()->Add("ORDERREF", "", "Order", TDataClassField::Kind::LookUp,
                                                            dtVarString, Variant(), 32, 0, false, false, -1, {}, "",
                                                            false, "", false);
  back->GetLookUp()->SetDataClass("ORDERS");
  back->GetLookUp()->SetKeyField("ID");
  // ORDERREF was added to the definition alone; without the reload the search by name in the
  // normalized fields below would not find it.
  lines->ReloadNormalizedFields();
  lines->GetNormalizedFields()->ByName("ORDERREF")->GetLookUp()->SetDataClassObject(
      static_cast<IDataClass*>(f.orders.get()));
  SetClassAcl(*lines, "tester:Full");
  f.session.ReadResults.push_back({CustomerRows({"c1"})});
  // Counted after the classes are wired together, so references from the setup are part of the
  // baseline and only what the block below leaves behind can change the numbers.
  const int32_t orders = f.orders->RefCount(), customers = f.customers->RefCount(), lineCount = lines->RefCount();
  {
    RefPtr<TDataRecord> order = f.Order("o1");
    order->Edit();
    // The temporary RefPtr ends with this statement, so any hold on c2 from here on is the order's
    // own.
    order->SetLookupValue("CUSTOMER", f.Customer("c2").get());
    RefPtr<TDataRecordDetailRelation> relation = New<TDataRecordDetailRelation>(order.get());
    relation->SetDataClass(lines.get());
    relation->SetName("lines");
    order->GetDetailRelations()->Add(relation);
    RefPtr<TDataRecord> line = relation->Records()->AddRecord();
    // Closes the loop: the order reaches the line through its detail relation, and the line
    // reaches the order as its master and as its looked-up record. If counted references ran both
    // ways, neither would be freed at the end of the block and the class counts would stay raised.
    line->SetLookupValue("ORDERREF", order.get());
    EXPECT_EQ(line->GetLookupValue("ORDERREF"), order.get());
    EXPECT_EQ(line->MasterRecord(), order.get());
  }
  // Has to come before the counts are compared, because a cached default customer would still hold
  // the customers' class.
  f.orders->ReleaseLookupDefaults();
  EXPECT_EQ(f.orders->RefCount(), orders);
  EXPECT_EQ(f.customers->RefCount(), customers);
  EXPECT_EQ(lines->RefCount(), lineCount);
}

TEST(RecordLookups, ADataLinkReadsItsRecordByIDInTheOwnersStorage) {
  LookupFixture f;
  RefPtr<TDataClass> anyData = NotesClass(f.session, 0, "SYS$DATA");
  SetClassAcl(*anyData, "tester:Full");
  TClassField* field = f.orders->GetDefinition()->Fields()->Add("LINK", "", "Link", TDataClassField::Kind::LookUp,
                                                                dtVarString, Variant(), 32, 0, false, false, -1, {},
                                                                "", false, "", false);
  field->GetLookUp()->SetDataClass("SYS$DATA");
  field->GetLookUp()->SetKeyField("ID");
  f.orders->ReloadNormalizedFields();
  f.orders->GetNormalizedFields()->ByName("LINK")->GetLookUp()->SetDataClassObject(
      static_cast<IDataClass*>(anyData.get()));
  // The owner's storage: the primary working storage of its class.
  RefPtr<TDataClassStorages> all = New<TDataClassStorages>(f.orders->Session(), false, nullptr, "W");
  auto* storage = static_cast<TDataClassStorage*>(all->Add().get());
  storage->SetName("MAIN");
  f.orders->GetWorkingStorages()->Append(storage);

  RefPtr<TDataRecord> order = f.Order("o1");
  order->InternalSetValueByIndex(order->IndexOfField("LINK"), Variant("r7"), false);
  // A read by ID is answered from RecordReadResults, one table per read, and not from ReadResults,
  // which serves the reads by condition in the tests above. The logged request accordingly carries
  // ID=r7 and no condition.
  f.session.RecordReadResults.push_back(CustomerRows({"r7"}));
  TDataRecord* linked = order->GetLookupValue("LINK");
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked->ID(), "r7");
  EXPECT_EQ(linked->DataClass(), anyData.get());
  EXPECT_EQ(order->GetLookupValue("LINK"), linked) << "held once read";
  EXPECT_EQ(f.session.Log(), (std::vector<std::string>{"/record/read tid=0 CLS=SYS$DATA storage=MAIN ID=r7"}));

  // A key the server does not know reads nothing.
  RefPtr<TDataRecord> other = f.Order("o2");
  // No answer is queued for this key, so the lookup yields null although the field holds a value.
  other->InternalSetValueByIndex(other->IndexOfField("LINK"), Variant("gone"), false);
  EXPECT_EQ(other->GetLookupValue("LINK"), nullptr);
}

}  // namespace
}  // namespace velmoran::test
