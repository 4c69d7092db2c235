/*
 * Looks up rows of the script class table by name and applies the chosen ones to an engine in two
 * passes, native classes first and chains second.
 */
#include "script_class_rows.h"

#include <algorithm>
#include <stdexcept>

#include "client/script_api/registry/script_classes.h"

namespace velmoran::testing {

namespace {

const TScriptClassRow& RowOf(const std::string& name) {
  const std::vector<TScriptClassRow>& table = ScriptClassTable();
  const auto row = std::find_if(table.begin(), table.end(), [&](const TScriptClassRow& r) { return name == r.name; });
  if (row == table.end()) throw std::logic_error("the script class " + name + " has no row");
  return *row;
}

}  // namespace

void RegisterScriptClassRows(Tv8Engine& engine, const std::vector<std::string>& names) {
  // Looks up every name first, so an unknown one throws before the engine is changed.
  for (const std::string& name : names) RowOf(name);
  const auto named = [&](const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // Walking the table instead of `names` adds a class listed twice only once.
  for (const TScriptClassRow& row : ScriptClassTable())
    if (named(row.name)) row.native->add(engine, row.name);
  for (const std::string& name : ScriptClassChainOrder())
    if (named(name)) RunScriptClassChain(engine, RowOf(name));
}

}  // namespace velmoran::testing
