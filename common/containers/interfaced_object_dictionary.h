// TInterfacedObjectDictionary<K, V>: a hash dictionary from K to counted objects (V
// derives from TInterfacedObject) that holds one reference on each value. A value gains
// a reference when it enters (Add, the new value of a replacement) and drops one when it
// leaves by removal, replacement or clearing (and when the dictionary is destroyed). A
// value taken out with ExtractPair keeps the dictionary's reference, which passes to the
// caller.
//
// Threads: one thread at a time.
#pragma once

#include <type_traits>

#include "common/containers/generic_dictionary.h"
#include "common/base/interfaced_object.h"

namespace velmoran {

template <class K, class V, class Hash = std::hash<K>, class KeyEqual = std::equal_to<K>>
class TInterfacedObjectDictionary : public TDictionary<K, V*, Hash, KeyEqual> {
  static_assert(std::is_base_of_v<TInterfacedObject, V>, "values must be counted objects");

public:
  TInterfacedObjectDictionary() = default;
  ~TInterfacedObjectDictionary() override { this->Clear(); }

protected:
  void ValueNotify(V* const& value, TCollectionNotification action) override {
    if (!value) return;
    auto* counted = static_cast<TInterfacedObject*>(value);
    if (action == TCollectionNotification::cnAdded)
      counted->__AddRef();
    else if (action == TCollectionNotification::cnRemoved)
      counted->__Release();
  }
};

}  // namespace velmoran
