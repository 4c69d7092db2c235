// The script classes of the group "ui": the user-interface model (the UI object, its session,
// navigation, main view, tool bar, menu, messages and status bar), views, margins and fonts.
// Each row names its class, the class it extends, its native class and member chain (see
// chain/script_class_row.h); registry/script_class_groups.cpp calls UIClassRows.
#pragma once

#include <vector>

#include "client/script_api/chain/script_class_row.h"

namespace velmoran {

std::vector<TScriptClassRow> UIClassRows();

}  // namespace velmoran
