// JSGenerate_Class: the script text of the four script classes of one data class (see
// client/binding/js_class_family.h), their imports and their registration with the engine.
//
// The text uses the base script's AttributeRawType and __safeBoolToString, the start-up
// script's __Record, __Records, __App, __Apps, __Grantee, __Grantees, __Class and __Field,
// ObjectLocalization, Attributes and performLocalization, the native classes' __getV, __setV,
// __getL, __setL and __getD, the module loader's importFromCache and the engine's
// __register_class_derived_from_... functions.
//
// Only produces text: no request, no evaluation, no state; may run on any thread.
#pragma once

#include <string>

#include "client/script_text/js_class_family.h"

namespace velmoran {

class IDataClass;

// exportClasses: every class head begins with "export class" (the text is a module);
// asVariables (without export): the classes are class expressions assigned to variables;
// importFromCache: dependencies are taken with importFromCache in "let" statements instead
// of static imports (the text is evaluated as a block); omitScript: the class's own script
// is left out of the record class; collectionExtra closes the collection class's body.
// The error callback hears of unknown looked-up classes (kind 2) and of refused script names
// (kind 1); a refused script name of the class itself, its base or its root gives "".
std::string JSGenerate_Class(IDataClass* dataClass, bool exportClasses, bool asVariables, bool importFromCache,
                             bool omitScript, const std::string& collectionExtra,
                             const JSGenerate_ClassTypeDefines_ErrorCallback& onError);

}  // namespace velmoran
