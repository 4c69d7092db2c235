// The script class Command over TCommand: a user command that a script builds from a
// command descriptor (`new Command({ label, command, ... })`, see client/session/command.h)
// to hand to the commands of applications, views and records. Its properties read the
// command: group, label (a label function is called), shortcut, icon (the name of the
// session's icon, "" without one), visible, enabled and checked (functions are called).
// They have no setters.
//
// Threads: the engine's thread.
#pragma once

#include "common/base/variant.h"

namespace velmoran {

class Tv8Context;
class Tv8Engine;
class TCommand;

struct TCommandJS {
  // The command of the context's session, without owner, for the descriptor: a new one over
  // a plain script object, the command itself for a Command (its owner cleared); anything
  // else is refused with "Command accepts a command descriptor object: new Command({ label,
  // command, ... })."
  static TCommand* _new(Tv8Context* context, const Variant& descriptor);
};

// The members of Command, whose class the engine has already.
void RegisterCommandChain(Tv8Engine& engine);

}  // namespace velmoran
