// Reading parameters from JSON: a fresh entry (its fields filled in place) and an entry
// that already holds values (its fields replaced through the setters) end up the same,
// and both agree with the variant reading of the JSON form.
#include <gtest/gtest.h>

#include <string>

#include "common/serialization/json_serialization_context.h"
#include "common/model/parameters.h"
#include "common/base/v8_object.h"

using namespace velmoran;

namespace {

struct ValueCase {
  const char* json;
  Variant expected;
};

// The value a variant property takes from the JSON value: NodeToVariant's reading, or an
// empty variant where that reading leaves the variant alone.
Variant Expected(const char* json) {
  TJsonDocument doc;
  doc.Parse(json);
  return TJSONSerializationContext::NodeToVariant(*doc.Root()).value_or(Variant());
}

}  // namespace

TEST(JsonReadPathsTest, FreshAndFilledEntriesReadTheSameValues) {
  const ValueCase cases[] = {
      {"7", Variant(int64_t{7})},
      {"-12", Variant(int64_t{-12})},
      {"18446744073709551615", Variant(uint64_t{18446744073709551615ULL})},
      {"1.0", Variant(int64_t{1})},
      {"2.5e0", Variant(2.5)},
      {"\"value number 12345\"", Variant("value number 12345")},
      {"\"\"", Variant("")},
      {"true", Variant(true)},
      {"false", Variant(false)},
      {"null", Variant::Null()},
      {R"({"type":"byte","value":"200"})", Variant(uint8_t{200})},
      {"[1,\"x\"]", VarArrayOf({Variant(int64_t{1}), Variant("x")})},
      // A date that does not parse leaves the read variant alone: the property is empty.
      {R"({"type":"date","value":"no date"})", Variant()},
  };
  for (const ValueCase& c : cases) {
    ASSERT_EQ(Expected(c.json), c.expected) << c.json;
    const std::string entry = std::string(R"({"name":"Param","value":)") + c.json + R"(,"kind":"key"})";

    RefPtr<TParameters> list(New<TParameters>());
    list->FromString("[" + entry + "," + entry + "]");
    ASSERT_EQ(list->Count(), 2) << c.json;
    for (int32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(list->Parameter(i)->ValueRef(), c.expected) << c.json;
      EXPECT_EQ(list->Parameter(i)->Name(), "Param");
      EXPECT_EQ(list->Parameter(i)->Kind(), "key");
    }

    RefPtr<TParameter> filled(New<TParameter>());
    filled->SetName("a much longer name than the one read");
    filled->SetValue(Variant("an old value that must not survive"));
    filled->SetKind("old");
    filled->FromString(entry);
    EXPECT_EQ(filled->ValueRef(), c.expected) << c.json;
    EXPECT_EQ(filled->Name(), "Param");
    EXPECT_EQ(filled->Kind(), "key");
  }
}

TEST(JsonReadPathsTest, MissingAndOddlyCasedKeys) {
  RefPtr<TParameter> p(New<TParameter>());
  p->SetName("n");
  p->SetValue(Variant(int32_t{3}));
  p->SetKind("k");
  // Keys match without regard to case and in any order; missing ones reset.
  p->FromString(R"({"KIND":"x","Name":"y"})");
  EXPECT_EQ(p->Name(), "y");
  EXPECT_EQ(p->Kind(), "x");
  EXPECT_TRUE(p->ValueRef().IsEmpty());

  // A text property takes the literal of a value that is no string.
  p->FromString(R"({"name":12,"value":"v","kind":null})");
  EXPECT_EQ(p->Name(), "12");
  EXPECT_EQ(p->Kind(), "null");
  EXPECT_EQ(p->ValueRef(), Variant("v"));
}

TEST(JsonReadPathsTest, ScriptCallbacksCanBeClearedAgain) {
  RefPtr<TParameter> p(New<TParameter>());
  p->js_invoke_get([](Tv8Object*, const std::string& name) { return Variant(name); });
  EXPECT_EQ(p->Get(u"x"), Variant("x"));
  EXPECT_THROW(p->Call0(u"f"), Exception) << "only the getter was stored";
  p->js_invoke_get(nullptr);
  EXPECT_THROW(p->Get(u"x"), Exception);
  p->js_invoke_call(nullptr);  // clearing what was never stored
  EXPECT_THROW(p->Call0(u"f"), Exception);
}
