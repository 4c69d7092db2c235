/*
 * Feeds the same nodes and dependency pairs to two sorters, one that matches elements by a
 * comparison function and one that matches them by name, and pins the exact output order of each.
 * Nodes are added before the pairs that mention them, then Sort appends to the caller's list.
 * Cycles must raise and leave that list as it was. Two further tests cover repeated nodes, removed
 * pairs and unknown nodes, where the sorters differ: one raises, the other traces a line and goes
 * on.
 */
#include "common/containers/topological_sort.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace velmoran;

namespace {

using Names = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;  // (node, depends on)

struct SortCase {
  const char* name;
  Names nodes;
  Pairs dependencies;
  Names output;       // what the output list holds before the sort
  // For a cycle this equals the list before the sort: TwoCycle expects just "kept", although C is
  // in no pair and could have been placed.
  Names sorted;       // TTopologicalSort: the output afterwards
  // The sorters differ when the output already holds an element: starting from B, the plain one
  // appends C, B, A, while the named one skips the second B and ends with B, C, A.
  Names namedSorted;  // TNamedTopologicalSort, when it differs (else empty)
  bool cycle = false;
};

// Nodes in no pair come first, so IndependentFirst gives C before B and A. The order is pinned
// more tightly than the pairs demand: Diamond expects D, C, B, A, though D, B, C, A would satisfy
// them too.
const SortCase kCases[] = {
    {"NoPairsKeepTheOrderOfAdding", {"A", "B", "C"}, {}, {}, {"A", "B", "C"}, {}},
    {"IndependentFirst", {"A", "B", "C"}, {{"A", "B"}}, {}, {"C", "B", "A"}, {}},
    {"Chain", {"A", "B", "C"}, {{"A", "B"}, {"B", "C"}}, {}, {"C", "B", "A"}, {}},
    {"SelfDependencyIgnored", {"A", "B", "C"}, {{"A", "A"}}, {}, {"A", "B", "C"}, {}},
    {"Diamond", {"A", "B", "C", "D"}, {{"A", "B"}, {"A", "C"}, {"B", "D"}, {"C", "D"}}, {},
     {"D", "C", "B", "A"}, {}},
    {"DuplicatePairs", {"A", "B"}, {{"A", "B"}, {"A", "B"}}, {}, {"B", "A"}, {}},
    {"AppendsToTheOutput", {"A", "B", "C"}, {{"A", "B"}}, {"B"}, {"B", "C", "B", "A"}, {"B", "C", "A"}},
    {"TwoCycle", {"A", "B", "C"}, {{"A", "B"}, {"B", "A"}}, {"kept"}, {"kept"}, {}, true},
    {"CycleBehindAResolvedPair", {"A", "B", "C", "D"}, {{"D", "A"}, {"A", "B"}, {"B", "C"}, {"C", "A"}},
     {}, {}, {}, true},
};

class TopologicalSortTable : public ::testing::TestWithParam<SortCase> {};

}  // namespace

TEST_P(TopologicalSortTable, BySorter) {
  const SortCase& c = GetParam();
  TTopologicalSort<std::string> sorter([](const std::string& a, const std::string& b) { return a == b; });
  for (const auto& n : c.nodes) sorter.AddNode(n);
  for (const auto& [node, dependsOn] : c.dependencies) sorter.AddDependency(node, dependsOn);
  Names output = c.output;
  if (c.cycle) {
    try {
      sorter.Sort(output);
      // FAIL returns from the test function instead of throwing, so the catch below cannot hide a
      // missing exception.
      FAIL() << "a cycle must fail";
    } catch (const EAssertionFailed& e) {
      // Searching backwards from position 0 tests for a prefix; the message goes on with the
      // dependencies left.
      EXPECT_EQ(e.Message().rfind("Cycle (circular dependency) detected, cannot sort further. Dependencies left:\n", 0), 0u)
          << e.Message();
    }
    EXPECT_FALSE(sorter.CanBeSorted());
  } else {
    sorter.Sort(output);
    EXPECT_TRUE(sorter.CanBeSorted());
  }
  EXPECT_EQ(output, c.sorted);
}

