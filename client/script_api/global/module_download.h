// The pieces of downloadModule (client/script_api/global/module_download.cpp) that its tests
// reach on their own.
#pragma once

#include <string>

namespace velmoran {

// The script text of the click handler offered with "module does not exist": it opens the module
// manager and searches for the module. The name is written into a backquoted template, so "\", "`"
// and "${" in it are escaped and it stays one plain text.
std::string AddModuleHandlerSource(const std::string& moduleName);

}  // namespace velmoran
