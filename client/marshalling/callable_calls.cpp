// ICallable of a script function: the callable itself is `this`, the arguments go as Variants
// and the result comes back as an OLE-compatible Variant (ole_promotion.h).
#include "client/marshalling/ole_promotion.h"
#include "client/marshalling/script_calls.h"

namespace velmoran {

// The arguments go on as one vector, so this form serves a count known only at run time, while
// Call0 to Call5 pass each argument separately. As in those forms, the result goes through
// OlePromoted, so the caller gets the same kind of Variant whichever form it picks.
Variant Tv8Callable::Call(const std::vector<Variant>& args) {
  return OlePromoted(CallAsFunction<Variant>(this, args, nullptr, nullptr));
}

// With no arguments, only the result type stands in the template list.
Variant Tv8Callable::Call0() { return OlePromoted(CallAsFunction<Variant>(this, nullptr, nullptr)); }

Variant Tv8Callable::Call1(const Variant& a1) {
  return OlePromoted(CallAsFunction<Variant, Variant>(this, a1, nullptr, nullptr));
}

Variant Tv8Callable::Call2(const Variant& a1, const Variant& a2) {
  // The template list holds the result type and then one Variant per argument: two arguments make
  // three entries, five make six.
  return OlePromoted(CallAsFunction<Variant, Variant, Variant>(this, a1, a2, nullptr, nullptr));
}

Variant Tv8Callable::Call3(const Variant& a1, const Variant& a2, const Variant& a3) {
  return OlePromoted(CallAsFunction<Variant, Variant, Variant, Variant>(this, a1, a2, a3, nullptr, nullptr));
}

Variant Tv8Callable::Call4(const Variant& a1, const Variant& a2, const Variant& a3, const Variant& a4) {
  return OlePromoted(
      CallAsFunction<Variant, Variant, Variant, Variant, Variant>(this, a1, a2, a3, a4, nullptr, nullptr));
}

Variant Tv8Callable::Call5(const Variant& a1, const Variant& a2, const Variant& a3, const Variant& a4,
                           const Variant& a5) {
  return OlePromoted(CallAsFunction<Variant, Variant, Variant, Variant, Variant, Variant>(this, a1, a2, a3, a4, a5,
                                                                                          nullptr, nullptr));
}

}  // namespace velmoran
