// The groups of script classes: each sub-folder of client/script_api that holds classes has
// one function answering the rows of its classes (<group>/<group>_rows.h). A new group gets
// its entry in script_class_groups.cpp; a new class gets its row in its group's rows file
// and its name in registration_order.inc and chain_order.inc.
//
// Threads: any.
#pragma once

#include <vector>

#include "client/script_api/chain/script_class_row.h"

namespace velmoran {

struct TScriptClassGroup {
  const char* name;  // the group's folder
  std::vector<TScriptClassRow> (*rows)();
};

// Every group, in a fixed order.
const std::vector<TScriptClassGroup>& ScriptClassGroups();

}  // namespace velmoran
