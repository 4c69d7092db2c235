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
      // Empty names come through, so that the package refuses them.
      {"[a,,b]", {"a", "", "b"}},
      {"[a,]", {"a", ""}},
      {"[\"\"]", {""}},
  };
  for (const TCase& c : cases) EXPECT_EQ(ReadBracketedList(c.text), c.names) << c.text;
}

}  // namespace
}  // namespace velmoran
