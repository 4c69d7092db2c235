// The table of the script classes: every class of the script interface with its native
// class and the class it extends, in registration order (the engine's class order, the order
// of the globals and of the class declarations), and the order in which their member chains
// run. The rows come from the groups (script_class_groups.h), the two orders from
// registration_order.inc and chain_order.inc, one name a line. Rows and orders must agree:
// every row once in each order, every name of an order one row, every parent a row.
//
// Threads: the engine's thread.
#pragma once

#include <string>
#include <vector>

#include "client/script_api/chain/script_class_row.h"

namespace velmoran {

class Tv8Engine;
class TDeclarationBuffer;

// The class names in registration order and in the order their chains run, as written.
const std::vector<std::string>& ScriptClassRegistrationOrder();
const std::vector<std::string>& ScriptClassChainOrder();

// The rows of all groups in registration order; raises a logic error naming the class when
// the rows and the orders disagree.
const std::vector<TScriptClassRow>& ScriptClassTable();

// Adds every class of the table to the engine, then runs the chains in chain order; after
// each chain the declaration buffer (when given) hears of the class. The global functions
// are registered after the chain that script_functions.h names.
void RegisterScriptClasses(Tv8Engine& engine, TDeclarationBuffer* declarations);

// Runs the member chain of one row of the table. The class (and its parent) must be added
// to the engine already.
void RunScriptClassChain(Tv8Engine& engine, const TScriptClassRow& row);

}  // namespace velmoran
