// The script classes of the group "system": the operating system, the environment and its
// storages, paths, files, zip archives, native libraries, timers, generators and object
// localizations. Each row names its class, the class it extends, its native class and member
// chain (see chain/script_class_row.h); registry/script_class_groups.cpp calls SystemClassRows.
#pragma once

#include <vector>

#include "client/script_api/chain/script_class_row.h"

namespace velmoran {

std::vector<TScriptClassRow> SystemClassRows();

}  // namespace velmoran
