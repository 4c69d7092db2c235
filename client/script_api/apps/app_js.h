// The script class `__app` over TApplication, extending `__record`: the base class of every
// application class. `new` makes the script-form application of the context's session under
// the name of the class being constructed (runnable unless that name is "App"; an "App"
// gets the record's default values). Its members launch instances (newInstance,
// newInstanceAsync), read and write the record's fields (id, createdOn, modifiedOn, name,
// className, label, icon, base, children, path, views), run applications on the server (the
// hidden statics __runOnServer and __runOnServerAsync, resetServerAppRunners) and set or
// fire the instance's event handlers (event, activate, close, click, dblClick, doubleClick,
// contextMenu, keyDown).
//
// Event members take a script function or nothing (undefined and null alike); any other
// value is refused with "App.<member> accepts a function as its handler.".
//
// Threads: the engine's thread. __runOnServerAsync takes the session there, and only its
// request runs on the task pool.
#pragma once

#include <string>

#include "client/binding/handles/script_handles.h"
#include "common/base/variant.h"

namespace velmoran {

class Tv8Context;
class Tv8Engine;
class TApplication;

// The native routines behind the members that do more than forward.
struct TAppJS {
  // The script-form application for the class being constructed.
  static TApplication* _new(Tv8Context* context, const std::string& className);
  // Closes the application and answers a promise: true once it has closed, false when its
  // close handler cancelled; rejected with the message of an error that Close raised or
  // that the close handler raised (the application then stays open). It stays pending
  // while a top-most view has not reported closing.
  static RefPtr<Tv8Promise> _close(Tv8Context* context, TApplication* app);
  // The icon setter: an icon name (looked up in the session's icons; an unknown name clears
  // the icon) or an icon object.
  static void _set_icon(TApplication* app, const Variant& value);
  // The base setter: nothing or "" clears BASE, a text names the base application, a
  // script class or object gives its name (that of its "__desc" when it has one), an
  // application object is taken as it is.
  static void _set_base(TApplication* app, const Variant& value);
};

// The members of `__app`, whose class and parent class the engine has already.
void RegisterAppChain(Tv8Engine& engine);

}  // namespace velmoran
