/*
 * Tests which fields CreateNormalizedFields gives a data class beyond its own: version fields for
 * documents and access fields for monitored classes. Each test builds fake classes, sets their
 * flags, adds own fields and compares the names of the resulting list in order. A derived class
 * gets its parent passed to its constructor, and the source of a field shows which class it came
 * from. The lists belong to the caller and are released through TListPtr.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/model/normalized_fields.h"
#include "support/class_model_helpers.h"
#include "support/fake_data_class.h"

using namespace velmoran;
using velmoran::test::TFakeDataClass;
using Kind = TDataClassField::Kind;

namespace {

// The order matters: whole name lists are compared, and the version fields are expected in this
// sequence.
const std::vector<std::string> kVersionNames = {"VER", "VERC", "VERD", "WVER", "WVERC", "WVERD", "MAJOR", "MINOR"};

// The name also serves as the label, and no script name is given.
void AddOwnField(TFakeDataClass& cls, const std::string& name) {
  test::AddDataField(*cls.GetDefinition()->Fields(), name, dtVarString, 20, name);
}

// Releasing goes through ReleaseAndNil instead of delete because the same deleter also serves the
// reference-counted list in the last test.
struct TListDeleter {
  void operator()(TClassFields* list) const { TClassFields::ReleaseAndNil(list); }
};
using TListPtr = std::unique_ptr<TClassFields, TListDeleter>;

// Passing false asks for a list that is not reference counted, so the pointer alone owns it.
TListPtr Normalize(TFakeDataClass& cls) { return TListPtr(CreateNormalizedFields(&cls, false)); }

std::vector<std::string> Names(const TClassFields& list) {
  std::vector<std::string> names;
  for (TClassField* f : list) names.push_back(f->GetName());
  return names;
}

}  // namespace

TEST(NormalizedFields, RootDocumentClassGetsTheVersionFields) {
  RefPtr<TFakeDataClass> docs(New<TFakeDataClass>("DOCS"));
  docs->Document = true;
  AddOwnField(*docs, "TITLE");
  TListPtr list = Normalize(*docs);
  std::vector<std::string> expected = {"TITLE"};
  expected.insert(expected.end(), kVersionNames.begin(), kVersionNames.end());
  EXPECT_EQ(Names(*list), expected);
  EXPECT_EQ(list->GetDataClass(), "DOCS");
  EXPECT_FALSE(list->CountReference());
  // Starts at 1 because index 0 is TITLE, the class's own field; the rest are the added version
  // fields.
  for (int32_t i = 1; i < list->Count(); ++i) EXPECT_EQ(list->Get(i)->GetSource(), "DOCS");

  const struct {
    const char* name;
    const char* js;
    const char* label;
    TFieldDataType type;
    int32_t size;
    bool must;
    bool inSearch;
  } rows[] = {
      {"VER", "", "Version Id", dtFixString, 32, true, false},
      {"VERC", "versionCreator", "Version Creator Id", dtFixString, 32, false, true},
      {"VERD", "versionDate", "Version created", dtDateTime, 0, true, false},
      {"WVERC", "", "Working Version Creator Id", dtFixString, 32, false, true},
      {"MINOR", "versionMinor", "Version Minor", dtInteger, 0, true, true},
  };
  for (const auto& r : rows) {
    TClassField* f = list->ByName(r.name);
    ASSERT_NE(f, nullptr) << r.name;
    EXPECT_EQ(f->GetJavaScriptName(), r.js) << r.name;
    EXPECT_EQ(f->GetLabel(), r.label) << r.name;
    EXPECT_EQ(f->GetDataType(), r.type) << r.name;
    EXPECT_EQ(f->GetSize(), r.size) << r.name;
    EXPECT_EQ(f->IsMust(), r.must) << r.name;
    EXPECT_EQ(f->VisibilityFlags().Contains(TDataClassField::inSearch), r.inSearch) << r.name;
    // The set must hold faValue and nothing else.
    EXPECT_EQ(f->AttributesFlags(), TClassFieldAttributes{faValue}) << r.name;
  }
}

TEST(NormalizedFields, DerivedClassesInheritTheSystemFieldsOnce) {
  RefPtr<TFakeDataClass> root(New<TFakeDataClass>("DOCS"));
  root->Document = true;
  root->Monitored = true;
  AddOwnField(*root, "TITLE");
  RefPtr<TFakeDataClass> derived(New<TFakeDataClass>("CONTRACTS", "", root.get()));
  derived->Document = true;
  derived->Monitored = true;
  AddOwnField(*derived, "PARTNER");
  TListPtr list = Normalize(*derived);
  // The parent's part comes first: TITLE, eight version fields and three access fields, then
  // PARTNER, 13 in all. Both classes are documents and monitored, yet the added fields appear
  // once.
  std::vector<std::string> expected = {"TITLE"};
  expected.insert(expected.end(), kVersionNames.begin(), kVersionNames.end());
  for (const char* n : {"ACSUSR", "ACSDAT", "ACSSTAT", "PARTNER"}) expected.push_back(n);
  EXPECT_EQ(Names(*list), expected);
  EXPECT_EQ(list->GetDataClass(), "CONTRACTS");
  EXPECT_EQ(list->ByName("VER")->GetSource(), "DOCS");
  // Access fields take the root class name with "$A" added as their source, so even for CONTRACTS
  // it is DOCS$A.
  EXPECT_EQ(list->ByName("ACSUSR")->GetSource(), "DOCS$A");
  EXPECT_EQ(list->ByName("PARTNER")->GetSource(), "CONTRACTS");
}

TEST(NormalizedFields, MonitoredClassUsesItsRootForTheAccessTable) {
  RefPtr<TFakeDataClass> root(New<TFakeDataClass>("R"));
  RefPtr<TFakeDataClass> cls(New<TFakeDataClass>("LEAF", "", root.get()));
  cls->Monitored = true;
  TListPtr list = Normalize(*cls);
  EXPECT_EQ(Names(*list), (std::vector<std::string>{"ACSUSR", "ACSDAT", "ACSSTAT"}));
  // Only LEAF is monitored, but the source is still built from the root R, not from the class that
  // has the flag.
  for (TClassField* f : *list) EXPECT_EQ(f->GetSource(), "R$A");
  TClassField* status = list->ByName("ACSSTAT");
  EXPECT_EQ(status->GetKind(), Kind::Calculated);
  EXPECT_EQ(status->GetDefaultValue().AsInteger(), 0);
  // Together with the check above this shows that 0 is a stored default, not a missing one; ACSUSR
  // below has none.
  EXPECT_FALSE(status->GetDefaultValue().IsEmpty());
  EXPECT_EQ(status->GetDescription(), "Access Status");
  EXPECT_TRUE(list->ByName("ACSUSR")->GetDefaultValue().IsEmpty());
}

TEST(NormalizedFields, OwnVersionFieldOrPlainClass) {
  RefPtr<TFakeDataClass> docs(New<TFakeDataClass>("DOCS"));
  docs->Document = true;
  // The lower-case name still counts as VER, and this one own field keeps out all eight version
  // fields, not just the one it matches.
  AddOwnField(*docs, "ver");
  EXPECT_EQ(Names(*Normalize(*docs)), (std::vector<std::string>{"ver"}));

  RefPtr<TFakeDataClass> plain(New<TFakeDataClass>("PLAIN"));
  AddOwnField(*plain, "A");
  TListPtr counted(CreateNormalizedFields(plain.get(), true));
  EXPECT_EQ(Names(*counted), (std::vector<std::string>{"A"}));
  // A counted list arrives with no reference, so the caller has to add one before the deleter can
  // release it.
  EXPECT_EQ(counted->GetRefCount(), 0);
  counted->__AddRef();  // released by the deleter through ReleaseAndNil
}
