// The script class AppArguments over TApplicationArguments: `new AppArguments()` makes an
// empty bag of the context's session; every string key of an instance reads (undefined when
// absent), writes and enumerates the arguments, names compared without regard to case.
//
// "__proto__" is an argument too: the instance carries a hidden own property of that name
// which reads and writes the argument "__proto__", so that assigning it (as the JSON loader
// does for a text holding that key) never replaces the object's prototype.
// Object.getPrototypeOf still answers the prototype.
//
// Threads: the engine's thread.
#pragma once

namespace velmoran {

class Tv8Engine;

// The members of the class that the engine has already.
void RegisterAppArgumentsChain(Tv8Engine& engine);

}  // namespace velmoran
