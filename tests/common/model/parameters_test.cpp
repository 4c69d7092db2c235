/*
 * Checks the name and value containers that travel as JSON text: parameter lists, the server
 * message that carries one, and named properties. Each test fills a container in memory, puts it
 * through adds, merges, lookups or a trip to text and back, and compares exact text, order of
 * names or exception message. Parameter lookups ignore ASCII case while property lookups are
 * exact, so the two kinds treat repeated names differently. The tests share no state.
 */
#include "common/model/parameters.h"

#include <gtest/gtest.h>

#include "common/model/named_properties.h"
#include "common/model/server_message.h"
#include "support/serializer_fixtures.h"

using namespace velmoran;

namespace {

RefPtr<TParameters> NewParams() { return RefPtr<TParameters>(New<TParameters>()); }

// Reads by position, not by name, so that the order, the spelling and repeated names all show in
// the result.
std::vector<std::string> Names(TParameters& p) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < p.Count(); ++i) names.push_back(p.Parameter(i)->Name());
  return names;
}

}  // namespace

// ---- Parameters ----------------------------------------------------------------------------

TEST(ParametersTest, WireText) {
  RefPtr<TParameters> p = NewParams();
  p->Add("CLS", Variant("SYS$APP"));
  // An Add without a kind leaves it empty, and the plain text form still writes it as "kind":"".
  EXPECT_EQ(p->ToString(), R"([{"name":"CLS","value":"SYS$APP","kind":""}])");
  p->Add("id", Variant(int32_t{5}), "key");
  p->Add("none", Variant());
  EXPECT_EQ(p->ToString(),
            R"([{"name":"CLS","value":"SYS$APP","kind":""},{"name":"id","value":5,"kind":"key"},)"
            R"({"name":"none","value":null,"kind":""}])");
  // The wire options leave out empty kinds and unassigned values.
  EXPECT_EQ(p->ToString(soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON),
            R"([{"name":"CLS","value":"SYS$APP"},{"name":"id","value":5,"kind":"key"},{"name":"none"}])");
  // An empty list is written as an empty array, not as an empty text.
  EXPECT_EQ(NewParams()->ToString(), "[]");

  RefPtr<TParameters> back = NewParams();
  // This entry has to be gone after FromString, which replaces the content instead of adding to
  // it.
  back->Add("old", Variant(1));
  back->FromString(p->ToString());
  EXPECT_EQ(Names(*back), (std::vector<std::string>{"CLS", "id", "none"}));
  EXPECT_EQ(back->Value("id"), Variant(int64_t{5}));
  EXPECT_EQ(back->Parameter("id")->Kind(), "key");
  // The value went in unassigned and was written as null, so it comes back as null: the full text
  // form does not keep the two apart.
  EXPECT_TRUE(back->Value("none").IsNull());
}

TEST(ParametersTest, FindOrAppendIgnoresAsciiCase) {
  RefPtr<TParameters> p = NewParams();
  p->Add("Name", Variant("a"), "first");
  // Finds the entry "Name" and puts "b" into it; the first spelling stays and no second entry is
  // made.
  p->Add("NAME", Variant("b"), "second");
  p->Add("other", Variant(1));
  EXPECT_EQ(Names(*p), (std::vector<std::string>{"Name", "other"}));
  EXPECT_EQ(p->Value("name"), Variant("b"));
  EXPECT_EQ(p->Parameter("nAmE")->Kind(), "first");  // the kind is set only on a new entry
  EXPECT_TRUE(p->Exists("OTHER"));
  // The whole name has to match; a beginning of it is not enough.
  EXPECT_FALSE(p->Exists("othe"));
  // Get answers null for a missing name, where Value without a default raises.
  EXPECT_EQ(p->Get("missing").get(), nullptr);

  // asBinary turns a text into a byte array; a stream is stored as its bytes.
  p->Add("bin", Variant("AB"), true);
  EXPECT_TRUE(p->Value("bin").IsArray());
  TMemoryStream s("xyz");
  // Moves the stream off its start: all of "xyz" must be stored, not just the "z" left after
  // position 2.
  s.SetPosition(2);
  p->Add("stream", &s);
  EXPECT_EQ(p->Value("stream").Bytes(), "xyz");
  // The cast selects the stream overload. A null stream keeps the entry but leaves its value
  // unassigned.
  p->Add("stream", static_cast<TStream*>(nullptr));
  EXPECT_TRUE(p->Value("stream").IsEmpty());
}

