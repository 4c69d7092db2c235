// A fresh session whose engine has the whole script interface registered the way the program
// registers it (JSExportClasses), for the tests whose subject is that registration.
#pragma once

#include <functional>

#include "app_engine_session.h"

namespace velmoran::testing {

// Runs the check with such a session, in developer mode or not. The check runs on a thread of
// its own: a thread has one engine at most, and the fixture's lives on the main thread. An
// exception that leaves the check or the set-up fails the test.
void WithExportedSession(bool developer, const std::function<void(TAppEngineSession&)>& check);

}  // namespace velmoran::testing
