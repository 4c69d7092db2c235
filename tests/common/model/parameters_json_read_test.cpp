// A parameter list reads a bare JSON array of entries straight from the text. Every text it
// takes must give the list the general reader gives (the reference here reads each element
// into a lone entry, which the general way reads); every text of another shape, and every
// faulty one, is left to the general way, with its results and errors unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/model/parameters.h"
#include "common/serialization/json_text.h"
#include "common/serialization/serialization_helpers.h"

using namespace velmoran;

namespace {

constexpr TSerializationOptions kOptions = soPreferText | soJSON;

RefPtr<TParameters> ListWithOldEntry() {
  RefPtr<TParameters> list(New<TParameters>());
  list->Add("old", Variant("kept"), "k");
  return list;
}

// The entries the general way reads: each element of the array into a lone entry.
std::vector<RefPtr<TParameter>> ReadOneByOne(const std::string& text) {
  TJsonDocument doc;
  doc.Parse(text);
  std::vector<RefPtr<TParameter>> entries;
  for (uint32_t i = 0; i < doc.Root()->Count; ++i) {
    std::string element;
    AppendNodeJson(element, doc.Root()->Children[i]);
    RefPtr<TParameter> p(New<TParameter>());
    p->FromString(element);
    entries.push_back(p);
  }
  return entries;
}

}  // namespace

TEST(ParametersJsonReadTest, ReadsWhatTheGeneralWayReads) {
  const std::string texts[] = {
      "[]",
      " \r\n\t[ ]\n",
      R"([{"name":"a","value":1,"kind":"key"},{"name":"b","value":"x"},{"kind":"only"}])",
      // Keys in any case and order; a repeated key keeps its last value.
      R"([{"VALUE":1,"Name":"n","value":"second","KIND":"k","name":"m"}])",
      // Unknown members are skipped, nested values included.
      R"([{"extra":{"a":[1,{"b":2,"name":"inner"}]},"name":"n","other":[[],{}],"value":true,"x":null}])",
      // Texts take a number's literal, true, false, null, and nothing from objects and arrays.
      R"([{"name":12.50,"kind":null,"value":false},{"name":true,"kind":{"x":1},"value":null},{"name":[1],"kind":false}])",
      // Values: numbers of every size, typed values, arrays, objects without "value".
      R"([{"name":"u","value":18446744073709551615},{"name":"i","value":-9223372036854775808},)"
      R"({"name":"d","value":2.5e-3},{"name":"w","value":1.0},)"
      R"({"name":"byte","value":{"type":"byte","value":"200"}},)"
      R"({"name":"date","value":{"type":"date","value":"no date"}},)"
      R"({"name":"array","value":[1,"x",null,true]},{"name":"objects","value":[{"a":1},{"b":[2]}]},)"
      R"({"name":"object","value":{"a":{"b":1}}},{"name":"typed","value":{"kind":"array","type":"int","value":[1,2]}}])",
      // Escapes, characters outside the basic plane and a NUL written as an escape.
      R"([{"name":"tab\tq\"u\u00e9\ud83d\ude00","value":"nul\u0000inside","kind":"\/"}])",
      // Blanks everywhere.
      "[ {\n\"name\" : \"a\" ,\r\n \"value\" :\t[ 1 , 2 ] } , { } ]",
  };
  for (const std::string& text : texts) {
    const std::vector<RefPtr<TParameter>> expected = ReadOneByOne(text);
    RefPtr<TParameters> list = ListWithOldEntry();
    ASSERT_TRUE(list->_ReadJsonText(text)) << text;
    ASSERT_EQ(list->Count(), static_cast<int32_t>(expected.size())) << text;
    for (int32_t i = 0; i < list->Count(); ++i) {
      TParameter* p = list->Parameter(i);
      const TParameter& e = *expected[static_cast<size_t>(i)];
      EXPECT_EQ(p->Name(), e.Name()) << text << " #" << i;
      EXPECT_EQ(p->ValueRef(), e.ValueRef()) << text << " #" << i;
      EXPECT_EQ(p->ValueRef().Type(), e.ValueRef().Type()) << text << " #" << i;
      EXPECT_EQ(p->Kind(), e.Kind()) << text << " #" << i;
      EXPECT_EQ(p->Parent(), list.get());
    }
    // The way every caller reads gives the same list.
    RefPtr<TParameters> again = ListWithOldEntry();
    StringToObject(text, again.get(), kOptions);
    EXPECT_EQ(again->ToString(), list->ToString()) << text;
  }
}

