/*
 * Checks how a schema read from a database is compared with the one its data class expects, and
 * how the findings become change lists. Most tests build the expected table from the class, alter
 * it in one respect and call Verify, so each finding can be traced to that alteration. Difference
 * then turns findings into tables on the create, alter and drop lists of a schema. It takes
 * findings from Verify, read from text or added by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/query/schema_verify.h"
#include "tests/common/query/schema_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// A schema of the class whose read tables are the expected table changed by `change`.
RefPtr<TSchema> ReadSchema(IDataClass* c, const std::function<void(TSchemaTable&)>& change) {
  // The table starts out exactly as expected, so with an empty `change` Verify has nothing to
  // report. The change must come last, since it edits what SchemaFromDataClass has filled in.
  RefPtr<TSchema> schema(New<TSchema>(c));
  TSchemaTable* table = schema->TableList()->Add();
  schema->SchemaFromDataClass(table, AllSchemaKinds());
  change(*table);
  return schema;
}

// Gives kind and name of each finding in list order, such as "mdvMissingField:AGE", with a blank
// between two. Tests that compare this text therefore also check the order of the findings.
std::string Findings(ISchemaVerifies* v) {
  std::string out;
  for (int32_t i = 0; i < v->Count(); ++i)
    out += (i ? " " : "") + EnumName(v->ByIndex(i)->Kind()) + ":" + v->ByIndex(i)->Name();
  return out;
}

// Rebuilds the columns of the table: `name` is left out (type dtSpec) or replaced by a
// column of this type, size and nullability.
void Replace(TSchemaTable& t, const std::string& name, TFieldDataType type, int32_t size, int32_t must = -1) {
  // The second table keeps the columns while the list of the first is cleared. They go back in
  // their old order with the replacement in the place of the old column, so a test changes one
  // column and not the order of the others. `must` is -1 to keep the nullability, 0 for nullable
  // and 1 for not nullable.
  RefPtr<TSchemaTable> rebuilt(New<TSchemaTable>(t.TableName()));
  for (int32_t i = 0; i < t.FieldList()->Count(); ++i) {
    TSchemaField* f = t.FieldList()->Get(i);
    // Names are compared exactly here, so `name` must be spelled as in the table; otherwise
    // nothing is replaced.
    if (f->Name() != name)
      rebuilt->AppendField(f);
    else if (type != dtSpec)
      rebuilt->AddField(name, type, size, 0, must < 0 ? f->IsMust() : must == 1, Variant());
  }
  t.FieldList()->Clear();
  for (int32_t i = 0; i < rebuilt->FieldList()->Count(); ++i) t.AppendField(rebuilt->FieldList()->Get(i));
}
void Retype(TSchemaTable& t, const std::string& name, TFieldDataType type, int32_t size) {
  // Without the last argument the column keeps its nullability, so only type and size can give a
  // finding.
  Replace(t, name, type, size);
}

// An empty `findings` means that the change must go unnoticed.
struct VerifyCase {
  const char* name;
  std::function<void(TSchemaTable&)> change;
  std::string findings;
};

}  // namespace

// A type finding depends on whether the actual column can stand in for the expected one. For the
// integer AGE, numeric 10 is compatible and numeric 9 is a mismatch; the largest 32-bit integer,
// 2147483647, has ten digits. For texts the length counts, 61 against 60, but a sibling type of
// the same length passes.
TEST(SchemaVerify, FindingsOfATable) {
  const VerifyCase cases[] = {
      {"as expected", [](TSchemaTable&) {}, ""},
      {"missing column", [](TSchemaTable& t) { Replace(t, "AGE", dtSpec, 0); }, "mdvMissingField:AGE"},
      {"redundant column", [](TSchemaTable& t) { t.AddField("EXTRA", dtInteger, 0, 0, false, Variant()); },
       "mdvRedundantField:EXTRA"},
      {"integer as numeric 10", [](TSchemaTable& t) { Retype(t, "AGE", dtNumeric, 10); },
       "mdvCompatibleFieldType:AGE"},
      {"integer as numeric 9", [](TSchemaTable& t) { Retype(t, "AGE", dtNumeric, 9); }, "mdvMismatchedFieldType:AGE"},
      {"boolean as one character", [](TSchemaTable& t) { Retype(t, "AGE", dtFixString, 1); },
       "mdvMismatchedFieldType:AGE"},
      {"text of another length", [](TSchemaTable& t) { Retype(t, "EMAIL", dtPassword, 61); },
       "mdvMismatchedFieldType:EMAIL"},
      {"text of a sibling type", [](TSchemaTable& t) { Retype(t, "EMAIL", dtHyperLink, 60); }, ""},
      {"nullable and of another type", [](TSchemaTable& t) { Replace(t, "EMAIL", dtMemo, 0, 0); },
       "mdvMismatchedFieldMust:EMAIL mdvMismatchedFieldType:EMAIL"},
      {"same index under another name",
       [](TSchemaTable& t) {
         // Indices are matched by their columns and uniqueness, not by name, and the case of the
         // column names does not matter: OTHER on "email" stands for the expected IX_EMAIL.
         t.IndexList()->Clear();
         t.AddIndex("OTHER", true, {"email"});
         t.AddIndex("IX_PAIR", false, {"EMAIL", "AGE"});
       },
       ""},
      {"index of another uniqueness",
       [](TSchemaTable& t) {
         // IX_EMAIL has lost its uniqueness, which gives one mismatch and not a missing index plus
         // a redundant one. IX_AGE matches no expected index.
         t.IndexList()->Clear();
         t.AddIndex("IX_EMAIL", false, {"EMAIL"});
         t.AddIndex("IX_PAIR", false, {"EMAIL", "AGE"});
         t.AddIndex("IX_AGE", false, {"AGE"});
       },
       "mdvMismatchedIndex:IX_EMAIL mdvRedundantIndex:IX_AGE"},
      {"foreign key with no action", [](TSchemaTable& t) {
         // Keys that do nothing on delete are accepted for all the foreign keys listed here.
         t.ConstraintList()->Clear();
         t.AddConstraint("PK_USER_EXT", "SYS$USER$EXT", "ID", true, false, false, "", "", scrUpdateNoAction, scrDeleteNoAction);
         t.AddConstraint("FK_USER_EXT", "SYS$USER$EXT", "ID", false, true, false, "SYS$USER", "ID", scrUpdateNoAction, scrDeleteNoAction);
         t.AddConstraint("UK_USER_EXT_EMAIL", "SYS$USER$EXT", "EMAIL", false, false, true, "", "", scrUpdateNoAction, scrDeleteNoAction);
         t.AddConstraint("FK_X", "SYS$USER$EXT", "OWNER", false, true, false, "SYS$USER", "ID", scrUpdateNoAction, scrDeleteNoAction);
         t.AddConstraint("FK_Y", "SYS$USER$EXT", "BYNAME", false, true, false, "SYS$USER", "NAME", scrUpdateNoAction, scrDeleteNoAction);
       }, ""},
      {"foreign key with set null", [](TSchemaTable& t) {
         // The key on OWNER from the case before is gone and one on CLS is new, yet neither gives
         // a finding. Unique constraints are stricter: the missing one on EMAIL and the extra one
         // on AGE are both reported.
         t.ConstraintList()->Clear();
         t.AddConstraint("PK_USER_EXT", "SYS$USER$EXT", "ID", true, false, false, "", "", scrUpdateNoAction, scrDeleteNoAction);
         // The delete rule is the only thing that differs from this key in the case before, so set
         // null alone causes the mismatch.
         t.AddConstraint("FK_USER_EXT", "SYS$USER$EXT", "ID", false, true, false, "SYS$USER", "ID", scrUpdateNoAction, scrDeleteSetNull);
         t.AddConstraint("FK_Y", "SYS$USER$EXT", "BYNAME", false, true, false, "SYS$USER", "NAME", scrUpdateNoAction, scrDeleteNoAction);
         t.AddConstraint("FK_CLASS", "SYS$USER$EXT", "CLS", false, true, false, "SYS$CLASS", "ID", scrUpdateNoAction, scrDeleteNoAction);
         t.AddConstraint("UK_AGE", "SYS$USER$EXT", "AGE", false, false, true, "", "", scrUpdateNoAction, scrDeleteNoAction);
       }, "mdvMismatchedConstraint:FK_USER_EXT mdvMissingConstraint:UK_USER_EXT_EMAIL mdvRedundantConstraint:UK_AGE"},
  };
  for (const VerifyCase& c : cases) {
    // Each case gets its own classes and schema, so no change carries over to the next.
    TUserClasses classes;
    RefPtr<TSchema> schema = ReadSchema(classes.ext.get(), c.change);
    RefPtr<ISchemaVerifies> v = schema->Verify();
    // Verify can return null, as it does for an unsupported schema, so this stops the test before
    // the findings are used.
    ASSERT_TRUE(v) << c.name;
    EXPECT_EQ(Findings(v.get()), c.findings) << c.name;
  }
}

TEST(SchemaVerify, DescriptionsOfFindings) {
  TUserClasses classes;
  RefPtr<TSchema> schema = ReadSchema(classes.ext.get(), [](TSchemaTable& t) {
    // AGE is changed before EMAIL, but the findings come in the order of the columns, EMAIL first.
    Replace(t, "AGE", dtNumeric, 10);
    // One column gives two findings here, one for being nullable and one for the length 50 instead
    // of 60.
    Replace(t, "EMAIL", dtVarString, 50, 0);
    t.AddIndex("IX_AGE", false, {"AGE"});
  });
  RefPtr<ISchemaVerifies> v = schema->Verify();
  // The length is part of the text for character types only: numeric 10 appears without its size.
  EXPECT_EQ(v->Description(),
            "Table SYS$USER$EXT expected field EMAIL is not nullable (must have a value), \r\nbut the actual field is "
            "nullable (can be without a value)!\r\n"
            "Table SYS$USER$EXT expected field EMAIL type is " + TDataClassField::DataTypeToStr(dtVarString) +
                " (60), \r\nbut the actual type is " + TDataClassField::DataTypeToStr(dtVarString) + " (50)\r\n"
            "Table SYS$USER$EXT expected field AGE type is " + TDataClassField::DataTypeToStr(dtInteger) +
                ", \r\nbut the actual type is " + TDataClassField::DataTypeToStr(dtNumeric) +
                " (actual type is compatible, but might cause problems)\r\n"
            "Table SYS$USER$EXT has redundant index IX_AGE on field(s) AGE\r\n");
  // Only the type of EMAIL keeps the class from working there.
  EXPECT_FALSE(v->IsOperational());
  EXPECT_FALSE(v->IsValid());
}

TEST(SchemaVerify, FindingsOfTheClass) {
  TUserClasses classes;
  // When the table itself is missing, that is the single finding; its columns, indices and
  // constraints are not listed one by one.
  RefPtr<TSchema> missing(New<TSchema>(classes.ext.get()));
  missing->AddTable("OTHER");
  EXPECT_EQ(Findings(missing->Verify().get()), "mdvMissingTable:SYS$USER$EXT");

  classes.ext->Document = true;
  classes.ext->Monitored = true;
  RefPtr<TSchema> schema = ReadSchema(classes.ext.get(), [](TSchemaTable&) {});
  // The $F table is present, so of the additional tables only the version table and the access
  // table are reported.
  schema->AddTable("SYS$USER$EXT$F");
  EXPECT_EQ(Findings(schema->Verify().get()), "mdvMissingVersionTable:SYS$USER$EXT$V mdvMissingAccessTable:SYS$USER$A");

  RefPtr<TFakeDataClass> grantee(New<TFakeDataClass>("SYS$GRANTEE"));
  // An extra column normally counts as redundant, like EXTRA in the first test, but "pwd" in
  // SYS$GRANTEE gives no finding.
  RefPtr<TSchema> pwd = ReadSchema(grantee.get(), [](TSchemaTable& t) { t.AddField("pwd", dtVarString, 9, 0, false, Variant()); });
  // No findings still means an object, one that is valid, operational and without a description.
  RefPtr<ISchemaVerifies> none = pwd->Verify();
  EXPECT_TRUE(none->IsValid());
  EXPECT_TRUE(none->IsOperational());
  EXPECT_EQ(none->Description(), "");

  RefPtr<TSchema> unsupported = ReadSchema(grantee.get(), [](TSchemaTable&) {});
  unsupported->SetSupported(false);
  // An unsupported schema gives null and not an empty list, so callers must tell "not checked"
  // from "nothing found".
  EXPECT_FALSE(unsupported->Verify());
}

namespace {

// Shows the create, alter and drop lists in one line, each table in brackets. An empty list leaves
// just its word, so "create alter drop" means no changes at all.
std::string Lists(TSchema& s) {
  auto dump = [](TSchemaTables* list) {
    std::string out;
    for (int32_t i = 0; i < list->Count(); ++i) out += "[" + DumpTable(list->Get(i)) + "]";
    return out;
  };
  return "create" + dump(s.CreateList()) + " alter" + dump(s.AlterList()) + " drop" + dump(s.DropList());
}

// `kinds` limits which findings lead to changes, and `ignoreCompatible` drops those about
// compatible types.
struct DifferenceCase {
  const char* name;
  std::function<void(TSchemaTable&)> change;
  TSchemaKinds kinds;
  bool ignoreCompatible;
  std::string lists;
};

}  // namespace

TEST(SchemaDifference, ChangeListsOfFindings) {
  const TSchemaKinds all = AllSchemaKinds();
  const DifferenceCase cases[] = {
      {"nothing found", [](TSchemaTable&) {}, all, false, "create alter drop"},
      // A column of another type is altered in place, never dropped and added again.
      {"mismatched type", [](TSchemaTable& t) { Retype(t, "AGE", dtVarString, 5); }, all, false,
       "create alter[T SYS$USER$EXT|F AGE dtInteger 0.0] drop"},
      {"compatible type", [](TSchemaTable& t) { Retype(t, "AGE", dtNumeric, 12); }, all, false,
       "create alter[T SYS$USER$EXT|F AGE dtInteger 0.0] drop"},
      {"compatible type ignored", [](TSchemaTable& t) { Retype(t, "AGE", dtNumeric, 12); }, all, true,
       "create alter drop"},
      {"missing and redundant columns",
       [](TSchemaTable& t) {
         // The missing column goes to the alter list as the class defines it, the redundant one to
         // the drop list as it was read.
         Replace(t, "AGE", dtSpec, 0);
         t.AddField("OLD", dtInteger, 0, 0, false, Variant());
       },
       all, false, "create alter[T SYS$USER$EXT|F AGE dtInteger 0.0] drop[T SYS$USER$EXT|F OLD dtInteger 0.0]"},
      {"columns not asked for", [](TSchemaTable& t) { Replace(t, "AGE", dtSpec, 0); }, TSchemaKinds{sdkIndices}, false,
       "create alter drop"},
      {"index of another uniqueness",
       [](TSchemaTable& t) {
         // Unlike a column, an index is not altered in place: the one finding puts IX_EMAIL on the
         // drop list and on the alter list.
         t.IndexList()->Clear();
         t.AddIndex("IX_EMAIL", false, {"EMAIL"});
         t.AddIndex("IX_PAIR", false, {"EMAIL", "AGE"});
       },
       all, false, "create alter[T SYS$USER$EXT|I IX_EMAIL (EMAIL) unique] drop[T SYS$USER$EXT|I IX_EMAIL (EMAIL) unique]"},
  };
  for (const DifferenceCase& c : cases) {
    TUserClasses classes;
    // Difference fills the lists of the schema it is called on, so every case needs a new one.
    RefPtr<TSchema> schema = ReadSchema(classes.ext.get(), c.change);
    RefPtr<ISchemaVerifies> v = schema->Verify();
    // The result is the schema itself, not a copy; the cast lets both sides be compared as
    // pointers to the same interface.
    EXPECT_EQ(schema->Difference(v.get(), c.kinds, c.ignoreCompatible).get(), static_cast<ISchema*>(schema.get()));
    EXPECT_EQ(Lists(*schema), c.lists) << c.name;
  }
}

// Findings from text carry names but no objects, so Difference must look each name up in the table
// expected by the class. Case does not matter: "age" finds AGE.
TEST(SchemaDifference, FindingsReadFromTextAreMatchedByName) {
  TUserClasses classes;
  // This schema has no read table; the details of the changes come from the data class alone.
  RefPtr<TSchema> schema(New<TSchema>(classes.ext.get()));
  RefPtr<TSchemaVerifies> v(New<TSchemaVerifies>(nullptr, nullptr, classes.ext.get()));
  v->LoadFromString(R"([{"__name":"age","__kind":"mdvMissingField"},)"
                    R"({"__name":"GONE","__kind":"mdvRedundantField"},)"
                    R"({"__name":"IX_PAIR","__kind":"mdvMissingIndex"},)"
                    R"({"__name":"UK_USER_EXT_EMAIL","__kind":"mdvMissingConstraint"}])");
  ASSERT_EQ(v->Count(), 4);
  v->Difference(schema.get(), AllSchemaKinds(), false);
  // GONE names nothing of the expected table: it is left out.
  EXPECT_EQ(Lists(*schema),
            "create alter[T SYS$USER$EXT|F AGE dtInteger 0.0|C UK_USER_EXT_EMAIL SYS$USER$EXT.EMAIL UK"
            "|I IX_PAIR (EMAIL,AGE)] drop");

  RefPtr<TSchema> created(New<TSchema>(classes.ext.get()));
  RefPtr<TSchemaVerifies> table(New<TSchemaVerifies>(nullptr, nullptr, classes.ext.get()));
  // A missing table is created with its columns. As only sdkTable is asked for, its constraints
  // and indices stay out.
  table->Add("SYS$USER$EXT", mdvMissingTable, "", nullptr);
  created->Difference(table.get(), TSchemaKinds{sdkTable}, false);
  EXPECT_EQ(Lists(*created),
            "create[T SYS$USER$EXT|F ID dtFixString 32.0 must|F EMAIL dtVarString 60.0 must|F OWNER dtFixString 32.0"
            "|F BYNAME dtFixString 32.0|F NOREF dtFixString 32.0|F AGE dtInteger 0.0] alter drop");
}
