// Member access on a native object's script instance as Variants, for the layers below the
// binding: InstallScriptMemberAccess puts it into the process's Tv8ObjectBinding
// (common/base/v8_object.h), so that Tv8Object::GetScriptMember and SetScriptMember reach
// the script instance. The value record installs it when the program starts.
//
// Threads: the access runs on the thread of the object's context.
#pragma once

namespace velmoran {

// The reads and writes make the object's script instance first when it has none
// (Tv8ObjectHelper::EnsureV8Object) and raise what the engine or the conversion raises.
void InstallScriptMemberAccess() noexcept;

}  // namespace velmoran
