// The start-up scripts of a script context: the texts that complete the script interface
// when the session creates its context (TSession::JSContextCreate, session_startup.cpp), in
// the order they run:
//   1 "$classesBase.mjs"      classes derived from the native base classes (__Class,
//                             __Field, __Record, __App, __Grantee, __Query), HTTPResponse,
//                             the global functions, iterators, array methods and the
//                             registrations of the derived classes
//   2 "__classesBase2.js"     the short aliases of the global objects
//   3 "$classesInit.js"       the import of every system data class's module
//   4 "__classesBase3.js"     the classes Converter and Signer
//   5 "classesBase4.js"       the import of Container
//   6 "__classesPostInit.js"  the initialisation of every system data class
//   7 "$generators.js"        the generator functions (client/binding/js_generators_script.h)
// and the clean-up script "__classesBase.cleanup.js" of the context's teardown.
//
// Only produces text. Every class name handed in is written into code as an identifier and
// must be one (IsScriptIdentifier, client/binding/js_text.h): the session leaves the others
// out before it calls these.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmoran {

// The names the scripts run under, in the folders given (each ending with "/").
struct TStartupScriptNames {
  static std::string ClassesBase(const std::string& appsRootDir) { return appsRootDir + "$classesBase.mjs"; }
  static std::string Aliases(const std::string& appsRootDir) { return appsRootDir + "__classesBase2.js"; }
  static std::string ClassesInit(const std::string& cacheRootDir) { return cacheRootDir + "Classes/$classesInit.js"; }
  static std::string ConverterSigner(const std::string& appsRootDir) { return appsRootDir + "__classesBase3.js"; }
  static std::string Container(const std::string& appsRootDir) { return appsRootDir + "classesBase4.js"; }
  static std::string PostInit(const std::string& cacheRootDir) { return cacheRootDir + "__classesPostInit.js"; }
  static std::string Generators(const std::string& appsRootDir) { return appsRootDir + "$generators.js"; }
  static std::string Cleanup(const std::string& cacheRootDir) { return cacheRootDir + "__classesBase.cleanup.js"; }
};

// Script 1. In developer mode `declarations` receives the declarations of the base types and
// of the derived classes, HTTPResponse and the global functions; else it is left as it is.
// The classes named in `iterableClasses` (those whose declaration promises
// "[Symbol.iterator]") are given the array iterator where they have none.
std::string StartupClassesBaseScript(bool developerMode, std::string& declarations,
                                     const std::vector<std::string>& iterableClasses);

// Script 2 and, for developer mode, its declarations.
std::string StartupAliasesScript();
std::string StartupAliasesDeclarations();

// Script 3: imports the module "class:<name>" of every system class and puts its two classes
// on the global object; in developer mode a module that fails is logged, unloaded and loaded
// again in safe mode. An async function that the evaluation waits for.
std::string StartupClassesInitScript(const std::vector<std::string>& systemClasses, bool developerMode);

// Scripts 4 and 5.
std::string StartupConverterSignerScript();
std::string StartupContainerScript();

// Script 6: awaits __initialize() of every system class; in developer mode a failure is
// shown to the user instead of failing the script.
std::string StartupPostInitScript(const std::vector<std::string>& systemClasses, bool developerMode);

// The clean-up script: the storages and generators, then the system classes from the last
// to the first, taken off the global object. Lines end with CR LF.
std::string StartupCleanupScript(const std::vector<std::string>& systemClasses);

// The member descriptions attached to the classes __Class, __Record and __Query after
// script 1, as (member, declaration) pairs; __Query has two more than the other two.
std::vector<std::pair<std::string, std::string>> StartupJoinDescriptions();
std::vector<std::pair<std::string, std::string>> StartupQueryDescriptions();
// The description of the engine's global function debugBreak.
inline constexpr const char* kDebugBreakDescription = "function debugBreak(): void";

}  // namespace velmoran
