// Member access on a native object's script instance as Variants, for the layers below the
// binding: whoever makes a script context hands ScriptMemberAccess() to it (the session, the
// test fixtures), so that Tv8Object::GetScriptMember and SetScriptMember reach the script
// instances of that context's objects (client/binding/engine/script_member_access.h).
//
// Threads: the access runs on the thread of the object's context.
#pragma once

#include "client/binding/engine/script_member_access.h"

namespace velmoran {

// The reads and writes make the object's script instance first when it has none
// (Tv8ObjectHelper::EnsureV8Object) and raise what the engine or the conversion raises.
TScriptMemberAccess ScriptMemberAccess() noexcept;

}  // namespace velmoran
