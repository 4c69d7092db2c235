// TArrayUtils: searches over plain arrays.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace velmoran {

struct TArrayUtils {
  // (index, value) -> keep the element
  template <class T>
  using TArrayFilter = std::function<bool(int32_t, const T&)>;

  // True when some element equals the value (exact, case-sensitive for texts).
  template <class T>
  static bool Contains(const std::vector<T>& values, const std::type_identity_t<T>& value) {
    return IndexOf(values, value) >= 0;
  }
  // The index of the first element equal to the value, or -1.
  template <class T>
  static int32_t IndexOf(const std::vector<T>& values, const std::type_identity_t<T>& value) {
    for (size_t k = 0; k < values.size(); ++k)
      if (values[k] == value) return static_cast<int32_t>(k);
    return -1;
  }
  // The elements for which filter(index, element) is true, in their order.
  template <class T>
  static std::vector<T> Filter(const std::vector<T>& values, const std::type_identity_t<TArrayFilter<T>>& filter) {
    std::vector<T> result;
    for (size_t k = 0; k < values.size(); ++k)
      if (filter(static_cast<int32_t>(k), values[k])) result.push_back(values[k]);
    return result;
  }
};

}  // namespace velmoran
