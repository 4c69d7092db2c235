#include "client/marshalling/script_calls.h"

namespace velmoran {

Variant Tv8Callable::Call(const std::vector<Variant>& args) {
  return CallAsFunction<Variant>(this, args, nullptr, nullptr);
}

Variant Tv8Callable::Call0() { return CallAsFunction<Variant>(this, nullptr, nullptr); }

Variant Tv8Callable::Call1(const Variant& a1) { return CallAsFunction<Variant, Variant>(this, a1, nullptr, nullptr); }

Variant Tv8Callable::Call2(const Variant& a1, const Variant& a2) {
  return CallAsFunction<Variant, Variant, Variant>(this, a1, a2, nullptr, nullptr);
}

Variant Tv8Callable::Call3(const Variant& a1, const Variant& a2, const Variant& a3) {
  return CallAsFunction<Variant, Variant, Variant, Variant>(this, a1, a2, a3, nullptr, nullptr);
}

Variant Tv8Callable::Call4(const Variant& a1, const Variant& a2, const Variant& a3, const Variant& a4) {
  return CallAsFunction<Variant, Variant, Variant, Variant, Variant>(this, a1, a2, a3, a4, nullptr, nullptr);
}

Variant Tv8Callable::Call5(const Variant& a1, const Variant& a2, const Variant& a3, const Variant& a4,
                           const Variant& a5) {
  return CallAsFunction<Variant, Variant, Variant, Variant, Variant, Variant>(this, a1, a2, a3, a4, a5, nullptr,
                                                                              nullptr);
}

}  // namespace velmoran