TEST(ParametersTest, MissingParametersRaise) {
  RefPtr<TParameters> p = NewParams();
  p->Add("a", Variant(1));
  // The list holds one entry, so position 1 is the first past the end and -1 lies before the
  // start. Value and PValue raise alike, and the message names what was asked for.
  const struct {
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {[&] { p->Value("b"); }, "Mandatory parameter b is missing"},
      {[&] { p->PValue("b"); }, "Mandatory parameter b is missing"},
      {[&] { p->Value(1); }, "Parameter at position 1 is missing"},
      {[&] { p->PValue(-1); }, "Parameter at position -1 is missing"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached when the call did not raise; ADD_FAILURE notes it and lets the remaining cases
      // run.
      ADD_FAILURE() << c.message;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  // With a default given, a missing name is no error.
  EXPECT_EQ(p->Value("b", Variant("dflt")), Variant("dflt"));
  EXPECT_EQ(*p->PValue(0), Variant(1));
}

TEST(ParametersTest, DuplicatesFromTextAssignAndDelete) {
  RefPtr<TParameters> p = NewParams();
  // Reading text does not merge as Add does: "a" and "A" stay separate entries, hence a count of
  // 3.
  p->FromString(R"([{"name":"a","value":1},{"name":"A","value":2},{"name":"b","value":3}])");
  EXPECT_EQ(p->Count(), 3);
  EXPECT_EQ(p->Value("a"), Variant(int64_t{1}));  // the first match

  RefPtr<TParameters> merged = NewParams();
  // Assign merges by name: "a" gets 1, "A" then overwrites it with 2, and "b" follows, so three
  // entries become two.
  merged->Assign(p.get());
  EXPECT_EQ(Names(*merged), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(merged->Value("a"), Variant(int64_t{2}));  // the later duplicate wins
  merged->Assign(nullptr);
  EXPECT_EQ(merged->Count(), 0);

  // Deleting by name takes out every match, here both "a" and "A".
  p->Delete("A");
  EXPECT_EQ(Names(*p), (std::vector<std::string>{"b"}));

  // The class-level Append copies, kinds and duplicates included.
  RefPtr<TParameters> q = NewParams();
  q->Add("x", Variant(1), "k");
  RefPtr<TParameters> copy = NewParams();
  copy->Add("X", Variant(0));
  copy->Append(q.get());
  EXPECT_EQ(Names(*copy), (std::vector<std::string>{"X", "x"}));
  EXPECT_EQ(copy->Parameter(1)->Kind(), "k");
  copy->Append(static_cast<IParameters*>(q.get()));  // the interface Append merges
  EXPECT_EQ(copy->Count(), 2);
}

TEST(ParametersTest, HasValue) {
  // Empty text, null, unassigned and the dates 0 and NoDate count as no value. An integer 0 and a
  // single blank do count, so this is not a test for zero or for visible text.
  const struct {
    Variant value;
    bool has;
  } cases[] = {
      {Variant(""), false},      {Variant::Null(), false},          {Variant(), false},
      {Variant::FromDate(0), false}, {Variant::FromDate(NoDate), false}, {Variant(int32_t{0}), true},
      {Variant(" "), true},
  };
  for (const auto& c : cases) {
    RefPtr<TParameter> p(New<TParameter>());
    p->SetValue(c.value);
    EXPECT_EQ(p->HasValue(), c.has) << VarTypeName(c.value.Type());
  }
}

TEST(ParametersTest, SubParamsSortAndArray) {
  RefPtr<TParameters> p = NewParams();
  for (const char* n : {"e", "B", "d", "a", "C"}) p->Add(n, Variant(n));
  // The range runs from first up to but not including last: {1, 3} gives positions 1 and 2, "B"
  // and "d". A range that reaches outside the five entries gives nothing and is not cut to fit, as
  // {1, 6} and {-1, 2} show.
  const struct {
    int32_t first, last;
    std::vector<std::string> names;
  } cases[] = {{1, 3, {"B", "d"}}, {1, 6, {}}, {0, 0, {}}, {-1, 2, {}}, {5, 5, {}}, {4, 5, {"C"}}};
  for (const auto& c : cases) {
    RefPtr<TParameters> target = NewParams();
    p->SubParams(c.first, c.last, target.get());
    EXPECT_EQ(Names(*target), c.names) << c.first << ".." << c.last;
  }
  // The order ignores case; by character codes "B" and "C" would come before "a".
  p->Sort();
  EXPECT_EQ(Names(*p), (std::vector<std::string>{"a", "B", "C", "d", "e"}));
  std::vector<TParameterRec> array;
  ParametersToArray(p.get(), array);
  ASSERT_EQ(array.size(), 5u);
  EXPECT_EQ(array[1].Name, "B");
  EXPECT_EQ(array[1].Value, Variant("B"));
}

TEST(ParametersTest, ObjectFromAValue) {
  RefPtr<TParameters> p = NewParams();
  p->Add("nested", Variant(R"({"value":3,"text":"t"})"));
  p->Add("empty", Variant::Null());
  p->Add("bytes", Variant::FromBytes(std::string_view("ab")));
  // An absent name gives an empty pointer, while a null value, as for "empty" below, still gives
  // an object with its defaults.
  EXPECT_FALSE(p->Object<test::TNested>("absent"));
  TSmartPointer<test::TNested> n = p->Object<test::TNested>("nested");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->value, 3);
  EXPECT_EQ(n->text, "t");
  TSmartPointer<test::TNested> e = p->Object<test::TNested>("empty");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->value, 0);
  TSmartPointer<TMemoryStream> s = p->Object<TMemoryStream>("bytes");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->ToString(), "ab");
  // The stream is handed over at its start, so a reader gets the first byte without seeking.
  EXPECT_EQ(s->Position(), 0);
}

