// The members of the script class "Environment" (native TEnvironmentJS, storage_js.h; the
// prelude calls it `env`): statics only, read from the session of the calling context, the
// process's environment and the running script context.
//
// `password` answers the password the session logged in with, as given: an application runs
// with the user's rights and sees the credentials its run was started with. The languages
// come from ICU; the texts that enter generated script (language names, record ids) enter it
// as escaped script literals.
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
