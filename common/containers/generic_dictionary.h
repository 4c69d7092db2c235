// TDictionary<K, V>: the hash dictionary under TObjectDictionary and
// TInterfacedObjectDictionary. Derived classes learn about every key and value that
// enters or leaves through KeyNotify and ValueNotify: cnAdded for Add and the new value of
// a replacement, cnRemoved for Remove, the old value of a replacement and Clear,
// cnExtracted for ExtractPair. Notifications come after the entry has left the table.
// Replacing a value by the same value notifies nothing. Enumeration order is not defined.
//
// A derived class that reacts to notifications calls Clear() in its own destructor (the
// base destructor can no longer reach the derived overrides).
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/base/base_interface.h"
#include "common/containers/generic_list.h"
#include "platform/exception.h"

namespace velmoran {

template <class K, class V, class Hash = std::hash<K>, class KeyEqual = std::equal_to<K>>
class TDictionary : public TObject {
public:
  using Map = std::unordered_map<K, V, Hash, KeyEqual>;
  using const_iterator = typename Map::const_iterator;

  TDictionary() = default;
  TDictionary(const TDictionary&) = delete;
  TDictionary& operator=(const TDictionary&) = delete;
  ~TDictionary() override = default;

  int32_t Count() const noexcept { return static_cast<int32_t>(fMap.size()); }

  // Adds a new entry; an existing key raises EListError "Duplicates not allowed".
  void Add(const K& key, const V& value) {
    if (!fMap.emplace(key, value).second) throw EListError("Duplicates not allowed");
    KeyNotify(key, TCollectionNotification::cnAdded);
    ValueNotify(value, TCollectionNotification::cnAdded);
  }
  // Adds the entry, or replaces the value of an existing key.
  void AddOrSetValue(const K& key, const V& value) {
    auto it = fMap.find(key);
    if (it == fMap.end())
      Add(key, value);
    else
      Replace(it, value);
  }
  // The value of an existing key; a missing key raises EListError "Item not found".
  const V& GetItem(const K& key) const {
    auto it = fMap.find(key);
    if (it == fMap.end()) throw EListError("Item not found");
    return it->second;
  }
  // Replaces the value of an existing key; a missing key raises EListError "Item not found".
  void SetItem(const K& key, const V& value) {
    auto it = fMap.find(key);
    if (it == fMap.end()) throw EListError("Item not found");
    Replace(it, value);
  }
  bool TryGetValue(const K& key, V& value) const {
    auto it = fMap.find(key);
    if (it == fMap.end()) return false;
    value = it->second;
    return true;
  }
  bool ContainsKey(const K& key) const { return fMap.find(key) != fMap.end(); }
  bool ContainsValue(const V& value) const {
    for (const auto& [k, v] : fMap)
      if (v == value) return true;
    return false;
  }

  // Removes the entry of the key, when there is one.
  void Remove(const K& key) {
    auto it = fMap.find(key);
    if (it == fMap.end()) return;
    std::pair<K, V> entry(std::move(it->first), std::move(it->second));
    fMap.erase(it);
    KeyNotify(entry.first, TCollectionNotification::cnRemoved);
    ValueNotify(entry.second, TCollectionNotification::cnRemoved);
  }
  // Takes the entry out (notified as extracted); for a missing key, the key and V{}.
  std::pair<K, V> ExtractPair(const K& key) {
    auto it = fMap.find(key);
    if (it == fMap.end()) return {key, V{}};
    std::pair<K, V> entry(it->first, std::move(it->second));
    fMap.erase(it);
    KeyNotify(entry.first, TCollectionNotification::cnExtracted);
    ValueNotify(entry.second, TCollectionNotification::cnExtracted);
    return entry;
  }
  // Removes every entry, each notified as removed.
  void Clear() {
    Map old = std::move(fMap);
    fMap.clear();
    for (auto& [k, v] : old) {
      KeyNotify(k, TCollectionNotification::cnRemoved);
      ValueNotify(v, TCollectionNotification::cnRemoved);
    }
  }

  std::vector<K> Keys() const {
    std::vector<K> keys;
    keys.reserve(fMap.size());
    for (const auto& [k, v] : fMap) keys.push_back(k);
    return keys;
  }
  std::vector<V> Values() const {
    std::vector<V> values;
    values.reserve(fMap.size());
    for (const auto& [k, v] : fMap) values.push_back(v);
    return values;
  }
  std::vector<std::pair<K, V>> ToArray() const { return {fMap.begin(), fMap.end()}; }

  // Enumeration of the pairs (range-for), in no defined order.
  const_iterator begin() const noexcept { return fMap.begin(); }
  const_iterator end() const noexcept { return fMap.end(); }

protected:
  virtual void KeyNotify(const K& key, TCollectionNotification action) {}
  virtual void ValueNotify(const V& value, TCollectionNotification action) {}

private:
  void Replace(typename Map::iterator it, const V& value) {
    if (it->second == value) return;
    V old = std::exchange(it->second, value);
    ValueNotify(old, TCollectionNotification::cnRemoved);
    ValueNotify(value, TCollectionNotification::cnAdded);
  }

  Map fMap;
};

}  // namespace velmoran
