// The rows of the script classes and their two orders agree: every row of every group stands
// once in the registration order and once in the chain order, every name of each order has
// exactly one row, every parent is a class and every row has its native class. A fault names
// the class (and its group).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/script_api/registry/script_class_groups.h"
#include "client/script_api/registry/script_classes.h"

using namespace velmoran;

namespace {

struct TGroupRow {
  std::string group;
  TScriptClassRow row;
};

std::vector<TGroupRow> AllRows() {
  std::vector<TGroupRow> rows;
  for (const TScriptClassGroup& group : ScriptClassGroups())
    for (const TScriptClassRow& row : group.rows()) rows.push_back({group.name, row});
  return rows;
}

const struct {
  const char* name;
  const std::vector<std::string>& (*names)();
} kOrders[] = {
    {"registration order", &ScriptClassRegistrationOrder},
    {"chain order", &ScriptClassChainOrder},
};

TEST(ScriptClassRegistryTest, EveryRowStandsOnceInEachOrder) {
  const std::vector<TGroupRow> rows = AllRows();
  ASSERT_FALSE(rows.empty());
  for (const auto& order : kOrders) {
    const std::vector<std::string>& names = order.names();
    for (const TGroupRow& r : rows)
      EXPECT_EQ(std::count(names.begin(), names.end(), r.row.name), 1)
          << "the class " << r.row.name << " (group " << r.group << ") in the " << order.name;
  }
}

TEST(ScriptClassRegistryTest, EveryNameOfEachOrderHasExactlyOneRow) {
  const std::vector<TGroupRow> rows = AllRows();
  for (const auto& order : kOrders) {
    for (const std::string& name : order.names()) {
      std::vector<std::string> groups;
      for (const TGroupRow& r : rows)
        if (name == r.row.name) groups.push_back(r.group);
      EXPECT_EQ(groups.size(), 1u) << "the class " << name << " of the " << order.name << " has rows in "
                                   << ::testing::PrintToString(groups);
    }
  }
}

TEST(ScriptClassRegistryTest, EveryParentIsAClassAndEveryRowHasItsNativeClass) {
  const std::vector<TGroupRow> rows = AllRows();
  for (const TGroupRow& r : rows) {
    EXPECT_NE(r.row.native, nullptr) << "the class " << r.row.name << " (group " << r.group << ")";
    if (!*r.row.parent) continue;
    const bool known =
        std::any_of(rows.begin(), rows.end(), [&](const TGroupRow& other) { return std::string(r.row.parent) == other.row.name; });
    EXPECT_TRUE(known) << "the class " << r.row.name << " (group " << r.group << ") extends " << r.row.parent;
  }
}

// The table is the rows in registration order.
TEST(ScriptClassRegistryTest, TheTableIsTheRowsInRegistrationOrder) {
  const std::vector<TScriptClassRow>& table = ScriptClassTable();
  const std::vector<std::string>& names = ScriptClassRegistrationOrder();
  ASSERT_EQ(table.size(), names.size());
  EXPECT_EQ(table.size(), AllRows().size());
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].name, names[i]) << "position " << i;
}

}  // namespace
