/*
 * Checks the array helpers on plain vectors: one table of searches drives both IndexOf and
 * Contains, and Filter runs on a short list and on an empty one.
 */
#include "common/base/array_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmoran;

namespace {

struct SearchCase {
  std::vector<std::string> values;
  std::string value;
  int32_t index;
};

const SearchCase kSearchCases[] = {
    {{}, "a", -1},
    {{"x", "abc", "abc"}, "abc", 1},  // the first of two equal strings
    {{"ABC"}, "abc", -1},             // exact, case-sensitive
    {{"a", "b", "c"}, "c", 2},
};

}  // namespace

TEST(ArrayUtilsTest, IndexOfAndContains) {
  for (const SearchCase& c : kSearchCases) {
    EXPECT_EQ(TArrayUtils::IndexOf(c.values, c.value), c.index) << c.value;
    EXPECT_EQ(TArrayUtils::Contains(c.values, c.value), c.index >= 0) << c.value;
  }
}

TEST(ArrayUtilsTest, FilterKeepsOrderAndSeesIndexes) {
  const std::vector<int> values{10, 11, 12, 13, 14};
  // Positions 0, 2 and 4 pass by index and 13 by value, so 11 drops out. The index counts input
  // elements, not those kept so far.
  EXPECT_EQ(TArrayUtils::Filter(values, [](int32_t index, const int& v) { return index % 2 == 0 || v == 13; }),
            (std::vector<int>{10, 12, 13, 14}));
  EXPECT_TRUE(TArrayUtils::Filter(std::vector<int>{}, [](int32_t, const int&) { return true; }).empty());
}
