// The global functions of the script world, registered in one place in their fixed order
// (right after the chain of TransactionScope); their declarations are written by the
// start-up of a context.
#pragma once

namespace velmoran {

class Tv8Engine;

void RegisterGlobalFunctions(Tv8Engine& engine);

}  // namespace velmoran
