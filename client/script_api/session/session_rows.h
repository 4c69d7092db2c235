// The script classes of the group "session": the session, its context and notes. Each row
// names its class, the class it extends, its native class and member chain (see
// chain/script_class_row.h); registry/script_class_groups.cpp calls SessionClassRows.
#pragma once

#include <vector>

#include "client/script_api/chain/script_class_row.h"

namespace velmoran {

std::vector<TScriptClassRow> SessionClassRows();

}  // namespace velmoran
