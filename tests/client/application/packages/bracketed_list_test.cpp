// The name lists of a package folder: written without blanks, quoted only where a name
// needs it, and read back (a JSON array of strings as well).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/application/packages/bracketed_list.h"

namespace velmoran {
namespace {

using TNames = std::vector<std::string>;

TEST(BracketedList, WritesQuotesOnlyWhereANameNeedsThem) {
  struct TCase {
    TNames names;
    const char* text;
  } cases[] = {
      {{}, "[]"},
      {{"Customer"}, "[Customer]"},
      {{"Customer", "Order"}, "[Customer,Order]"},
      {{"Demo.Hello", "two words"}, "[Demo.Hello,\"two words\"]"},
      {{"a,b"}, "[\"a,b\"]"},
      {{"say \"hi\""}, "[\"say \"\"hi\"\"\"]"},
      {{"tab\there"}, "[\"tab\there\"]"},
      {{"Grüße"}, "[Grüße]"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(WriteBracketedList(c.names), c.text);
    EXPECT_EQ(ReadBracketedList(WriteBracketedList(c.names)), c.names) << c.text;
  }
}

TEST(BracketedList, ReadsBlanksQuotesAndJsonArrays) {
  struct TCase {
    const char* text;
    TNames names;
  } cases[] = {
      {"", {}},
      {"[]", {}},
      {"[Customer,Order]", {"Customer", "Order"}},
      {"[Customer Order]", {"Customer", "Order"}},
      {"[ Customer , Order ]", {"Customer", "Order"}},
      {"[\"Customer\", \"Order\"]\n", {"Customer", "Order"}},
      {"[\n  \"Demo.Hello\",\n  \"Demo.Nested\"\n]\n", {"Demo.Hello", "Demo.Nested"}},
      {"[\"two words\",\"say \"\"hi\"\"\"]", {"two words", "say \"hi\""}},
      {"Customer", {"Customer"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReadBracketedList(c.text), c.names) << c.text;
}

// An empty name is never read: the package would take it for a name.
TEST(BracketedList, EmptyNamesAreRefusedOnReading) {
  struct TCase {
    const char* text;
    const char* message;
  } cases[] = {
      {"[a,,b]", "The name list holds an empty name (name 2)."},
      {"[a,]", "The name list holds an empty name (name 2)."},
      {"[\"\"]", "The name list holds an empty name (name 1)."},
      {"[]\"[", "The name list holds an empty name (name 1)."},
      {"[a, \"\" ,b]", "The name list holds an empty name (name 2)."},
  };
  for (const TCase& c : cases) {
    try {
      ReadBracketedList(c.text);
      ADD_FAILURE() << c.text << " was read";
    } catch (const EEmptyListName& e) {
      EXPECT_EQ(e.Message(), c.message) << c.text;
    }
  }
}

// A name that would read back as another one, or not at all, is refused with its name.
TEST(BracketedList, NamesThatWouldNotReadBackAreRefusedOnWriting) {
  struct TCase {
    TNames names;
    const char* refused;  // nullptr: written, and read back the same
  } cases[] = {
      {{"Ya[a["}, "Ya[a["},
      {{"a", "Ya[a["}, "Ya[a["},
      {{"Ya[a[", "a"}, nullptr},
      {{"[x", "y"}, "[x"},
      {{"y", "x]"}, "x]"},
      {{"a", "[", "b"}, nullptr},
      {{"]"}, "]"},
      {{""}, ""},
      {{"a", ""}, ""},
      {{"in[side]", "a]b"}, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    if (!c.refused) {
      EXPECT_EQ(ReadBracketedList(WriteBracketedList(c.names)), c.names);
      continue;
    }
    try {
      WriteBracketedList(c.names);
      ADD_FAILURE() << "written";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(),
                "The name \"" + std::string(c.refused) + "\" cannot be written to a name list: it would read back otherwise.");
    }
  }
}

}  // namespace
}  // namespace velmoran
