// The script classes of the group "global": the global object Velmoran (the native half of the
// module loader, openAI). Each row names its class, the class it extends, its native class and
// member chain (see chain/script_class_row.h); registry/script_class_groups.cpp calls
// GlobalClassRows.
#pragma once

#include <vector>

#include "client/script_api/chain/script_class_row.h"

namespace velmoran {

std::vector<TScriptClassRow> GlobalClassRows();

}  // namespace velmoran