TEST(ParametersJsonReadTest, OtherShapesAreLeftToTheGeneralWay) {
  struct Case {
    std::string text;
    std::vector<std::string> names;  // the entries the general way reads
  };
  const Case cases[] = {
      {R"({"name":"a"})", {}},             // not a list: nothing of it is read
      {R"([1,{"name":"a"}])", {"", "a"}},  // an element that is no object gives an empty entry
      {R"([[{"name":"a"}]])", {""}},
      {"", {}},
      {"\xEF\xBB\xBF[]", {}},  // a byte order mark is no blank
  };
  for (const Case& c : cases) {
    RefPtr<TParameters> list = ListWithOldEntry();
    EXPECT_FALSE(list->_ReadJsonText(c.text)) << c.text;
    ASSERT_EQ(list->Count(), 1) << c.text;
    EXPECT_EQ(list->Parameter(0)->Name(), "old");

    RefPtr<TParameters> read(New<TParameters>());
    try {
      read->FromString(c.text);
    } catch (const ESerializationError&) {
      EXPECT_TRUE(c.names.empty()) << c.text;
      continue;
    }
    std::vector<std::string> names;
    for (int32_t i = 0; i < read->Count(); ++i) names.push_back(read->Parameter(i)->Name());
    EXPECT_EQ(names, c.names) << c.text;
  }
}

TEST(ParametersJsonReadTest, FaultyTextLeavesTheListAndRaisesAsBefore) {
  std::string deep = R"([{"name":"a","value":)";
  for (int i = 0; i < 600; ++i) deep += '[';
  for (int i = 0; i < 600; ++i) deep += ']';
  deep += "}]";
  struct Case {
    std::string text;
    std::string message;  // a part of the error
  };
  const Case cases[] = {
      {R"([{"name":"a"})", "Invalid JSON text"},
      {R"([{"name":"a"}] x)", "Invalid JSON text"},
      {R"([{"name":"a",}])", "Invalid JSON text"},
      {std::string(R"([{"name":"a"}])") + '\0' + "[]", "NUL byte at offset 14"},
      {std::string(R"([{"name":"a)") + '\0' + R"("}])", "Invalid JSON text"},
      {deep, "nested deeper than 512 levels"},
  };
  for (const Case& c : cases) {
    RefPtr<TParameters> list = ListWithOldEntry();
    EXPECT_FALSE(list->_ReadJsonText(c.text)) << c.text;
    try {
      StringToObject(c.text, list.get(), kOptions);
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const ESerializationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    ASSERT_EQ(list->Count(), 1) << c.text;
    EXPECT_EQ(list->Parameter(0)->Name(), "old");
    EXPECT_EQ(list->Parameter(0)->ValueRef(), Variant("kept"));
  }

  // A value that cannot be converted is met by the general way, which reports it.
  const std::string unsupported = R"([{"name":"a","value":1},{"name":"b","value":{"type":"no type","value":"1"}}])";
  RefPtr<TParameters> list = ListWithOldEntry();
  EXPECT_FALSE(list->_ReadJsonText(unsupported));
  EXPECT_EQ(list->Parameter(0)->Name(), "old");
  try {
    StringToObject(unsupported, list.get(), kOptions);
    ADD_FAILURE() << "no error";
  } catch (const ESerializationError& e) {
    EXPECT_STREQ(e.what(), "Serialization: Unsupported variant type");
  }
}

TEST(ParametersJsonReadTest, EntriesHeldElsewhereOutliveTheNextRead) {
  RefPtr<TParameters> list(New<TParameters>());
  list->FromString(R"([{"name":"a","value":"first value, long enough to be stored apart","kind":""}])");
  RefPtr<IParameter> held = list->Get(0);
  list->FromString(R"([{"name":"b","value":2,"kind":""},{"name":"c","value":3,"kind":""}])");
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(held->GetName(), "a");
  EXPECT_EQ(held->GetValue(), Variant("first value, long enough to be stored apart"));
  EXPECT_EQ(list->Value("c"), Variant(int64_t{3}));
  held = nullptr;
  list->Delete("b");
  EXPECT_EQ(list->ToString(), R"([{"name":"c","value":3,"kind":""}])");
}
