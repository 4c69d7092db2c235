// The late-bound get and call of a native script object (IInvokable of Tv8Object): reading a
// member of, or calling a method on, its script instance by name, with Variant values
// (Tv8Context::InvokeGet and InvokeCall). Their results are OLE-compatible Variants
// (ole_promotion.h).
#pragma once

#include "common/base/v8_object.h"

namespace velmoran {

// Gives obj the late-bound get and call of its context.
void BindLateBoundInvoke(Tv8Object* obj);

}  // namespace velmoran
