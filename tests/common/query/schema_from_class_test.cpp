/*
 * Checks how a schema derives table descriptions from a data class, and how its table lists behave
 * when filled by hand. Create takes the kinds of parts to describe, while Alter and Drop take
 * names of fields and indices, and each operation fills its own list. Whole tables are compared as
 * one line of text made by DumpTable, so a missing, extra or misplaced part shows up as a
 * difference. Wrong names raise the general exception, while a missing data class or an unresolved
 * lookup fails as an assertion.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "common/base/base_error.h"
#include "tests/common/query/schema_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// One choice of kinds and the DumpTable text expected for it.
struct KindsCase {
  const char* name;
  TSchemaKinds kinds;
  std::string table;
};

}  // namespace

TEST(SchemaFromClass, KindsFormMakesTheExpectedTable) {
  // The columns are those the class declares itself. NAME of the base class is absent, ID is there
  // because the extension declares its own, and the calculated TOTAL gets no column.
  const std::string columns =
      "|F ID dtFixString 32.0 must|F EMAIL dtVarString 60.0 must|F OWNER dtFixString 32.0|F BYNAME dtFixString "
      "32.0|F NOREF dtFixString 32.0|F AGE dtInteger 0.0";
  // ID is the primary key and also the link to the base table, where deleting the base row
  // cascades. The unique ID gets no further unique key, and NOREF gets no foreign key as it is not
  // by reference. Key names drop the leading SYS$ and turn the remaining $ into an underscore:
  // SYS$USER$EXT gives PK_USER_EXT.
  const std::string keys =
      "|C PK_USER_EXT SYS$USER$EXT.ID PK|C FK_USER_EXT SYS$USER$EXT.ID FK SYS$USER.ID scrDeleteCascade"
      "|C UK_USER_EXT_EMAIL SYS$USER$EXT.EMAIL UK|C FK_USER_EXT_OWNER SYS$USER$EXT.OWNER FK SYS$USER.ID"
      "|C FK_USER_EXT_BYNAME SYS$USER$EXT.BYNAME FK SYS$USER.NAME";
  const std::string indices = "|I IX_EMAIL (EMAIL) unique|I IX_PAIR (EMAIL,AGE)";
  const KindsCase cases[] = {
      {"all", AllSchemaKinds(), "T SYS$USER$EXT" + columns + keys + indices},
      {"table", TSchemaKinds{sdkTable}, "T SYS$USER$EXT" + columns},
      // Without the table kind the table stays unnamed while its keys name it.
      {"constraints", TSchemaKinds{sdkConstraints}, "T " + keys},
      {"indices", TSchemaKinds{sdkIndices}, "T " + indices},
  };
  for (const KindsCase& c : cases) {
    // Each case starts from fresh classes and a fresh schema, so no list carries a table over from
    // the case before.
    TUserClasses classes;
    RefPtr<TSchema> schema(New<TSchema>(classes.ext.get()));
    schema->Create(c.kinds);
    ASSERT_EQ(schema->CreateList()->Count(), 1) << c.name;
    EXPECT_EQ(DumpTable(schema->CreateList()->Get(0)), c.table) << c.name;
  }
}

TEST(SchemaFromClass, LookupKeysAndUniqueKeysFollowTheirFields) {
  // A root class: no base link; a lower-case unique "id" gets its key, the key column stays.
  RefPtr<TFakeDataClass> party(New<TFakeDataClass>("PARTY"));
  AddField(party.get(), "TOWN", dtVarString, 20);
  RefPtr<TFakeDataClass> cust(New<TFakeDataClass>("CUST", "", party.get()));
  AddField(cust.get(), "CODE", dtVarString, 10);
  // The source tells which table holds the column. The foreign key below follows it to PARTY,
  // although the lookup points to CUST.
  party->GetDefinition()->Fields()->Get(0)->SetSource("PARTY");
  RefPtr<TFakeDataClass> doc(New<TFakeDataClass>("DOC"));
  // The key column is written as ID, and the comparison with it respects letter case. A unique
  // field "id" therefore gets UK_DOC_id besides PK_DOC, where a field "ID" would not.
  AddField(doc.get(), "id", dtFixString, 32, true, true);
  AddLookup(doc.get(), "BYTOWN", cust.get(), "TOWN");
  // CUST receives the very field object of PARTY, source included, so the key TOWN is found in the
  // lookup class itself.
  cust->GetDefinition()->Fields()->Add(party->GetDefinition()->Fields()->Get(0));
  RefPtr<TSchema> schema(New<TSchema>(doc.get()));
  schema->Create(TSchemaKinds{sdkTable, sdkConstraints});
  EXPECT_EQ(DumpTable(schema->CreateList()->Get(0)),
            "T DOC|F ID dtFixString 32.0 must|F BYTOWN dtFixString 32.0|C PK_DOC DOC.ID PK|C UK_DOC_id DOC.id UK"
            "|C FK_DOC_BYTOWN DOC.BYTOWN FK PARTY.TOWN");
}

TEST(SchemaFromClass, NamesFormTakesTheNamedColumnsAndIndices) {
  TUserClasses classes;
  RefPtr<TSchema> schema(New<TSchema>(classes.ext.get()));
  // Names ignore letter case; a calculated field named here gets its column.
  schema->Alter({"email", "TOTAL", "OWNER"}, {"ix_pair"});
  // In this form key names keep the full table name: UK_SYS$USER$EXT_EMAIL, where the kinds form
  // gives UK_USER_EXT_EMAIL. ID was not named, so neither its primary key nor the link to the base
  // table appears.
  EXPECT_EQ(DumpTable(schema->AlterList()->Get(0)),
            "T SYS$USER$EXT|F EMAIL dtVarString 60.0 must|F TOTAL dtInteger 0.0|F OWNER dtFixString 32.0"
            "|C UK_SYS$USER$EXT_EMAIL SYS$USER$EXT.EMAIL UK|C FK_SYS$USER$EXT_OWNER SYS$USER$EXT.OWNER FK SYS$USER.ID"
            "|I IX_PAIR (EMAIL,AGE)");
  // The dropped column goes to DropList, and the altered table stays in AlterList.
  schema->Drop({"AGE"}, {});
  EXPECT_EQ(DumpTable(schema->DropList()->Get(0)), "T SYS$USER$EXT|F AGE dtInteger 0.0");
}

// Each refusal is the run-time library's general exception itself (no subclass), with its text.
TEST(SchemaFromClass, RefusalsRaiseTheGeneralException) {
  struct Case {
    const char* name;
    std::function<void(TSchema&)> call;
    std::string message;
  };
  // A field that belongs to the base class gets a longer text than an unknown one, since it names
  // the class where the change can be made.
  const Case cases[] = {
      {"base field", [](TSchema& s) { s.Alter({"AGE", "NAME"}, {}); },
       "Schema alter is not possible. The field NAME does not exist in data class SYS$USER$EXT. It belongs to base "
       "data class. To change it, please edit SYS$USER"},
      {"unknown field", [](TSchema& s) { s.Drop({"NOPE"}, {}); },
       "Schema alter is not possible. The field NOPE does not exist in data class SYS$USER$EXT"},
      {"unknown index", [](TSchema& s) { s.Alter({}, {"IX_NOPE"}); },
       "Schema alter is not possible. The index IX_NOPE does not exist in data class SYS$USER$EXT"},
      {"missing key field",
       [](TSchema& s) {
         // The setter accepts a name that does not exist. The refusal comes when Create looks the
         // key up in the lookup class.
         s.DataClass()->GetFields()->ByName("BYNAME")->GetLookUp()->SetKeyField("NICK");
         s.Create(AllSchemaKinds());
       },
       "Key field NICK for lookup BYNAME does not exist in lookup class SYS$USER"},
  };
  for (const Case& c : cases) {
    TUserClasses classes;
    RefPtr<TSchema> schema(New<TSchema>(classes.ext.get()));
    try {
      c.call(*schema);
      // Reached when the call returns normally. The failure is recorded without leaving the loop,
      // so the remaining cases still run.
      ADD_FAILURE() << c.name << ": nothing raised";
    } catch (const Exception& e) {
      // The handler catches subclasses too. typeid on the reference gives the type of the object
      // actually thrown, which sets them apart from Exception itself.
      EXPECT_EQ(typeid(e), typeid(Exception)) << c.name << ": " << e.ClassName();
      EXPECT_STREQ(e.ClassName(), "Exception") << c.name;
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
  }
}

// A schema without its data class and a lookup whose class was never resolved are broken
// invariants: they fail as assertions, with the text alone (no file or line appended).
TEST(SchemaFromClass, BrokenInvariantsFailAsAssertions) {
  struct Case {
    const char* name;
    bool withClass;
    std::function<void(TSchema&)> call;
    std::string message;
  };
  const std::string noClass = "Cannot initialize Schema form Data Class without data class!";
  // Create, Delete and Drop each need the class, and all three must fail with the same text.
  const Case cases[] = {
      {"create without class", false, [](TSchema& s) { s.Create(AllSchemaKinds()); }, noClass},
      {"delete without class", false, [](TSchema& s) { s.Delete(); }, noClass},
      {"drop without class", false, [](TSchema& s) { s.Drop({"AGE"}, {}); }, noClass},
      {"unresolved lookup", true,
       [](TSchema& s) {
         // Clears the object but leaves the class name, which is how the message can still say
         // SYS$USER.
         s.DataClass()->GetFields()->ByName("BYNAME")->GetLookUp()->SetDataClassObject(nullptr);
         s.Create(AllSchemaKinds());
       },
       "LookUp.DataClass object not initialized. Expecting class SYS$USER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TUserClasses classes;
    // A null class is accepted by the constructor, so the assertion has to come from the operation
    // called afterwards.
    RefPtr<TSchema> schema(New<TSchema>(c.withClass ? classes.ext.get() : nullptr));
    try {
      c.call(*schema);
      ADD_FAILURE() << "nothing raised";
    } catch (const EAssertionFailed& e) {
      // The whole message is compared, so an appended file or line would fail here.
      EXPECT_EQ(e.Message(), c.message);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not an assertion: " << e.what();
    }
  }
}

TEST(SchemaModel, ListsKeepOrReplaceTheirTables) {
  TUserClasses classes;
  RefPtr<TSchema> schema(New<TSchema>(classes.ext.get()));
  schema->Create(TSchemaKinds{sdkTable});
  // Creating the same table again leaves one entry in CreateList, whereas each Delete appends one,
  // which gives the counts 1 and 2 below.
  schema->Create(TSchemaKinds{sdkTable});
  schema->Delete();
  schema->Delete();
  EXPECT_EQ(schema->CreateList()->Count(), 1);
  EXPECT_EQ(schema->DeleteList()->Count(), 2);
  RefPtr<ISchemaTable> a = schema->AddTable("Orders");
  // Table names match without regard to letter case, and the second call answers the object made
  // by the first.
  EXPECT_EQ(a.get(), schema->AddTable("ORDERS").get());
  EXPECT_EQ(schema->TableList()->Count(), 1);
  TSchemaTable* t = schema->TableList()->Get(0);
  RefPtr<ISchemaField> f = t->AddField("A", dtInteger, 0, 0, false, Variant());
  // The second call finds column A and answers it unchanged. Its type, size and must flag are
  // dropped, so the column is still dtInteger.
  EXPECT_EQ(f.get(), t->AddField("a", dtVarString, 9, 0, true, Variant()).get());
  EXPECT_EQ(t->FieldList()->Get(0)->DataType(), dtInteger);
  t->AddIndex("IX", false, {"A"});
  t->AddIndex("IX", true, {"A"});
  EXPECT_EQ(t->IndexList()->Count(), 2);
  // These three operations exist on the schema but refuse with a text that points to the
  // transaction schema.
  EXPECT_EQ(ThrownMessage([&] { schema->Read(); }), "Schema.Read is not implemented use TransactionSchema.Read");
  EXPECT_EQ(ThrownMessage([&] { schema->Write(); }), "Schema.Write is not implemented use TransactionSchema.Write");
  EXPECT_EQ(ThrownMessage([&] { schema->DDL(); }), "Schema.DDL is not implemented use TransactionSchema.CreateDDL");
}

TEST(SchemaModel, ListsAddThroughTheirInterfaces) {
  // A schema without a data class can still be filled by hand, because adding tables does not
  // derive anything from a class.
  RefPtr<TSchema> schema(New<TSchema>(nullptr));
  RefPtr<ISchemaTables> tables(schema->CreateList());
  RefPtr<ISchemaTable> table = tables->Add("Orders");
  EXPECT_EQ(table.get(), tables->Add("ORDERS").get());
  EXPECT_EQ(schema->CreateList()->Count(), 1);
  TSchemaTable* t = schema->CreateList()->Get(0);
  EXPECT_TRUE(Supports<ISchemaFields>(t->FieldList()));
  EXPECT_TRUE(Supports<ISchemaIndices>(t->IndexList()));
  EXPECT_TRUE(Supports<ISchemaConstraints>(t->ConstraintList()));

  // A column is added once by name; the table's AddField answers the list's column.
  TSchemaField* id = t->FieldList()->Add("ID", dtFixString, 32, 0, true, Variant());
  // The list's Add follows the same rule as the table's AddField: a known name answers the
  // existing column, and the new settings are ignored.
  EXPECT_EQ(t->FieldList()->Add("id", dtInteger, 0, 0, false, Variant()), id);
  // The cast brings both sides to the same interface type, so that the comparison is about one
  // object.
  EXPECT_EQ(table->AddField("Id", dtInteger, 0, 0, false, Variant()).get(), static_cast<ISchemaField*>(id));
  EXPECT_EQ(id->DataType(), dtFixString);
  // Indices and constraints are appended whatever their names.
  t->IndexList()->Add("IX", false, {"ID"});
  // One index is added through the list and one through the table, and both must land in the same
  // list. The constraints below repeat this.
  table->AddIndex("IX", true, {"ID"});
  t->ConstraintList()->Add("PK", "ORDERS", "ID", true, false, false, "", "", scrUpdateNoAction, scrDeleteNoAction);
  table->AddConstraint("PK", "ORDERS", "ID", true, false, false, "", "", scrUpdateNoAction, scrDeleteNoAction);
  EXPECT_EQ(t->FieldList()->Count(), 1);
  EXPECT_EQ(t->IndexList()->Count(), 2);
  EXPECT_TRUE(t->IndexList()->Get(1)->IsUnique());
  EXPECT_EQ(t->ConstraintList()->Count(), 2);
  // Members at their default are left out of the text: the column has no scale, the first index
  // has no __isUnique, and the rules without action are missing. The table keeps the spelling
  // "Orders" of the first Add.
  EXPECT_EQ(schema->SaveToString(),
            R"({"__supported":true,"__create":[{"__table":"Orders","__fields":[{"__dataType":"dtFixString",)"
            R"("__name":"ID","__size":32,"__isMust":true}],"__indices":[{"__name":"IX","__fields":{"kind":"array",)"
            R"("type":"string","value":["ID"]}},{"__name":"IX","__fields":{"kind":"array","type":"string",)"
            R"("value":["ID"]},"__isUnique":true}],"__constraints":[{"__name":"PK","__tableName":"ORDERS",)"
            R"("__fieldName":"ID","__isPrimaryKey":true},{"__name":"PK","__tableName":"ORDERS","__fieldName":"ID",)"
            R"("__isPrimaryKey":true}]}]})");
}
