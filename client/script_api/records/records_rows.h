// The script classes of the group "records": data classes and their fields, records, record
// lists and their parts, change logs, grantees and rights. Each row names its class, the class
// it extends, its native class and member chain (see chain/script_class_row.h);
// registry/script_class_groups.cpp calls RecordClassRows.
#pragma once

#include <vector>

#include "client/script_api/chain/script_class_row.h"

namespace velmoran {

std::vector<TScriptClassRow> RecordClassRows();

}  // namespace velmoran
