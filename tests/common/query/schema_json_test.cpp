/*
 * Pins down the JSON text of schemas and of findings lists, and what loading that text does to an
 * object that already holds data. Expected texts are compared character for character, so the
 * order of the keys counts as much as their values. The schemas have no data class behind them:
 * everything in the text comes from what a test adds.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/query/schema_verify.h"
#include "tests/common/query/schema_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;

// Empty values leave no key: the column ID has scale 0 and no default, so neither is written, and
// a false flag disappears altogether, which makes an unsupported schema just {}.
TEST(SchemaJson, WrittenWithUnderscoredKeysAndNoEmptyValues) {
  struct Case {
    const char* name;
    std::function<void(TSchema&)> fill;
    std::string text;
  };
  const Case cases[] = {
      {"nothing but the flag", [](TSchema&) {}, R"({"__supported":true})"},
      {"not supported", [](TSchema& s) { s.SetSupported(false); }, R"({})"},
      {"a column",
       [](TSchema& s) { s.AddTable("T")->AddField("ID", dtFixString, 32, 0, true, Variant()); },
       R"({"__supported":true,"__tables":[{"__table":"T","__fields":[{"__dataType":"dtFixString","__name":"ID","__size":32,"__isMust":true}]}]})"},
      {"a column with default and scale",
       [](TSchema& s) { s.AddAlterTable("T")->AddField("P", dtNumeric, 10, 2, false, Variant(int32_t(5))); },
       R"({"__supported":true,"__alter":[{"__table":"T","__fields":[{"__dataType":"dtNumeric","__name":"P","__scale":2,"__size":10,"__default":5}]}]})"},
      {"an index",
       [](TSchema& s) { s.AddCreateTable("T")->AddIndex("IX", true, {"A", "B"}); },
       R"({"__supported":true,"__create":[{"__table":"T","__indices":[{"__name":"IX","__fields":{"kind":"array","type":"string","value":["A","B"]},"__isUnique":true}]}]})"},
      {"a constraint",
       [](TSchema& s) {
         // The three flags are primary key, foreign key and unique, in that order. Only the true
         // one is written, and the update rule scrUpdateNoAction is left out while the cascade is
         // spelled by name.
         s.AddDropTable("T")->AddConstraint("FK_T", "T", "ID", false, true, false, "B", "ID", scrUpdateNoAction,
                                            scrDeleteCascade);
       },
       R"({"__supported":true,"__drop":[{"__table":"T","__constraints":[{"__name":"FK_T","__tableName":"T","__fieldName":"ID","__refTableName":"B","__refFieldName":"ID","__deleteRule":"scrDeleteCascade","__isForeignKey":true}]}]})"},
  };
  for (const Case& c : cases) {
    RefPtr<TSchema> schema(New<TSchema>(nullptr));
    c.fill(*schema);
    const std::string text = schema->SaveToString();
    EXPECT_EQ(text, c.text) << c.name;
    // Loading into a second, empty schema shows that the text alone carries everything needed to
    // write it again.
    RefPtr<TSchema> back(New<TSchema>(nullptr));
    back->LoadFromString(text);
    EXPECT_EQ(back->SaveToString(), c.text) << c.name;
  }
}

TEST(SchemaJson, ReadingReplacesNamedListsAndResetsTheRest) {
  RefPtr<TSchema> schema(New<TSchema>(nullptr));
  schema->AddTable("OLD");
  schema->LoadFromString(R"({"__tables":[{"__table":"NEW","__fields":[{"__name":"A","__dataType":"dtInteger"}]}]})");
  // A new schema is supported, as the first case above shows, so the text without the flag has
  // turned it off.
  EXPECT_FALSE(schema->IsSupported());
  ASSERT_EQ(schema->TableList()->Count(), 1);
  // The text gives no size, scale or nullability; they read as 0, 0 and nullable.
  EXPECT_EQ(DumpTable(schema->TableList()->Get(0)), "T NEW|F A dtInteger 0.0");
}

// Each of the five lists starts with one table, T, C, A, D and X, so the result shows which lists
// a text touched. Naming a list is enough to clear it, even with an empty array.
TEST(SchemaJson, ListsTheTextDoesNotNameKeepTheirTables) {
  struct Case {
    const char* name;
    std::string text;
    std::string lists;  // the table names of the five lists, "/" between them
  };
  const Case cases[] = {
      {"only the tables", R"({"__supported":true,"__tables":[{"__table":"NEW"}]})", "NEW/C/A/D/X"},
      {"only a change list", R"({"__alter":[{"__table":"B"}]})", "T/C/B/D/X"},
      {"an empty list is named", R"({"__create":[],"__delete":[]})", "T//A/D/"},
      {"nothing named", R"({})", "T/C/A/D/X"},
  };
  for (const Case& c : cases) {
    RefPtr<TSchema> schema(New<TSchema>(nullptr));
    schema->AddTable("T")->AddField("ID", dtFixString, 32, 0, true, Variant());
    schema->AddCreateTable("C");
    schema->AddAlterTable("A");
    schema->AddDropTable("D");
    schema->AddDeleteTable("X");
    schema->LoadFromString(c.text);
    std::string lists;
    for (TSchemaTables* list : {schema->TableList(), schema->CreateList(), schema->AlterList(), schema->DropList(),
                                schema->DeleteList()}) {
      // The separator goes before each list but the first, so an emptied list still keeps its
      // place, as in "T//A/D/".
      if (list != schema->TableList()) lists += "/";
      for (int32_t i = 0; i < list->Count(); ++i) lists += list->Get(i)->TableName();
    }
    EXPECT_EQ(lists, c.lists) << c.name;
    // A kept table keeps its columns too.
    if (c.lists.starts_with("T/")) EXPECT_EQ(DumpTable(schema->TableList()->Get(0)), "T T|F ID dtFixString 32.0 must");
  }
}

TEST(SchemaJson, FindingsTravelAsABareArray) {
  RefPtr<TSchemaVerifies> v(New<TSchemaVerifies>(nullptr, nullptr, nullptr));
  // Without findings the text is an empty object, not an empty array.
  EXPECT_EQ(v->SaveToString(), "{}");
  v->Add("A", mdvMissingField, "Table T expected field A", nullptr);
  // The kind mdvNone and the empty description are left out, so only the name remains.
  v->Add("IX", mdvNone, "", nullptr);
  const std::string text = v->SaveToString();
  EXPECT_EQ(text, R"([{"__name":"A","__kind":"mdvMissingField","__description":"Table T expected field A"},{"__name":"IX"}])");
  RefPtr<TSchemaVerifies> back(New<TSchemaVerifies>(nullptr, nullptr, nullptr));
  back->LoadFromString(text);
  EXPECT_EQ(back->SaveToString(), text);
  EXPECT_EQ(back->ByIndex(0)->Kind(), mdvMissingField);
  // The text has no key for the field object, so a finding read back has none.
  EXPECT_FALSE(back->ByIndex(0)->Field());
}
