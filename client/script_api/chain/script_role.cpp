/*
 * Reaches the session behind a script context: the noexcept lookup passes null through, while the
 * reference form builds on it and raises the shared error.
 */
#include "client/script_api/chain/script_role.h"

#include "client/binding/engine/v8_context.h"
#include "platform/exception.h"

namespace velmoran {

TSessionBase* FindScriptContextSession(Tv8Context* context) noexcept { return context ? context->Session() : nullptr; }

TSessionBase& ScriptContextSession(Tv8Context* context) {
  TSessionBase* session = FindScriptContextSession(context);
  if (!session) ScriptRoleMissing();
  return *session;
}

void ScriptRoleMissing() { throw Exception("The script context has no session."); }

}  // namespace velmoran