// ---- Server message --------------------------------------------------------------------------

TEST(ServerMessageTest, WrittenAndRead) {
  RefPtr<TServerMessage> m(New<TServerMessage>(5u, ""));
  // An empty message and an empty parameter list are left out of the text.
  EXPECT_EQ(m->ToString(), R"({"_type":5})");

  RefPtr<TServerMessage> full(New<TServerMessage>(7u, "hello"));
  full->Params()->Add("user", Variant("anna"));
  full->Params()->Add("n", Variant(int32_t{2}));
  const std::string text = full->ToString();
  // Inside a message the parameters take the short form without empty kinds, unlike the list's own
  // plain ToString.
  EXPECT_EQ(text, R"({"_type":7,"_message":"hello","_params":[{"name":"user","value":"anna"},{"name":"n","value":2}]})");

  RefPtr<TServerMessage> back(New<TServerMessage>());
  back->FromString(text);
  EXPECT_EQ(back->Type(), 7u);
  EXPECT_EQ(back->Message(), "hello");
  EXPECT_EQ(back->Params()->Value("user"), Variant("anna"));
  EXPECT_EQ(back->ToString(), text);

  // Keys that are missing reset: no "_message", no "_params".
  back->FromString(R"({"_type":1})");
  EXPECT_EQ(back->Type(), 1u);
  EXPECT_EQ(back->Message(), "");
  EXPECT_EQ(back->Params()->Count(), 0);
  // This text is well-formed, but the type is unsigned and cannot take -5, so the conversion
  // raises. The next text lacks its closing brace and fails as JSON.
  EXPECT_THROW(back->FromString(R"({"_type":-5})"), EConvertError);
  EXPECT_THROW(back->FromString(R"({"_type":5)"), ESerializationError);
}

// ---- Named properties -----------------------------------------------------------------------

TEST(NamedPropertiesTest, ExactNamesAndDuplicates) {
  RefPtr<TNamedProperties> props(New<TNamedProperties>());
  props->Add("a", Variant(1), "first");
  // Unlike in a parameter list, Add makes a second entry for the same name, and Get by name
  // answers the first.
  props->Add("a", Variant(2), "second");
  EXPECT_EQ(props->Count(), 2);
  EXPECT_EQ(props->Get("a")->GetLabel(), "first");
  EXPECT_EQ(props->Get("A").get(), nullptr);
  EXPECT_FALSE(props->Exists("A"));

  RefPtr<TNamedProperty> given(New<TNamedProperty>());
  given->SetName("b");
  given->SetValue(Variant(9));
  given->SetLabel("bee");
  given->SetFlags(3);
  props->Set("b", given.get());  // missing: appended
  EXPECT_EQ(props->Count(), 3);
  given->SetLabel("changed");
  props->Set("b", given.get());  // present: replaced in place
  EXPECT_EQ(props->Count(), 3);
  // Position 2 is where the first Set appended the entry, so the replacement did not move it.
  EXPECT_EQ(props->Get(2)->GetLabel(), "changed");
  EXPECT_EQ(props->Get(2)->GetFlags(), 3);

  RefPtr<TNamedProperties> copy(New<TNamedProperties>());
  // Assign copies duplicates here: both "a" entries arrive, where a parameter list would merge
  // them.
  copy->Assign(props.get());
  EXPECT_EQ(copy->Count(), 3);
  copy->Assign(nullptr);
  EXPECT_EQ(copy->Count(), 0);
}

TEST(NamedPropertiesTest, JsonForm) {
  RefPtr<TNamedProperties> props(New<TNamedProperties>());
  // With no label, value or flags, just the name is written.
  props->Add("only", Variant(), "");
  props->Add("full", Variant("v"), "Full");
  props->Get(1)->SetFlags(4);
  const std::string text = props->ToString();
  EXPECT_EQ(text, R"([{"name":"only"},{"name":"full","label":"Full","value":"v","flags":4}])");
  RefPtr<TNamedProperties> back(New<TNamedProperties>());
  back->Add("stale", Variant(), "");
  back->FromString(text);
  ASSERT_EQ(back->Count(), 2);
  EXPECT_EQ(back->Get(1)->GetFlags(), 4);
  EXPECT_EQ(back->Get(1)->GetValue(), Variant("v"));
  // The text has no "value" for this entry, so it is read back as unassigned, not as null.
  EXPECT_TRUE(back->Get(0)->GetValue().IsEmpty());
}
