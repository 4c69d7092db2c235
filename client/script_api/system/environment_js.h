// The members of the script class "Environment" (native TEnvironmentJS, storage_js.h; the
// prelude calls it `env`): statics only, read from the session of the calling context, the
// process's environment and the running script context.
//
// `password` answers "" unless the setting ScriptsSeePassword allows it (the login token
// stays); the languages come from ICU; the texts that enter generated script (language
// names, record ids) enter it as escaped script literals.
//
// Threads: the engine's thread.
#pragma once

#include <string>

namespace velmoran {

class Tv8Engine;

// The array literal of `languages`: one object per language, code and name as escaped
// script string literals.
std::string LanguagesScript();

void RegisterEnvironmentChain(Tv8Engine& engine);

}  // namespace velmoran
