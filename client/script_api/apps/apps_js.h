// The script class `__apps` over TApplications, extending `__records`: a list of application
// records. `new` makes an empty list of the data class that the session recorded as
// "SYS$APP" when the script context was made (by its position in the logged user's data
// classes, TSessionCachesAndSettings::AppDataClassPosition), without archive. Elements are read by index
// (undefined outside 0..length-1) and never written by index; the declarations add the
// array-like methods of an "App" list.
//
// Threads: the engine's thread.
#pragma once

namespace velmoran {

class Tv8Engine;

// The members of `__apps`, whose class and parent class the engine has already.
void RegisterAppsChain(Tv8Engine& engine);

}  // namespace velmoran
