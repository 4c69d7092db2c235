// The script classes of the group "apps": applications, application lists, arguments and
// commands. Each row names its class, the class it extends, its native class and
// member chain (see chain/script_class_row.h); registry/script_class_groups.cpp calls
// AppClassRows.
#pragma once

#include <vector>

#include "client/script_api/chain/script_class_row.h"

namespace velmoran {

std::vector<TScriptClassRow> AppClassRows();

}  // namespace velmoran
