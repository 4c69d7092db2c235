/*
 * Checks the class definition model: its indices, renaming, dependences and text forms. A shared
 * helper fills a definition with many kinds of content, and the round-trip tests compare the
 * written text of the original and of the copy, so a part lost in reading shows up as a
 * difference. Renaming gets its own table because it also rewrites index names. The last tests
 * cover the objects that carry a definition, one written as XML and one as a JSON list.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/base/base_error.h"
#include "common/model/class_definition.h"
#include "common/model/class_indices.h"
#include "common/model/lookup_definition.h"
#include "platform/stream.h"
#include "support/class_model_helpers.h"

using namespace velmoran;
using Kind = TDataClassField::Kind;

namespace {

TClassIndex* AddIndex(TClassIndices& indices, const std::string& name, const std::string& fieldsText,
                      bool unique = false) {
  TClassIndex* index = indices.Add();
  index->SetName(name);
  index->SetFieldsText(fieldsText);
  index->SetUnique(unique);
  return index;
}

// Fills the definition used by the round-trip tests. The editor app is left unset on purpose of
// the check that empty values are not written, so setting it here would break that test.
void FillDefinition(TClassDefinition& d) {
  d.SetName("ORDERS");
  d.SetCategory("Sales");
  d.SetJavaScriptName("orders");
  d.Fields()->Add("NO", "no", "No", Kind::Data, dtVarString, Variant(), 20, 0, true, true, -1,
                  {TDataClassField::inSearch}, "", true, "", false);
  TClassField* customer = d.Fields()->Add("CUSTOMER", "customer", "Customer", Kind::Data, dtFixString, Variant(), 32,
                                          0, false, false, -1, {}, "", false, "", false);
  // The field is added as a data field and switched to LookUp before its lookup settings are
  // filled in.
  customer->SetKind(Kind::LookUp);
  customer->GetLookUp()->SetDataClass("CUSTOMERS");
  customer->GetLookUp()->SetKeyField("ID");
  AddIndex(*d.Indices(), "IX_ORDERS_NO", "NO", true);
  d.SQL()->SetSelect("select * from ORDERS");
  d.SQL()->GetInsert()->Add("insert into ORDERS values (:NO)");
  d.SetAccessMonitoringPeriod(30);
  d.RightsAdditional()->Add("Approve", "ap");
  d.SetSearchApp("sales.search");
  d.SetLogClass("ORDERS_LOG");
}

}  // namespace

// Checks the comma text of index fields in both directions, then lookup, assignment and deletion
// of indices.
TEST(ClassIndices, CommaTextAndLookups) {
  TClassIndices indices;
  indices.SetTableName("ORDERS");
  TClassIndex* index = AddIndex(indices, "IX_A", "");
  // The index takes its table name from the collection, which got it before the index was added.
  EXPECT_EQ(index->GetTableName(), "ORDERS");
  const struct {
    const char* text;
    std::vector<std::string> names;
    const char* written;
  } cases[] = {
      {"A,B", {"A", "B"}, "A,B"},
      {"A B", {"A", "B"}, "A,B"},
      {"A,\"B C\"", {"A", "B C"}, "A,\"B C\""},
      {"\"x\"\"y\",\"a,b\"", {"x\"y", "a,b"}, "\"x\"\"y\",\"a,b\""},
      {"  A ,  B  ", {"A", "B"}, "A,B"},
      {"", {}, ""},
  };
  // Reading accepts more forms than writing gives back. "A B" splits at the space and is written
  // as "A,B", while a name with a space, comma or quote is written in quotes. In the fourth row
  // the doubled quote stands for one, so the first name is x"y.
  for (const auto& c : cases) {
    index->SetFieldsText(c.text);
    EXPECT_EQ(index->GetFields()->Lines(), c.names) << c.text;
    EXPECT_EQ(index->GetFieldsText(), c.written) << c.text;
  }
  EXPECT_EQ(indices.GetByName("ix_a"), index);
  TClassIndices other;
  other.SetTableName("OTHER");
  TClassIndex* target = other.Add();
  target->Assign(index);
  EXPECT_EQ(target->GetTableName(), "OTHER") << "Assign keeps the target's table name";
  // Deleting an unknown name does nothing; the next line shows that letter case is ignored.
  indices.Delete("IX_MISSING");
  indices.Delete("Ix_A");
  EXPECT_EQ(indices.Count(), 0);
}

TEST(ClassIndices, VerifyMessages) {
  TClassIndices indices;
  TClassIndex* index = AddIndex(indices, "", "A");
  // The index has a field but no name, so only the missing name can raise the error. The next step
  // turns this round.
  EXPECT_EQ(test::ThrownMessage([&] { indices.Verify(); }), "Index must have name!");
  index->SetName("IX");
  index->SetFieldsText("");
  EXPECT_EQ(test::ThrownMessage([&] { index->Verify(); }), "Index must be created on at least one field!");
  index->SetFieldsText("A");
  EXPECT_NO_THROW(indices.Verify());
}

TEST(ClassDefinition, RenameRenamesTheClassIndices) {
  const struct {
    const char* from;
    const char* to;
    const char* index;
    const char* expected;
  } cases[] = {
      {"SYS$ORDERS", "ORDERS2", "IX_ORDERS_DATE", "IX_ORDERS2_DATE"},
      {"SYS$ORDERS", "ORDERS2", "ix_orders_date", "IX_ORDERS2_date"},
      {"SYS$ORDERS", "ORDERS2", "PK_X", "PK_X"},
      // The new name keeps its "SYS$".
      {"ORDERS2", "SYS$ORDERS", "IX_ORDERS2_DATE", "IX_SYS$ORDERS_DATE"},
      {"ORDERS", "orders", "IX_ORDERS_DATE", "IX_orders_DATE"},
  };
  // In the first row the old name loses its "SYS$", so "IX_ORDERS_" is looked for and becomes
  // "IX_ORDERS2_". The second row matches in lower case too: the matched start is written anew and
  // the rest, "date", keeps its case. "PK_X" does not match and stays.
  for (const auto& c : cases) {
    TClassDefinition d;
    d.SetName(c.from);
    // The index is added between the two SetName calls, so only the second one can rename it.
    AddIndex(*d.Indices(), c.index, "DAT");
    d.SetName(c.to);
    EXPECT_EQ(d.Indices()->Get(0)->GetName(), c.expected) << c.from << " -> " << c.to;
    // The field collection follows the class name, with its "SYS$" if there is one.
    EXPECT_EQ(d.Fields()->GetDataClass(), c.to);
  }
  // A second rename looks for the old name without its "SYS$": the index that the first
  // rename gave it no longer matches and stays as it is.
  TClassDefinition d;
  d.SetName("ORDERS2");
  AddIndex(*d.Indices(), "IX_ORDERS2_DATE", "DAT");
  d.SetName("SYS$ORDERS");
  d.SetName("ORDERS3");
  EXPECT_EQ(d.Indices()->Get(0)->GetName(), "IX_SYS$ORDERS_DATE");
}

TEST(ClassDefinition, XmlRoundTripLeavesEmptiesOut) {
  TClassDefinition d;
  FillDefinition(d);
  const std::string xml = d.ToString();
  EXPECT_EQ(xml.find("editorApp"), std::string::npos) << xml;
  EXPECT_NE(xml.find("searchApp"), std::string::npos) << xml;

  TClassDefinition back;
  back.FromString(xml);
  // Equal text covers every part that is written. The checks after it read single values back, so
  // a part missing from both texts would still be noticed there.
  EXPECT_EQ(back.ToString(), xml);
  EXPECT_EQ(back.GetName(), "ORDERS");
  EXPECT_EQ(back.GetEditorApp(), "");
  EXPECT_EQ(back.GetAccessMonitoringPeriod(), 30);
  ASSERT_EQ(back.Fields()->Count(), 2);
  EXPECT_EQ(back.Fields()->Get(1)->GetLookUp()->GetKeyField(), "ID");
  EXPECT_EQ(back.Indices()->Get(0)->GetName(), "IX_ORDERS_NO");
  EXPECT_TRUE(back.Indices()->Get(0)->GetUnique());
  EXPECT_EQ(back.SQL()->GetInsert()->Count(), 1);
  ASSERT_EQ(back.RightsAdditional()->Count(), 1);
  EXPECT_EQ(back.RightsAdditional()->Get(0)->Right(), "ap");

  TMemoryStream stream;
  d.SaveToStream(stream);
  // Saving leaves the position at the end of the written data, so the stream must be rewound
  // before loading.
  stream.SetPosition(0);
  TClassDefinition fromStream;
  fromStream.LoadFromStream(stream);
  EXPECT_EQ(fromStream.ToString(), xml);

  TClassDefinition copy;
  copy.Assign(&d);
  EXPECT_EQ(copy.ToString(), xml);
  copy.Clear();
  EXPECT_EQ(copy.GetName(), "");
  EXPECT_EQ(copy.Fields()->Count(), 2) << "Clear keeps the fields";
}

// Reading replaces the name "B" and the indices with what the text holds. The index arrives as
// "IX_A_X" and the field collection takes the class name "A".
TEST(ClassDefinition, ReadDoesNotRenameIndices) {
  TClassDefinition d;
  d.SetName("A");
  AddIndex(*d.Indices(), "IX_A_X", "X");
  TClassDefinition other;
  other.SetName("B");
  AddIndex(*other.Indices(), "IX_B_X", "X");
  other.FromString(d.ToString());
  EXPECT_EQ(other.Indices()->Get(0)->GetName(), "IX_A_X");
  EXPECT_EQ(other.Fields()->GetDataClass(), "A");
}

TEST(ClassDefinition, Dependences) {
  TClassDefinition d;
  d.SetName("ORDERS");
  // A plain data field gives no dependency, so the three expected below come from the lookup
  // fields alone.
  test::AddDataField(*d.Fields(), "NO", dtInteger);
  for (const char* type : {"list", "master", "search"}) {
    TClassField* f = d.Fields()->Add(std::string("L_") + type, "", "", Kind::LookUp, dtFixString, Variant(), 32, 0,
                                     false, false, -1, {}, "", false, "", false);
    f->GetLookUp()->SetDataClass(std::string("C_") + type);
    f->GetLookUp()->SetKeyField("ID");
    f->GetLookUp()->SetType(type);
  }
  const auto deps = d.Dependences();
  ASSERT_EQ(deps.size(), 3u);
  using T = TDataClassTypes::DependencyType;
  // The results follow the order of the fields. Of the three lookup types only "master" gives a
  // master-detail dependency; "list" and "search" give lookup dependencies.
  EXPECT_EQ(deps[0].Type, T::LookupDependency);
  EXPECT_EQ(deps[1].Type, T::MasterDetailDependency);
  EXPECT_EQ(deps[2].Type, T::LookupDependency);
  EXPECT_EQ(deps[1].SrcField, "L_master");
  EXPECT_EQ(deps[1].RefClass, "C_master");
  EXPECT_EQ(deps[1].RefField, "ID");
}

// Checks a flag whose default differs between a new object and a read one: false when created,
// true when the text does not mention it.
TEST(DataClassPersistence, IsValidDefaultsToTrueOnRead) {
  TDataClassPersistence p;
  EXPECT_FALSE(p.fIsValid) << "a new object has every flag false";
  p.fName = "ORDERS";
  p.fHasFiles = true;
  p.fIsValid = true;
  FillDefinition(*p.Definition());
  const std::string xml = p.ToString();
  // A true isValid is left out of the text, while a true hasFiles is written.
  EXPECT_EQ(xml.find("isValid"), std::string::npos) << xml;
  EXPECT_NE(xml.find("hasFiles"), std::string::npos) << xml;

  TDataClassPersistence back;
  back.FromString(xml);
  EXPECT_TRUE(back.fIsValid);
  EXPECT_TRUE(back.fHasFiles);
  EXPECT_EQ(back.Definition()->ToString(), p.Definition()->ToString());

  // A false value has to be written, since reading a text without the flag would turn it into
  // true.
  p.fIsValid = false;
  TDataClassPersistence invalid;
  invalid.FromString(p.ToString());
  EXPECT_FALSE(invalid.fIsValid);
}

TEST(ClassMetadatas, JsonRoundTrip) {
  RefPtr<TClassMetadatas> list(New<TClassMetadatas>());
  TClassDefinition d;
  FillDefinition(d);
  TClassMetadata* m = list->Add();
  m->_id = "0123456789ABCDEF0123456789ABCDEF";
  // The definition travels as text inside a JSON string, so its quotes and line breaks must
  // survive the escaping. The check at the end reads it back as a definition.
  m->_definition = d.ToString();
  m->_script = "export default {}";
  const std::string json = list->ToString();
  ASSERT_FALSE(json.empty());
  EXPECT_EQ(json.front(), '[') << "a bare array: " << json;
  // The layout was not set, so its key is left out.
  EXPECT_EQ(json.find("layout"), std::string::npos);

  RefPtr<TClassMetadatas> back(New<TClassMetadatas>());
  // The extra entry shows that FromString replaces the list: the count afterwards is 1, not 2.
  back->Add();
  back->FromString(json);
  ASSERT_EQ(back->Count(), 1);
  TClassDefinition read;
  read.FromString(back->Get(0)->_definition);
  EXPECT_EQ(read.ToString(), d.ToString());
  back->Delete(0);
  EXPECT_EQ(back->Count(), 0);
}
