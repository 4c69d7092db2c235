// TObjectDictionary<K, V>: a hash dictionary from K to objects of class V that frees the
// values it holds when it owns them. A value is freed when it leaves by removal,
// replacement or clearing (and when the dictionary is destroyed); Detach takes values out
// without freeing them.
//
// Threads: one thread at a time.
#pragma once

#include <vector>

#include "common/containers/generic_dictionary.h"
#include "common/base/interfaced_object.h"

namespace velmoran {

template <class K, class V, class Hash = std::hash<K>, class KeyEqual = std::equal_to<K>>
class TObjectDictionary : public TDictionary<K, V*, Hash, KeyEqual> {
  using Base = TDictionary<K, V*, Hash, KeyEqual>;

public:
  explicit TObjectDictionary(bool valueOwner = true) : fValueOwner(valueOwner) {}
  ~TObjectDictionary() override {
    try {
      this->Clear();
    } catch (...) {
      // A value that cannot be freed (a counted object still referenced) stays alive.
    }
  }

  bool OwnsValues() const noexcept { return fValueOwner; }

  // Removes every entry whose value is the given object, without freeing it.
  void Detach(V* value) {
    std::vector<K> keys;
    for (const auto& [k, v] : *this)
      if (v == value) keys.push_back(k);
    fDetaching = true;
    try {
      for (const K& key : keys) this->Remove(key);
    } catch (...) {
      fDetaching = false;
      throw;
    }
    fDetaching = false;
  }

protected:
  void ValueNotify(V* const& value, TCollectionNotification action) override {
    if (action == TCollectionNotification::cnRemoved && fValueOwner && !fDetaching && value)
      FreeObject(value);
  }

private:
  bool fValueOwner;
  bool fDetaching = false;
};

}  // namespace velmoran
