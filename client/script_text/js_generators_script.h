// JSGenerate_Generators: the start-up script that declares the script classes of the
// server's sequence generators and lists them under `globalThis.generators`; the session
// evaluates it with the other start-up scripts and again after a generator was saved.
//
// The text is "(()=>{" LF, then per generator its code (or "class <name> extends Generator {}"
// when the code is empty), LF, "globalThis.generators.<name> = <name>;" and two LF, and last
// "}) ()". A generator's code comes from the server and is expected to declare the class of
// the generator's name. The name is written into code as an identifier, so a generator whose
// name is no script identifier, is a reserved word, is "Generator" or "globalThis", or repeats
// an earlier generator's name is left out, with one warning (kind 1, 5 frames) through the
// callback; the others stay.
#pragma once

#include <string>

#include "client/script_text/js_error_callback.h"

namespace velmoran {

class IGenerators;

// Each generator's name and code (GetName, GetCode) in the list's order; no list gives the
// script without generators. An exception of the list propagates.
std::string JSGenerate_Generators(IGenerators* generators,
                                  const JSGenerate_ClassTypeDefines_ErrorCallback& on_error = nullptr);

}  // namespace velmoran
