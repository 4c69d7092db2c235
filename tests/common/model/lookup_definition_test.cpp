/*
 * Tests lookup fields: what a lookup definition resets, how nested lookups are flattened into one
 * normalized list, and how static lookups find and copy their values. The helpers build small
 * field trees in which each lookup field owns a definition with display fields, and these may be
 * lookups again. NormalizeFields walks such a tree into a separate target list, while
 * NormalizedFields on a definition returns a list that the definition keeps and refills.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/model/class_fields.h"
#include "common/model/lookup_definition.h"
#include "platform/exception.h"
#include "support/class_model_helpers.h"

using namespace velmoran;
using Kind = TDataClassField::Kind;

namespace {

// Returns the field that now sits in the list, so callers go on to change it in place.
TClassField* AddField(TClassFields& list, const std::string& name, const std::string& label, const std::string& js) {
  return test::AddDataField(list, name, dtVarString, 40, label, js);
}

// The field starts as a data field and is switched to LookUp before its definition is used; the
// target class is set last.
TClassField* MakeLookup(TClassFields& list, const std::string& name, const std::string& label, const std::string& js,
                        const std::string& cls) {
  TClassField* f = AddField(list, name, label, js);
  f->SetKind(Kind::LookUp);
  f->GetLookUp()->SetDataClass(cls);
  return f;
}

}  // namespace

TEST(LookupDefinition, NewClearAndDataClassChange) {
  TClassFields list;
  TClassField* f = MakeLookup(list, "CUSTOMER", "Customer", "customer", "CUSTOMERS");
  TClassFieldLookupDefinition* d = f->GetLookUp();
  d->SetKeyField("ID");
  d->SetSortField("NAME");
  d->SetSortOrder("desc");
  d->ConditionObject()->Where("NAME", coEqual, Variant("x"));
  d->GetAdditionalProps()->Add("p", Variant(1), "");
  AddField(*d->GetFields(), "NAME", "Name", "name");

  d->SetDataClass("CUSTOMERS");
  EXPECT_EQ(d->GetKeyField(), "ID") << "the same class keeps everything";
  // Another class resets what referred to the old one: key, sorting, conditions, display fields
  // and additional properties. The sort order returns to "asc", not to an empty text.
  d->SetDataClass("PARTNERS");
  EXPECT_EQ(d->GetKeyField(), "");
  EXPECT_EQ(d->GetSortField(), "");
  EXPECT_EQ(d->GetSortOrder(), "asc");
  EXPECT_EQ(d->ConditionObject()->Count(), 0);
  EXPECT_EQ(d->GetFields()->Count(), 0);
  EXPECT_EQ(d->GetAdditionalProps()->Count(), 0);

  d->Clear();
  EXPECT_EQ(d->GetType(), "list");
  EXPECT_EQ(d->GetSortOrder(), "asc");
  EXPECT_TRUE(d->GetByReference());
  // Clear resets the settings but keeps the link to the owning field.
  EXPECT_EQ(d->OwnerField(), f);

  TClassFieldLookupDefinition orphan(nullptr);
  // Without an owner the call throws instead of returning null, so callers cannot probe for an
  // owner by testing the result.
  EXPECT_THROW(orphan.OwnerField(), EInvalidCast);
}

TEST(LookupDefinition, NormalizesLookupPaths) {
  TClassFields fields("ORDERS", false);
  AddField(fields, "NO", "No", "no");
  TClassField* customer = MakeLookup(fields, "CUSTOMER", "Customer", "customer", "CUSTOMERS");
  AddField(*customer->GetLookUp()->GetFields(), "NAME", "Name", "name");
  TClassField* city = MakeLookup(*customer->GetLookUp()->GetFields(), "CITY", "City", "city", "CITIES");
  // CITY is switched off by-reference while CUSTOMER keeps the default, which is why only CUSTOMER
  // is expected as a reference below.
  city->GetLookUp()->SetByReference(false);
  AddField(*city->GetLookUp()->GetFields(), "ZIP", "Zip", "zip");
  AddField(fields, "TOTAL", "Total", "total");

  TClassFields normalized("ORDERS", false);
  TClassFields::NormalizeFields("ORDERS", &fields, &normalized);
  // Rows come depth first, each lookup directly before its display fields. For ZIP under CITY
  // under CUSTOMER, names join with "_", labels with "/" and paths with ".", and the script name
  // becomes customerCityZip. The level counts the lookups above a field, here 2. The source stays
  // ORDERS at every level, not the class looked up.
  const struct {
    const char* name;
    const char* label;
    const char* js;
    const char* path;
    int32_t level;
    const char* source;
    bool reference;
  } expected[] = {
      {"NO", "No", "no", "no", 0, "ORDERS", false},
      {"CUSTOMER", "Customer", "customer", "customer", 0, "ORDERS", true},
      {"CUSTOMER_NAME", "Customer/Name", "customerName", "customer.name", 1, "ORDERS", false},
      {"CUSTOMER_CITY", "Customer/City", "customerCity", "customer.city", 1, "ORDERS", false},
      {"CUSTOMER_CITY_ZIP", "Customer/City/Zip", "customerCityZip", "customer.city.zip", 2, "ORDERS", false},
      {"TOTAL", "Total", "total", "total", 0, "ORDERS", false},
  };
  ASSERT_EQ(normalized.Count(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    const auto& e = expected[i];
    TClassField* f = normalized.Get(i);
    EXPECT_EQ(f->GetName(), e.name);
    EXPECT_EQ(f->GetLabel(), e.label) << e.name;
    EXPECT_EQ(f->GetJavaScriptName(), e.js) << e.name;
    EXPECT_EQ(f->GetJavaScriptPath(), e.path) << e.name;
    EXPECT_EQ(f->GetLevel(), e.level) << e.name;
    EXPECT_EQ(f->GetSource(), e.source) << e.name;
    EXPECT_EQ(f->IsReference(), e.reference) << e.name;
  }
  // An empty class name is refused even though both lists are usable.
  EXPECT_THROW(TClassFields::NormalizeFields("", &fields, &normalized), EAssertionFailed);
}

TEST(LookupDefinition, SystemLookupKeepsItsDisplayFieldsOut) {
  TClassFields fields("DOCS", false);
  TClassField* owner = MakeLookup(fields, "OUSR", "Owner", "owner", "SYS$GRANTEE");
  owner->CalcDefaultFieldAttributes();  // Add sets the name without the system rule
  ASSERT_TRUE(owner->IsSystem());
  AddField(*owner->GetLookUp()->GetFields(), "NAME", "Name", "name");
  TClassFields normalized("DOCS", false);
  TClassFields::NormalizeFields("DOCS", &fields, &normalized);
  // An ordinary lookup of this shape would add a second row, OUSR_NAME, as CUSTOMER_NAME in the
  // test above; a system lookup adds only itself.
  ASSERT_EQ(normalized.Count(), 1);
  EXPECT_EQ(normalized.Get(0)->GetName(), "OUSR");
}

TEST(LookupDefinition, NormalizedCacheFollowsTheDisplayFields) {
  TClassFields fields("ORDERS", false);
  TClassField* customer = MakeLookup(fields, "CUSTOMER", "Customer", "customer", "CUSTOMERS");
  TClassFieldLookupDefinition* d = customer->GetLookUp();
  AddField(*d->GetFields(), "NAME", "Name", "name");
  TClassFields* cached = d->NormalizedFields();
  ASSERT_EQ(cached->Count(), 1);
  // The cached list carries the class looked up, CUSTOMERS, not ORDERS, which owns the field.
  EXPECT_EQ(cached->GetDataClass(), "CUSTOMERS");
  EXPECT_EQ(d->NormalizedFields(), cached);

  AddField(*d->GetFields(), "CITY", "City", "city");  // changed by other means than the definition
  EXPECT_EQ(d->NormalizedFields(), cached) << "the same list object stays valid";
  ASSERT_EQ(cached->Count(), 2) << "but it is refilled";
  // A rename leaves the count at 2, so noticing changes by count alone would miss it.
  d->GetFields()->Get(0)->SetName("TITLE");
  EXPECT_EQ(d->NormalizedFields()->Get(0)->GetName(), "TITLE");
}

TEST(StaticLookupDefinition, ByValueAndAssign) {
  TClassFields fields;
  TClassField* f = fields.Add("STATE", "", "", Kind::StaticLookUp, dtInteger, Variant(), 0, 0, false, false, -1, {},
                              "", false, "", false);
  TClassFieldStaticLookupDefinition* s = f->GetStaticLookUp();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->GetFixed());
  // Both items get the value 1, so that the search below has a duplicate to decide on.
  for (const char* label : {"one", "first again"}) {
    auto* item = s->Values()->Add();
    item->SetValue(Variant(1));
    item->SetLabel(label);
  }
  // The first item with the value wins; a value that is not in the list gives null, which callers
  // must check.
  EXPECT_EQ(s->ByValue(Variant(1))->GetLabel(), "one");
  EXPECT_EQ(s->ByValue(Variant(2)), nullptr);
  // An item's parent is the field, not the definition or its value list.
  EXPECT_EQ(s->Values()->Get(0)->GetParent(), f);

  TClassFields copy;
  // Adding an existing field copies it together with its static lookup and both values.
  TClassField* c = copy.Add(f);
  ASSERT_NE(c->StaticLookUpIfAny(), nullptr);
  EXPECT_EQ(c->GetStaticLookUp()->Values()->Count(), 2);
  f->Assign(copy.Add());  // a data field as the source frees the static lookup
  // The definition s points to is gone after the assignment, so the check asks the field instead.
  EXPECT_EQ(f->StaticLookUpIfAny(), nullptr);
}
