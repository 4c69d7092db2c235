// Script classes registered in a test as the program registers them: through their rows of
// the table (client/script_api/registry/script_classes.h), not by a second hand-written list
// of native classes and chains that could drift from the rows.
#pragma once

#include <string>
#include <vector>

#include "client/binding/engine/v8_engine.h"

namespace velmoran::testing {

// Adds the classes named, each with the native class of its row, in registration order; then
// runs their chains in chain order. A name without a row raises a logic error naming it.
void RegisterScriptClassRows(Tv8Engine& engine, const std::vector<std::string>& names);

}  // namespace velmoran::testing
