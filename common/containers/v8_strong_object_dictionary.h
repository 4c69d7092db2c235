// Tv8StrongObjectDictionary<K, V>: a hash dictionary from K to script objects (V derives
// from Tv8Object) that keeps the script instance of each value strong while the value is
// in it. A value that enters (Add, the new value of a replacement) gains one reference and
// a strong request; a value that leaves by removal, replacement or clearing (and when the
// dictionary is destroyed) gets a weak request and loses that reference. A value taken out
// with ExtractPair gets its weak request too, but keeps the dictionary's reference, which
// passes to the caller.
//
// Threads: one thread at a time, the thread of the values' script context.
#pragma once

#include <type_traits>

#include "common/base/v8_object.h"
#include "common/containers/generic_dictionary.h"

namespace velmoran {

template <class K, class V, class Hash = std::hash<K>, class KeyEqual = std::equal_to<K>>
class Tv8StrongObjectDictionary : public TDictionary<K, V*, Hash, KeyEqual> {
  static_assert(std::is_base_of_v<Tv8Object, V>, "values must be script objects");

public:
  Tv8StrongObjectDictionary() = default;
  ~Tv8StrongObjectDictionary() override { this->Clear(); }

protected:
  void ValueNotify(V* const& value, TCollectionNotification action) override {
    if (!value) return;
    Tv8Object* obj = value;
    switch (action) {
      case TCollectionNotification::cnAdded:
        obj->__AddRef();
        obj->MakeStrong();
        break;
      case TCollectionNotification::cnRemoved:
        obj->MakeWeak();
        obj->__Release();
        break;
      case TCollectionNotification::cnExtracted:
        obj->MakeWeak();
        break;
    }
  }
};

}  // namespace velmoran
