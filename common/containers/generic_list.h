// TList<T>: the dynamic list inside the owning lists (TObjectList, TInterfacedObjectList,
// TInterfaceList, TThreadInterfaceList). It keeps a storage array that can be longer than
// the count (slots past the count hold T{}), tells an optional OnNotify handler about
// every item that enters or leaves, and raises EArgumentOutOfRangeException for an index
// outside 0 .. Count-1.
//
// ListQuickSort is the one in-place quicksort (not stable) that every list's Sort runs.
//
// Not synchronised: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/base/base_interface.h"
#include "platform/exception.h"

namespace velmoran {

enum class TCollectionNotification { cnAdded, cnRemoved, cnExtracted };

// Raises the range error of the lists for an index outside 0 .. count-1.
[[noreturn]] inline void RaiseListIndexError(int32_t index, int32_t count) {
  throw EArgumentOutOfRangeException("List index out of bounds (" + std::to_string(index) +
                                     "), the list holds " + std::to_string(count) + " items");
}

// The quicksort of the lists over the range [l, r]: compare(a, b) < 0 when a sorts before
// b; get(i) reads the item at i; exchange(i, j) swaps two items (also when i == j).
template <class Get, class Exchange, class Compare>
void ListQuickSort(int32_t l, int32_t r, Get&& get, Exchange&& exchange, Compare&& compare) {
  int32_t i, j;
  do {
    const auto pivot = get(static_cast<int32_t>((static_cast<uint32_t>(l) + static_cast<uint32_t>(r)) >> 1));
    i = l;
    j = r;
    do {
      while (compare(get(i), pivot) < 0) ++i;
      while (compare(get(j), pivot) > 0) --j;
      if (i <= j) {
        exchange(i, j);
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) ListQuickSort(l, j, get, exchange, compare);
    l = i;
  } while (i < r);
}

template <class T>
class TList : public TObject {
public:
  // (sender, item, action): sender is the list itself.
  using TNotifyEvent = std::function<void(TObject*, const T&, TCollectionNotification)>;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;

  TList() = default;
  TList(const TList&) = delete;
  TList& operator=(const TList&) = delete;
  ~TList() override {
    // Notify the handler about every item; a throwing handler must not escape here.
    try {
      Clear();
    } catch (...) {
    }
  }

  int32_t Count() const noexcept { return fCount; }
  int32_t Capacity() const noexcept { return static_cast<int32_t>(fItems.size()); }

  const T& Get(int32_t index) const {
    CheckIndex(index);
    return Slot(index);
  }
  // Stores the item: the old one is notified as removed, the new one as added.
  void Set(int32_t index, T item) {
    CheckIndex(index);
    T old = std::exchange(Slot(index), std::move(item));
    Notify(old, TCollectionNotification::cnRemoved);
    Notify(Slot(index), TCollectionNotification::cnAdded);
  }

  int32_t Add(T item) {
    Insert(fCount, std::move(item));
    return fCount - 1;
  }
  void Insert(int32_t index, T item) {
    if (index < 0 || index > fCount) RaiseListIndexError(index, fCount);
    Grow();
    for (int32_t k = fCount; k > index; --k) Slot(k) = std::move(Slot(k - 1));
    Slot(index) = std::move(item);
    ++fCount;
    Notify(Slot(index), TCollectionNotification::cnAdded);
  }
  void Delete(int32_t index) { TakeOut(index, TCollectionNotification::cnRemoved); }
  // Removes the item at index and returns it, notified as extracted.
  T ExtractAt(int32_t index) { return TakeOut(index, TCollectionNotification::cnExtracted); }
  // Removes the first item equal to the given one; its former index, or -1.
  int32_t Remove(const T& item) {
    const int32_t index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }
  // Removes every item; each is notified as removed, in index order.
  void Clear() {
    std::vector<T> old = std::move(fItems);
    const int32_t count = std::exchange(fCount, 0);
    fItems.clear();
    for (int32_t k = 0; k < count; ++k) Notify(old[static_cast<size_t>(k)], TCollectionNotification::cnRemoved);
  }

  int32_t IndexOf(const T& item) const {
    for (int32_t k = 0; k < fCount; ++k)
      if (Slot(k) == item) return k;
    return -1;
  }
  void Exchange(int32_t i, int32_t j) {
    CheckIndex(i);
    CheckIndex(j);
    std::swap(Slot(i), Slot(j));
  }
  void Move(int32_t from, int32_t to) {
    CheckIndex(from);
    CheckIndex(to);
    if (from == to) return;
    T item = std::move(Slot(from));
    if (from < to)
      for (int32_t k = from; k < to; ++k) Slot(k) = std::move(Slot(k + 1));
    else
      for (int32_t k = from; k > to; --k) Slot(k) = std::move(Slot(k - 1));
    Slot(to) = std::move(item);
  }

  const T& First() const { return Get(0); }
  const T& Last() const { return Get(fCount - 1); }
  std::vector<T> ToArray() const { return std::vector<T>(fItems.begin(), end()); }
  // The storage array; its length (the capacity) can exceed the count.
  std::vector<T>& List() noexcept { return fItems; }
  const std::vector<T>& List() const noexcept { return fItems; }

  // Enumeration over the items in index order.
  iterator begin() noexcept { return fItems.begin(); }
  iterator end() noexcept { return fItems.begin() + fCount; }
  const_iterator begin() const noexcept { return fItems.begin(); }
  const_iterator end() const noexcept { return fItems.begin() + fCount; }

  const TNotifyEvent& GetOnNotify() const noexcept { return fOnNotify; }
  void SetOnNotify(TNotifyEvent handler) { fOnNotify = std::move(handler); }

private:
  // The storage slot of an index already known to lie inside the array.
  T& Slot(int32_t index) noexcept { return fItems[static_cast<size_t>(index)]; }
  const T& Slot(int32_t index) const noexcept { return fItems[static_cast<size_t>(index)]; }
  void CheckIndex(int32_t index) const {
    if (index < 0 || index >= fCount) RaiseListIndexError(index, fCount);
  }
  void Grow() {
    if (fCount < Capacity()) return;
    const size_t capacity = fItems.empty() ? 4 : fItems.size() * 2;
    fItems.resize(capacity);
  }
  T TakeOut(int32_t index, TCollectionNotification action) {
    CheckIndex(index);
    T item = std::move(Slot(index));
    for (int32_t k = index; k < fCount - 1; ++k) Slot(k) = std::move(Slot(k + 1));
    --fCount;
    Slot(fCount) = T{};
    Notify(item, action);
    return item;
  }
  void Notify(const T& item, TCollectionNotification action) {
    if (fOnNotify) fOnNotify(this, item, action);
  }

  std::vector<T> fItems;
  int32_t fCount = 0;
  TNotifyEvent fOnNotify;
};

}  // namespace velmoran
