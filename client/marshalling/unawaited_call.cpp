#include "client/marshalling/unawaited_call.h"

#include "client/binding/engine/type_helper.h"
#include "client/marshalling/script_calls.h"

namespace velmoran {

// Through the function's own member "call": a member call delivers its value as it is,
// where a call of the function value waits for a promise to settle.
Variant CallUnawaited(Tv8Callable* function, Tv8Object* self, const std::vector<Variant>& args) {
  return CallUnawaited(function, TTypeHelper::ObjectAsVariant(self), args);
}

Variant CallUnawaited(Tv8Callable* function, const Variant& self, const std::vector<Variant>& args) {
  std::vector<Variant> callArgs;
  callArgs.reserve(args.size() + 1);
  callArgs.push_back(self);
  callArgs.insert(callArgs.end(), args.begin(), args.end());
  return Tv8ObjectHelper::Call<Variant, Variant>(function, "call", callArgs);
}

}  // namespace velmoran
