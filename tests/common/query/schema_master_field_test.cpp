// The master link of a detail class: which by-reference lookup's foreign key deletes with
// its master, decided by the class's master-detail dependencies on other classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/query/schema_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

using DependencyType = TDataClassTypes::DependencyType;

// One dependency as the server describes it: the other class by name and its field; the
// class object itself is never resolved here.
class TNamedDependency : public TReadOnlyDependency {
public:
  TNamedDependency(DependencyType type, std::string refClass, std::string refField)
      : fType(type), fRefClass(std::move(refClass)), fRefField(std::move(refField)) {}
  std::string GetJSName() override { return fRefClass + "-" + fRefField; }
  DependencyType GetType() override { return fType; }
  RefPtr<IDataClass> GetRefDataClassObject() override { return nullptr; }
  std::string GetRefDataClass() override { return fRefClass; }
  std::string GetRefField() override { return fRefField; }

private:
  DependencyType fType;
  std::string fRefClass, fRefField;
};

class TDependencyList : public TInterfacedObject, public virtual IDataClassDependencies {
public:
  std::vector<RefPtr<IDataClassDependency>> items;
  int32_t Count() override { return static_cast<int32_t>(items.size()); }
  RefPtr<IDataClassDependency> Get(int32_t index) override { return items.at(static_cast<size_t>(index)); }
};

// A detail class with the dependencies given.
class TDetailClass : public TFakeDataClass {
public:
  using TFakeDataClass::TFakeDataClass;
  RefPtr<IDataClassDependencies> GetIDependOnClasses() override { return RefPtr<IDataClassDependencies>(list.get()); }
  RefPtr<TDependencyList> list{New<TDependencyList>()};
};

struct Dependency {
  DependencyType type;
  const char* refClass;
  const char* refField;
};

}  // namespace

TEST(SchemaMasterField, TheDependencyMustNameTheLookupClassAndItsKeyField) {
  struct Case {
    const char* name;
    std::vector<Dependency> dependencies;
    bool byOrderID;   // the lookup ORDER_ID (ORDERS by ID) is the master link
    bool byOrderNo;   // the lookup ORDER_NO (ORDERS by NO) is the master link
  };
  const Case cases[] = {
      {"master by ID", {{DependencyType::MasterDetailDependency, "ORDERS", "ID"}}, true, false},
      {"master by NO", {{DependencyType::MasterDetailDependency, "ORDERS", "NO"}}, false, true},
      {"a plain lookup dependency", {{DependencyType::LookupDependency, "ORDERS", "ID"}}, false, false},
      {"another class", {{DependencyType::MasterDetailDependency, "OFFERS", "ID"}}, false, false},
      {"names compared exactly", {{DependencyType::MasterDetailDependency, "orders", "id"}}, false, false},
      {"no dependency", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<TFakeDataClass> orders(New<TFakeDataClass>("ORDERS"));
    AddField(orders.get(), "NO", dtVarString, 10);
    orders->GetDefinition()->Fields()->Get(0)->SetSource("ORDERS");
    RefPtr<TDetailClass> lines(New<TDetailClass>("LINES"));
    TClassField* byID = AddLookup(lines.get(), "ORDER_ID", orders.get(), "ID");
    TClassField* byNo = AddLookup(lines.get(), "ORDER_NO", orders.get(), "NO");
    for (const Dependency& d : c.dependencies)
      lines->list->items.emplace_back(New<TNamedDependency>(d.type, d.refClass, d.refField));
    EXPECT_EQ(IsDetailsMasterField(lines.get(), byID), c.byOrderID);
    EXPECT_EQ(IsDetailsMasterField(lines.get(), byNo), c.byOrderNo);

    // The cascade sits on the master link's foreign key only.
    RefPtr<TSchema> schema(New<TSchema>(lines.get()));
    schema->Create(TSchemaKinds{sdkConstraints});
    const std::string cascade = " scrDeleteCascade";
    EXPECT_EQ(DumpTable(schema->CreateList()->Get(0)),
              "T |C PK_LINES LINES.ID PK|C FK_LINES_ORDER_ID LINES.ORDER_ID FK ORDERS.ID" +
                  (c.byOrderID ? cascade : "") + "|C FK_LINES_ORDER_NO LINES.ORDER_NO FK ORDERS.NO" +
                  (c.byOrderNo ? cascade : ""));
  }
}

TEST(SchemaMasterField, OnlyByReferenceLookupsAreMasterLinks) {
  RefPtr<TFakeDataClass> orders(New<TFakeDataClass>("ORDERS"));
  RefPtr<TDetailClass> lines(New<TDetailClass>("LINES"));
  TClassField* copied = AddLookup(lines.get(), "ORDER_ID", orders.get(), "ID", false);
  TClassField* plain = AddField(lines.get(), "ORDERS", dtFixString, 32);
  lines->list->items.emplace_back(New<TNamedDependency>(DependencyType::MasterDetailDependency, "ORDERS", "ID"));
  EXPECT_FALSE(IsDetailsMasterField(lines.get(), copied));
  EXPECT_FALSE(IsDetailsMasterField(lines.get(), plain));
  EXPECT_FALSE(IsDetailsMasterField(nullptr, copied));
}
