/*
 * Exercises a field definition and the list that holds such fields, largely through tables of
 * input and expected result. A field's name, kind and data type drive its other properties: the
 * name decides the system attributes, a new kind or type resets values that no longer fit, and a
 * lookup kind brings a nested list of child fields. Later tests place fields in a list, find them
 * by several names, and write them out as XML or JSON and read them back. The kind has to be set
 * before the lookup part is used, because a plain data field returns null for it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/base/base_error.h"
#include "common/model/class_fields.h"
#include "common/model/lookup_definition.h"
#include "platform/exception.h"
#include "support/class_model_helpers.h"

using namespace velmoran;
using Kind = TDataClassField::Kind;

using test::ThrownMessage;

namespace {

// The default size of 0 is enough for tests that do not call Verify. A character field that is to
// pass Verify needs a size of at least 1, so those callers give one.
TClassField* AddField(TClassFields& list, const std::string& name, TFieldDataType type = dtVarString,
                      int32_t size = 0) {
  return test::AddDataField(list, name, type, size);
}

}  // namespace

// Nothing but the name is set before the flags are read. The match ignores case, and the two names
// starting with "ACS" get faAccess on top of the system flag, while an ordinary name keeps plain
// faValue.
TEST(ClassField, SystemAttributesFollowTheName) {
  const struct {
    const char* name;
    TClassFieldAttributes expected;
  } cases[] = {
      {"cdat", {faSystem, faValue}},
      {"CDAT", {faSystem, faValue}},
      {"RHASH", {faSystem, faValue}},
      {"id", {faSystem, faValue}},
      {"ACSDAT", {faSystem, faValue, faAccess}},
      {"acsstat", {faSystem, faValue, faAccess}},
      {"CUSTOMER", {faValue}},
  };
  for (const auto& c : cases) {
    // A new list for each row keeps flags given by an earlier name from leaking into the next one.
    TClassFields list;
    TClassField* field = list.Add();
    field->SetName(c.name);
    EXPECT_EQ(field->AttributesFlags(), c.expected) << c.name;
  }
}

TEST(ClassField, SetTextsAreWholeWords) {
  TClassFields list;
  TClassField* f = list.Add();
  // The two sets write their defaults differently: an empty visibility is "[]", while an untouched
  // attribute set holds faValue and is written as an empty string.
  EXPECT_EQ(f->GetVisibility(), "[]");
  EXPECT_EQ(f->GetAttributes(), "") << "exactly {faValue} is written empty";
  const struct {
    const char* text;
    TDataClassField::Visibility expected;
  } visibility[] = {
      {"", {}},
      {"[]", {}},
      {"[search,attribute]", {TDataClassField::inSearch, TDataClassField::inAttribute}},
      {"[result]", {TDataClassField::inResult}},
      // A word counts wherever it occurs, with case.
      {"[research]", {TDataClassField::inSearch}},
      {"searchresult", {TDataClassField::inSearch, TDataClassField::inResult}},
      {"[Search]", {}},
  };
  for (const auto& c : visibility) {
    f->SetVisibility(c.text);
    EXPECT_EQ(f->VisibilityFlags(), c.expected) << c.text;
  }
  f->SetVisibility("[search,result,attribute]");
  EXPECT_EQ(f->GetVisibility(), "[search,result,attribute]");

  // Empty text and "[]" mean different things here: the first restores {faValue}, the second
  // clears the set. "[valued,access]" contains "value", so it sets faValue and comes back in the
  // normal spelling "[value,access]".
  const struct {
    const char* text;
    TClassFieldAttributes expected;
    const char* written;
  } attributes[] = {
      {"", {faValue}, ""},
      {"[]", {}, "[]"},
      {"[system,value]", {faSystem, faValue}, "[system,value]"},
      {"[valued,access]", {faValue, faAccess}, "[value,access]"},
      {"[System]", {}, "[]"},
  };
  for (const auto& c : attributes) {
    f->SetAttributes(c.text);
    EXPECT_EQ(f->AttributesFlags(), c.expected) << c.text;
    EXPECT_EQ(f->GetAttributes(), c.written) << c.text;
  }
}

TEST(ClassField, TypeNamesAndSizeRules) {
  // Reading ignores case and accepts a long and a short name for some types, but writing gives one
  // fixed spelling: "INTEGER" is read as dtInteger and written as "Int". The empty name stands for
  // dtSpec in both directions.
  const struct {
    const char* read;
    TFieldDataType type;
    const char* written;
  } names[] = {
      {"", dtSpec, ""},        {"Int", dtInteger, "Int"}, {"INTEGER", dtInteger, "Int"},
      {"bool", dtBoolean, "Bool"}, {"Boolean", dtBoolean, "Bool"}, {"varstring", dtVarString, "VarString"},
      {"FMTBcd", dtFMTBcd, "FMTBcd"}, {"Object", dtObject, "Object"},
  };
  TClassFields list;
  TClassField* f = list.Add();
  for (const auto& c : names) {
    f->SetTypeName(c.read);
    EXPECT_EQ(f->GetDataType(), c.type) << c.read;
    EXPECT_EQ(f->GetTypeName(), c.written) << c.read;
  }
  // The table ends on dtObject, so a different known type is set first. The later check then
  // proves that the rejected name changed nothing.
  f->SetDataType(dtVarString);
  EXPECT_THROW(f->SetTypeName("Text"), EAssertionFailed);
  EXPECT_EQ(f->GetDataType(), dtVarString) << "an unknown name leaves the type";

  // The default value is put in before the type change so that its loss can be seen. Changing to
  // dtNumeric also fills in size 18 and scale 4 without any call to SetSize.
  f->SetDefaultValue(Variant("x"));
  f->SetDataType(dtNumeric);
  EXPECT_EQ(f->GetSize(), 18);
  EXPECT_EQ(f->GetScale(), 4);
  EXPECT_TRUE(f->GetDefaultValue().IsEmpty()) << "a new type drops the default value";
  f->SetDataType(dtInteger);
  f->SetSize(40);
  EXPECT_EQ(f->GetSize(), 0) << "an integer has no length";
  // The seventh argument of Add is the size and the eleventh the position, where -1 appends. The 7
  // is given through Add and not through SetSize.
  TClassField* b = list.Add("B", "", "", Kind::Data, dtBoolean, Variant(), 7, 0, false, false, -1, {}, "", false, "", false);
  EXPECT_EQ(b->GetSize(), 7) << "GetSize of a boolean returns what Add stored";
}

TEST(ClassField, VerifyMessages) {
  // Each row expects the first rule that fails, so the rows also fix the order of the checks: a
  // numeric with size 0 and scale 0 reports the size, not the scale. Size must be strictly greater
  // than scale, which is why 4 and 4 fails while 10 and 2 passes. Messages are compared letter by
  // letter.
  const struct {
    const char* name;
    TFieldDataType type;
    int32_t size;
    int32_t scale;
    bool must;
    const char* message;  // nullptr: passes
  } cases[] = {
      {"", dtVarString, 10, 0, false, "Field must have name!"},
      {"N", dtNumeric, 0, 0, false, "Float fields must have size specified grater than zero!"},
      {"N", dtNumeric, 10, 0, false, "Float fields must have scale specified grater than zero!"},
      {"N", dtNumeric, 4, 4, false, "Float fields must have size grater then scale!"},
      {"N", dtNumeric, 10, 2, false, nullptr},
      {"S", dtVarString, 0, 0, false, "Character fields must have size specified between 1 and 256!"},
      {"S", dtFixString, 0, 0, false, "Character fields must have size specified between 1 and 256!"},
      {"S", dtVarString, -1, 0, false, "Character fields must have size specified between 1 and 256!"},
      // No upper bound is checked, whatever the message says.
      {"S", dtFixString, 257, 0, false, nullptr},
      {"S", dtVarString, 512, 0, false, nullptr},
      {"S", dtVarString, 256, 0, false, nullptr},
      {"S", dtVarString, 1, 0, false, nullptr},
      {"ID", dtVarString, 32, 0, true, "Data type for document unique identifier can not be changed!"},
      {"ID", dtFixString, 30, 0, true, "Data size for document unique identifier can not be changed!"},
      {"ID", dtFixString, 32, 0, false, "Document unique identifier must be a mandatory field!"},
      {"ID", dtFixString, 32, 0, true, nullptr},
      // Only the name "ID" itself is the key field.
      {"id", dtVarString, 30, 0, false, nullptr},
      {"Id", dtFixString, 32, 0, false, nullptr},
  };
  for (const auto& c : cases) {
    TClassFields list;
    TClassField* f = list.Add(c.name, "", "", Kind::Data, c.type, Variant(), c.size, c.scale, c.must, false, -1, {},
                              "", false, "", false);
    if (c.message)
      EXPECT_EQ(ThrownMessage([&] { f->Verify(); }), c.message) << c.name << " " << c.size;
    else
      EXPECT_NO_THROW(f->Verify()) << c.name << " " << c.size;
  }
}

// Verify reports one missing piece at a time, in the order source class, key field, display field.
// Each step supplies the piece just asked for, so the next message shows that the previous check
// now passes.
TEST(ClassField, VerifyOfLookups) {
  TClassFields list;
  TClassField* f = AddField(list, "CUSTOMER", dtFixString, 32);
  f->SetKind(Kind::LookUp);
  EXPECT_EQ(ThrownMessage([&] { f->Verify(); }), "Field [CUSTOMER] is a lookup, please specify the source data class.");
  f->GetLookUp()->SetDataClass("CUSTOMERS");
  EXPECT_EQ(ThrownMessage([&] { f->Verify(); }), "Field [CUSTOMER] is a lookup, please specify the lookup key field.");
  f->GetLookUp()->SetKeyField("ID");
  EXPECT_EQ(ThrownMessage([&] { f->Verify(); }),
            "Field [CUSTOMER] is a lookup, please specify at leas one display field from lookup data class.");
  // Display fields live in the lookup's own nested list, not in the list that holds the lookup
  // field.
  AddField(*f->GetLookUp()->GetFields(), "NAME", dtVarString, 50);
  EXPECT_NO_THROW(f->Verify());
}

TEST(ClassField, KindRulesAndLookupChildren) {
  TClassFields list("ORDERS", false);
  TClassField* f = AddField(list, "CUSTOMER", dtFixString, 32);
  EXPECT_EQ(f->GetLookUp(), nullptr) << "a data field makes no lookup";
  // These three are set while the field is still plain data, so that the change to Calculated can
  // be seen clearing them.
  f->SetMust(true);
  f->SetUnique(true);
  f->SetDefaultValue(Variant(1));
  f->SetKind(Kind::Calculated);
  EXPECT_FALSE(f->IsMust());
  EXPECT_FALSE(f->IsUnique());
  EXPECT_TRUE(f->GetDefaultValue().IsEmpty());
  EXPECT_TRUE(f->GetSupportConditionOperators().Empty()) << "calculated values cannot be searched";

  f->SetKind(Kind::LookUp);
  TClassFieldLookupDefinition* lookUp = f->GetLookUp();
  ASSERT_NE(lookUp, nullptr);
  EXPECT_EQ(lookUp->GetType(), "search");
  EXPECT_EQ(lookUp->GetSortOrder(), "");
  EXPECT_TRUE(f->IsSearchLookup());
  EXPECT_TRUE(f->IsLookupByReference());
  // Being added to the lookup's list is what makes this a child: parent, level 1 and the child
  // flag follow from that, with no setter called for them.
  TClassField* child = AddField(*lookUp->GetFields(), "NAME");
  EXPECT_EQ(child->GetParentField(), f);
  EXPECT_TRUE(child->IsLookupChild());
  EXPECT_EQ(child->GetLevel(), 1);
  EXPECT_EQ(f->GetLevel(), 0);
  EXPECT_EQ(f->GetSource(), "ORDERS") << "an empty source falls back to the data class";
  // The full name does not use the fallback that GetSource has: with no source set, the part
  // before the dot stays empty.
  EXPECT_EQ(f->FullName(), ".CUSTOMER");

  // A lookup by reference to this data class offers the logged-in user as a condition. Once the
  // reference is switched off, the operators depend on the data type again, and coLoggedUser
  // disappears.
  lookUp->SetDataClass("SYS$GRANTEE");
  EXPECT_TRUE(f->GetSupportConditionOperators().Contains(coLoggedUser));
  lookUp->SetByReference(false);
  f->SetDataType(dtVarString);
  EXPECT_FALSE(f->GetSupportConditionOperators().Contains(coLoggedUser));
  EXPECT_FALSE(f->GetSupportConditionOperators().Contains(coBetween)) << "text fields by type";
  EXPECT_TRUE(f->GetSupportConditionOperators().Contains(coStartsWith));

  TClassField* date = AddField(list, "DAT", dtDateTime);
  EXPECT_TRUE(date->GetSupportConditionOperators().Contains(coFromNow));
  EXPECT_TRUE(date->GetSupportConditionOperators().Contains(coLastNDays));
  // Both types allow day-based operators, but coFromNow needs a time of day, so it goes when the
  // field becomes a pure date.
  date->SetDataType(dtDate);
  EXPECT_FALSE(date->GetSupportConditionOperators().Contains(coFromNow));
}

TEST(ClassField, PlainSettersAssignTheirMember) {
  using TSetter = void (TClassField::*)(const std::string&);
  using TGetter = const std::string& (TClassField::*)() const;
  // Every text contains its own key, such as "displayWidth value", so a setter that wrote to the
  // wrong member would show up in the failure output.
  const struct {
    const char* key;
    TSetter set;
    TGetter get;
  } cases[] = {
      {"displayWidth", &TClassField::SetDisplayWidth, &TClassField::GetDisplayWidth},
      {"displayHeight", &TClassField::SetDisplayHeight, &TClassField::GetDisplayHeight},
      {"formatEdit", &TClassField::SetFormatEdit, &TClassField::GetFormatEdit},
      {"formatDisplay", &TClassField::SetFormatDisplay, &TClassField::GetFormatDisplay},
  };
  TClassFields list("ORDERS", false);
  TClassField* f = AddField(list, "AMOUNT", dtInteger);
  for (const auto& c : cases) {
    (f->*c.set)(std::string(c.key) + " value");
    EXPECT_EQ((f->*c.get)(), std::string(c.key) + " value") << c.key;
  }
  // A second pass after all setters have run catches two properties sharing one member: the later
  // setter would have overwritten the earlier text, which the first pass cannot notice.
  for (const auto& c : cases) EXPECT_EQ((f->*c.get)(), std::string(c.key) + " value") << c.key << " kept";
}

// The operator sets by data type, asked of the class without a field.
TEST(ClassField, ConditionOperatorsByType) {
  // Includes both ends and adds to the set passed in, so calls can be nested to join several runs.
  // It relies on the declared order of the enumeration: moving or inserting an operator changes
  // what these ranges contain.
  const auto range = [](TConditionOperator first, TConditionOperator last, TConditionOperators ops = {}) {
    for (int o = first; o <= last; ++o) ops.Include(static_cast<TConditionOperator>(o));
    return ops;
  };
  TConditionOperators numbers = range(coEqual, coBetween);
  numbers.Include(coLike);
  TConditionOperators dates = range(coLastNDays, coFromToday, range(coYesterday, coNextYear, numbers));
  TConditionOperators dateTimes = dates;
  dateTimes.Include(coUntilNow);
  dateTimes.Include(coFromNow);
  // Text types take two runs, coEqual to coIn and coContaining to coEndsWith. What lies between,
  // such as coBetween, is left out on purpose of the expected set.
  const TConditionOperators texts = range(coContaining, coEndsWith, range(coEqual, coIn));
  const struct {
    TFieldDataType type;
    TConditionOperators ops;
  } cases[] = {
      {dtBoolean, {coEqual, coNotEqual, coIsNull, coIsNotNull}},
      {dtInteger, numbers}, {dtLargeint, numbers}, {dtDouble, numbers}, {dtTime, numbers},
      {dtDate, dates}, {dtDateTime, dateTimes},
      {dtFixString, texts}, {dtVarString, texts},
      {dtSpec, range(coEqual, coEndsWith)}, {dtMemo, range(coEqual, coEndsWith)},
      {dtObject, range(coEqual, coEndsWith)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TClassField::GetSupportConditionOperatorsByType(c.type), c.ops) << ClassFieldTypeName(c.type);
}

TEST(ClassFields, AddPositionsAndLookups) {
  TClassFields list("ORDERS", false);
  AddField(list, "A");
  AddField(list, "B");
  // The rows share one list and depend on their order. It starts with A and B, so position 2 is
  // the end; -1 appends at 3; 0 goes to the front; by then there are five fields, so position 5 is
  // the end again.
  const struct {
    int32_t position;
    int32_t expectedIndex;
  } cases[] = {{2, 2}, {-1, 3}, {0, 0}, {5, 5}};
  for (const auto& c : cases) {
    TClassField* f = list.Add("N" + std::to_string(c.position), "", "", Kind::Data, dtInteger, Variant(), 0, 0, false,
                              false, c.position, {}, "", false, "", false);
    EXPECT_EQ(f->Index(), c.expectedIndex) << c.position;
  }
  TClassField* js = AddField(list, "CUST");
  js->SetJavaScriptName("customer");
  js->SetSource("ORDERS");
  js->SetCaptionField(true);
  EXPECT_EQ(list.ByName("cust"), js);
  EXPECT_EQ(list.ByJsName("Customer"), nullptr) << "script names compare exactly";
  EXPECT_EQ(list.ByJsName("customer"), js);
  EXPECT_EQ(list.ByFullName("orders.cust"), js);
  EXPECT_EQ(list.CaptionFieldName(), "CUST");
  // Deleting a name that is not in the list must pass quietly. The real deletion below finds the
  // field without regard to case and also takes the caption field away.
  list.Delete("missing");
  const int32_t count = list.Count();
  list.Delete("cust");
  EXPECT_EQ(list.Count(), count - 1);
  EXPECT_EQ(list.CaptionField(), nullptr);
}

TEST(ClassFields, XmlRoundTripAndItemsName) {
  TClassFields list("ORDERS", false);
  TClassField* a = AddField(list, "NAME", dtVarString, 80);
  a->SetLabel("Name");
  a->SetJavaScriptName("name");
  a->SetVisibility("[search,result]");
  a->SetDefaultValue(Variant("none"));
  TClassField* lookup = AddField(list, "CUSTOMER", dtFixString, 32);
  lookup->SetKind(Kind::LookUp);
  lookup->GetLookUp()->SetDataClass("CUSTOMERS");
  lookup->GetLookUp()->SetKeyField("ID");
  // "list" differs from the default "search", so finding it after the read proves that it was
  // stored and not just filled in again.
  lookup->GetLookUp()->SetType("list");
  TClassField* child = AddField(*lookup->GetLookUp()->GetFields(), "TITLE", dtVarString, 40);
  // This is the sole field with must set, so if the word turned up in the text it would come from
  // this child.
  child->SetMust(true);
  TClassField* stat = AddField(list, "STATE", dtInteger);
  stat->SetKind(Kind::StaticLookUp);
  auto* item = stat->GetStaticLookUp()->Values()->Add();
  item->SetValue(Variant(1));
  item->SetLabel("Open");
  // The empty set has to be written as "[]". If it were left out, the reader would take the absent
  // entry as {faValue}.
  stat->SetAttributes("[]");

  const std::string xml = list.ToString(soIgnoreDefaults | soIgnoreEmptyValues | soXML);
  EXPECT_NE(xml.find("<fields"), std::string::npos) << xml;
  EXPECT_NE(xml.find(">Int<"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("must"), std::string::npos) << "a lookup child writes no must: " << xml;

  for (TSerializationOptions options : {TSerializationOptions(soXML), TSerializationOptions(soJSON)}) {
    TClassFields back("ORDERS", false);
    back.FromString(list.ToString(soIgnoreDefaults | soIgnoreEmptyValues | options), options);
    ASSERT_EQ(back.Count(), 3);
    EXPECT_EQ(back.Get(0)->GetVisibility(), "[search,result]");
    EXPECT_EQ(back.Get(0)->GetSize(), 80);
    EXPECT_EQ(back.Get(0)->GetDefaultValue().AsString(), "none");
    EXPECT_EQ(back.Get(0)->AttributesFlags(), TClassFieldAttributes{faValue}) << "absent attributes are {faValue}";
    ASSERT_TRUE(back.Get(1)->IsLookup());
    EXPECT_EQ(back.Get(1)->GetLookUp()->GetKeyField(), "ID") << "a read keeps what the document holds";
    EXPECT_EQ(back.Get(1)->GetLookUp()->GetType(), "list");
    ASSERT_EQ(back.Get(1)->GetLookUp()->GetFields()->Count(), 1);
    EXPECT_EQ(back.Get(1)->GetLookUp()->GetFields()->Get(0)->GetSize(), 40);
    ASSERT_EQ(back.Get(2)->GetStaticLookUp()->Values()->Count(), 1);
    EXPECT_EQ(back.Get(2)->GetStaticLookUp()->Values()->Get(0)->GetLabel(), "Open");
    EXPECT_TRUE(back.Get(2)->AttributesFlags().Empty()) << "\"[]\" reads as the empty set";
    // Writing the restored list again and comparing the whole text also covers written properties
    // that have no check of their own above.
    EXPECT_EQ(back.ToString(soIgnoreDefaults | soIgnoreEmptyValues | options),
              list.ToString(soIgnoreDefaults | soIgnoreEmptyValues | options));
  }
}

TEST(ClassFields, FilesUseTheirOptions) {
  const std::string path = ::testing::TempDir() + "class_fields_test.xml";
  TClassFields list("ORDERS", false);
  AddField(list, "NAME", dtVarString, 20);
  // No options are passed to either call, so saving and loading must agree on the format by
  // themselves.
  list.SaveToFile(path);
  TClassFields back;
  back.LoadFromFile(path);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.Get(0)->GetName(), "NAME");
  std::remove(path.c_str());
}

TEST(ClassFields, BadTypeNameStopsTheRead) {
  TClassFields list;
  // The failed assertion for an unknown type name passes out through FromString; the reader does
  // not swallow it or substitute a type.
  EXPECT_THROW(list.FromString(R"({"fields":[{"name":"A","type":"Text"}]})", soJSON), EAssertionFailed);
}

TEST(ClassFields, CountedListReleaseRule) {
  TClassFields uncounted;
  EXPECT_EQ(uncounted.__AddRef(), -1);
  EXPECT_EQ(uncounted.GetRefCount(), -1);

  // A counted list starts at 0, not 1, so the creator must take a reference too. The count here
  // goes 1, 2, then back to 1 by __Release and to 0 by ReleaseAndNil.
  auto* counted = new TClassFields("ORDERS", true);
  EXPECT_EQ(counted->GetRefCount(), 0);
  EXPECT_EQ(counted->__AddRef(), 1);
  EXPECT_EQ(counted->__AddRef(), 2);
  // Free is refused while two references are held, and the list stays usable: the release calls
  // below still work on it.
  try {
    counted->Free();
    FAIL() << "a referenced counted list must not be freed";
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("TClassFields with CountReference = True cannot be destroyed with Free/FreeAndNil. "
                               "Please Call TClassFields.ReleaseAndNil()"),
              std::string::npos);
  }
  EXPECT_EQ(counted->__Release(), 1);
  // ReleaseAndNil clears the variable it is given, so a second one is used. The pointer in counted
  // is not cleared and must not be used afterwards.
  TClassFields* variable = counted;
  TClassFields::ReleaseAndNil(variable);  // the last reference: the list is destroyed
  EXPECT_EQ(variable, nullptr);

  TClassFields* plain = new TClassFields();
  TClassFields::ReleaseAndNil(plain);
  EXPECT_EQ(plain, nullptr);
}
