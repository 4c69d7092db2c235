/*
 * Merges the rows of all groups into one table, checks it against the two order lists, and
 * registers the classes on an engine from it. The checked table is built once, at first use, and
 * shared by all engines; a disagreement raises a logic error before any class is added.
 * Registration then takes two passes, first adding every class and then running the chains.
 */
#include "client/script_api/registry/script_classes.h"

#include <map>
#include <stdexcept>

#include "client/script_api/registry/declaration_file.h"
#include "client/script_api/registry/script_class_groups.h"
#include "client/script_api/registry/script_functions.h"

namespace velmoran {

namespace {

// The included file is the inside of this initializer list, so it must hold quoted names separated
// by commas.
const std::vector<std::string> kRegistrationOrder = {
#include "client/script_api/registry/registration_order.inc"
};

const std::vector<std::string> kChainOrder = {
#include "client/script_api/registry/chain_order.inc"
};

// Every name of the order once, each with a row; the positions of the rows.
std::vector<size_t> Positions(const std::vector<std::string>& order, const char* orderName,
                              const std::map<std::string, size_t>& rows) {
  std::vector<size_t> positions;
  std::map<std::string, int> seen;
  for (const std::string& name : order) {
    // The old count is tested before it is raised: 0 lets the first mention pass, 1 refuses the
    // second.
    if (seen[name]++) throw std::logic_error("the script class " + name + " is named twice in the " + orderName);
    const auto row = rows.find(name);
    if (row == rows.end()) throw std::logic_error("the script class " + name + " of the " + orderName + " has no row");
    positions.push_back(row->second);
  }
  // The reverse check: with rows A and B and an order of only B, the loop above passes and A is
  // caught here.
  for (const auto& [name, position] : rows)
    if (!seen.count(name)) throw std::logic_error("the script class " + name + " is missing from the " + orderName);
  return positions;
}

struct TRegistry {
  std::vector<TScriptClassRow> table;  // registration order
  std::vector<size_t> chains;          // positions in the table, in chain order
};

TRegistry MakeRegistry() {
  std::vector<TScriptClassRow> rows;
  std::map<std::string, size_t> byName;
  for (const TScriptClassGroup& group : ScriptClassGroups()) {
    for (const TScriptClassRow& row : group.rows()) {
      if (!row.native || !row.chain)
        throw std::logic_error(std::string("the script class ") + row.name + " of the group " + group.name +
                               (row.native ? " has no member chain" : " has no native class"));
      // rows.size() is the index the row gets from the push_back below, so the name and its
      // position stay in step.
      if (!byName.emplace(row.name, rows.size()).second)
        throw std::logic_error(std::string("the script class ") + row.name + " has two rows");
      rows.push_back(row);
    }
  }
  // Runs after all groups are read, because a parent may come from a later group than its child.
  // An empty parent name means the class extends none.
  for (const TScriptClassRow& row : rows)
    if (*row.parent && !byName.count(row.parent))
      throw std::logic_error(std::string("the script class ") + row.name + " extends " + row.parent +
                             ", which has no row");
  TRegistry registry;
  for (const size_t position : Positions(kRegistrationOrder, "registration order", byName))
    registry.table.push_back(rows[position]);
  // Chain positions must index the reordered table, not the rows as collected. With rows A, B, C
  // and registration order C, A, B, the table maps C to 0, A to 1 and B to 2; a chain order B, C,
  // A then gives 2, 0, 1.
  std::map<std::string, size_t> tablePositions;
  for (size_t i = 0; i < registry.table.size(); ++i) tablePositions.emplace(registry.table[i].name, i);
  registry.chains = Positions(kChainOrder, "chain order", tablePositions);
  return registry;
}

const TRegistry& Registry() {
  // If MakeRegistry throws, the static stays unset and the next call builds it again, so the error
  // repeats.
  static const TRegistry registry = MakeRegistry();
  return registry;
}

}  // namespace

const std::vector<std::string>& ScriptClassRegistrationOrder() { return kRegistrationOrder; }
const std::vector<std::string>& ScriptClassChainOrder() { return kChainOrder; }
const std::vector<TScriptClassRow>& ScriptClassTable() { return Registry().table; }

void RegisterScriptClasses(Tv8Engine& engine, TDeclarationBuffer* declarations) {
  const TRegistry& registry = Registry();
  // All classes are added before the first chain runs, so a chain can look up its parent wherever
  // that stands in either order.
  for (const TScriptClassRow& row : registry.table) row.native->add(engine, row.name);
  for (const size_t position : registry.chains) {
    const TScriptClassRow& row = registry.table[position];
    RunScriptClassChain(engine, row);
    if (declarations) declarations->AfterChain(row, *engine.GetClass(row.name));
    // Compared as text, since comparing two character pointers would compare addresses. The
    // functions come after the buffer has heard of this class and before the next chain starts.
    if (std::string(row.name) == kScriptFunctionsAfter) RegisterScriptFunctions(engine);
  }
}

void RunScriptClassChain(Tv8Engine& engine, const TScriptClassRow& row) { row.chain(engine); }

}  // namespace velmoran
