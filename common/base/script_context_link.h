// IScriptContextLink: what a script context does for the native objects shown in it, as the
// layers below the binding see it: naming the session the context serves now, switching an
// object's script instance strong or weak, sealing it, and reading and writing the instance's
// members as Variants. The binding's context implements it
// and enters itself, with its id, among the live contexts (common/base/live_script_contexts.h),
// where Tv8Object finds it by its context's address; tests put a fake context in its place.
//
// Threads: the context's thread.
#pragma once

#include <string>

#include "common/base/variant.h"

namespace velmoran {

class Tv8Object;
class TSessionBase;

class IScriptContextLink {
public:
  // The first session of the engine's session stack; null when the stack is empty.
  virtual TSessionBase* CurrentSession() const noexcept = 0;
  // Makes the object's script instance (not null) strong, so that the engine keeps it and the
  // object alive, or weak again.
  virtual void SwitchInstance(Tv8Object* obj, bool strong) noexcept = 0;
  // Seals the object's script instance (not null): scripts can no longer add or remove its
  // members.
  virtual void SealInstance(Tv8Object* obj) noexcept = 0;
  // Reads / writes the named member of the object's script instance, making the instance first
  // when it has none; failures raise.
  virtual Variant GetMember(Tv8Object* obj, const std::string& name) = 0;
  virtual void SetMember(Tv8Object* obj, const std::string& name, const Variant& value) = 0;
  // Whether the named member of the object's script instance (made first when missing) is a
  // function; failures raise.
  virtual bool FunctionMember(Tv8Object* obj, const std::string& name) = 0;

protected:
  virtual ~IScriptContextLink() = default;
};

}  // namespace velmoran
