// The TypeScript declarations of the script classes that JSGenerate_Class writes for a data
// class (client/binding/js_class_script.h), for the declaration file of script authors.
//
// The declarations of an ordinary class live inside the module declaration of its specifier
// ("class:" and the script name), which imports the ordinary classes it refers to; those of
// a system class (name beginning with "SYS$") are global, and its module declaration only
// re-exports them. The text passes the compiler's check over the declarations of the base
// types it refers to: setters carry no result type, asynchronous members return a Promise,
// and nothing inside a module declaration is marked "declare".
//
// Only produces text: no request, no state; may run on any thread.
#pragma once

#include <string>
#include <vector>

#include "client/script_text/js_class_family.h"

namespace velmoran {

class IDataClass;

// The declarations of the four classes of the data class. collectionExtra is appended to the
// collection class's body as it is. The error callback hears of unknown looked-up classes
// (kind 2) and of refused script names (kind 1); a refused script name of the class itself,
// its base or its root gives "".
std::string JSGenerate_ClassTypeDefines(IDataClass* dataClass, const std::string& collectionExtra,
                                        const JSGenerate_ClassTypeDefines_ErrorCallback& onError);

// The member declarations of a collection class's array-like methods for the class's script
// name, without indentation and without the closing ";", leaving out the lines whose keys
// (the method names; "[Symbol.iterator]" and "readonly" for length) are excluded.
std::vector<std::string> JSGenerate_ClassArrayManipulationMethodsTypeDefines(const std::string& jsClass,
                                                                             const std::vector<std::string>& excluded);

// The static query members of a record class, one line each ending in CR LF.
std::string JSGenerate_ClassQuerySupport(const std::string& jsClass);

}  // namespace velmoran
