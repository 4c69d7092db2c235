// ScriptRole<Role>(context): the one role of the session behind a script context that a script
// class uses (client/session/roles/: the record gateway TRecordSession, the script host, the
// login, the caches and settings, the typed lists). A script class includes the header of the
// role it asks for and nothing else of the session; a member that uses two roles asks for each.
//
// Threads: the engine's thread, and a task-pool thread (it only reads the context's session
// pointer).
#pragma once

#include "common/base/v8_object.h"

namespace velmoran {

// The session of the context; null without one.
TSessionBase* FindScriptContextSession(Tv8Context* context) noexcept;
// The session of the context; raises "The script context has no session." without one.
TSessionBase& ScriptContextSession(Tv8Context* context);
// Raises "The script context has no session." (a session that does not play the role asked
// for is no session of this program).
[[noreturn]] void ScriptRoleMissing();

template <class Role>
Role& ScriptRole(Tv8Context* context) {
  auto* role = dynamic_cast<Role*>(&ScriptContextSession(context));
  if (!role) ScriptRoleMissing();
  return *role;
}

// The role of the context's session; null without a session (or one that does not play it).
template <class Role>
Role* FindScriptRole(Tv8Context* context) noexcept {
  return dynamic_cast<Role*>(FindScriptContextSession(context));
}

}  // namespace velmoran