TEST_P(TopologicalSortTable, ByName) {
  const SortCase& c = GetParam();
  TNamedTopologicalSort<std::string> sorter;
  for (const auto& n : c.nodes) EXPECT_TRUE(sorter.AddNode(n, n));
  for (const auto& [node, dependsOn] : c.dependencies) sorter.AddDependency(node, dependsOn);
  Names output = c.output;
  if (c.cycle) {
    try {
      sorter.Sort(output);
      FAIL() << "a cycle must fail";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Cycle (circular dependency) detected, cannot sort further!");
    }
    EXPECT_FALSE(sorter.CanBeSorted());
  } else {
    sorter.Sort(output);
    EXPECT_TRUE(sorter.CanBeSorted());
  }
  EXPECT_EQ(output, c.namedSorted.empty() ? c.sorted : c.namedSorted);
}

INSTANTIATE_TEST_SUITE_P(TopologicalSort, TopologicalSortTable, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(TopologicalSortTest, NodesAndPairs) {
  // Elements equal by the comparison share one node; the later element is kept.
  TTopologicalSort<std::string> sorter([](const std::string& a, const std::string& b) {
    // Equal sizes are checked first because std::equal takes no end for the second string. The
    // casts matter since tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  });
  sorter.ReserveNodes(10);
  sorter.AddNode("a");
  sorter.AddNode("b");
  sorter.AddNode("A");
  sorter.AddDependency("a", "b");
  sorter.AddDependency("a", "B");
  // One pair is left and still puts b before A. Had both been removed, the order of adding would
  // give A, b.
  sorter.DelDependency("A", "b");  // removes the first of the two pairs
  sorter.DelDependency("A", "x");  // not a node: nothing
  Names output;
  sorter.Sort(output);
  EXPECT_EQ(output, (Names{"b", "A"}));

  TTopologicalSort<std::string> strict([](const std::string& a, const std::string& b) { return a == b; });
  strict.AddNode("A");
  // The first pair has an unknown dependency, the second an unknown node; both must raise.
  for (const auto& [node, dependsOn] : Pairs{{"A", "X"}, {"X", "A"}}) {
    try {
      strict.AddDependency(node, dependsOn);
      FAIL();
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message().rfind("First add node and than its dependencies (topological_sort.h, line ", 0), 0u)
          << e.Message();
    }
  }
}

TEST(TopologicalSortTest, NamedSorterNodesAndUnknownNames) {
  std::vector<std::string> traced;
  TNamedTopologicalSort<int> sorter([&](const std::string& line) { traced.push_back(line); });
  EXPECT_TRUE(sorter.AddNode("A", 1));
  EXPECT_TRUE(sorter.AddNode("B", 2));
  EXPECT_TRUE(sorter.AddNode("C", 3));
  EXPECT_TRUE(sorter.AddNode("a", 4)) << "names are compared exactly";
  // False reports a known name, yet the element is replaced: the output below holds 30, not 3.
  EXPECT_FALSE(sorter.AddNode("C", 30));
  sorter.AddDependency("A", "X");
  sorter.AddDependency("Y", "B");
  sorter.AddDependency("B", "C");
  sorter.AddDependency("A", "B");
  sorter.DelDependency("A", "B");
  EXPECT_EQ(traced, (std::vector<std::string>{"NamedTopologicalSort error: X node noes not exist",
                                              "NamedTopologicalSort error: Y node noes not exist"}));
  std::vector<int> output;
  sorter.Sort(output);
  // Just B on C is left of the pairs. A and a are free and come first as 1 and 4, then C as 30
  // before B as 2.
  EXPECT_EQ(output, (std::vector<int>{1, 4, 30, 2}));
}
