// TPointerList<T, TOwnership>: the one body of the object lists (TObjectList,
// TInterfacedObjectList) over their inner list of pointers. What the list does with an item
// that enters or leaves is its ownership policy's:
//   Take(item)      the list takes the item: before it is added or stored by Set, after it
//                   is inserted;
//   GiveBack(item)  undoes Take for an item that could not be stored (the roll-back);
//   Drop(item)      the list lets go of an item after it has left the list;
//   kSetSkipsSameItem: Set with the item already at that index changes nothing.
// Items leave the inner list before they are dropped, so the OnNotify handler sees every
// removed item alive and an item's destructor never finds itself in the list. An item is held
// by the list exactly while it is in the list, also when the OnNotify handler raises after a
// change (the change stands, and the error passes on).
//
// Threads: one thread at a time, as the list built on it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/containers/generic_list.h"

namespace velmoran {

template <class T, class TOwnership>
class TPointerList : public TObject {
public:
  using TFuncIs = std::function<bool(T*)>;
  using TFuncFor = std::function<void(T*, int32_t)>;
  using TComparison = std::function<int(T*, T*)>;
  using TNotifyEvent = typename TList<T*>::TNotifyEvent;

  TPointerList(const TPointerList&) = delete;
  TPointerList& operator=(const TPointerList&) = delete;

  int32_t GetCount() const noexcept { return fList.Count(); }
  int32_t Count() const noexcept { return fList.Count(); }
  T* Get(int32_t index) const { return fList.Get(index); }
  T* operator[](int32_t index) const { return fList.Get(index); }
  // Stores the item, then lets go of the old one.
  void Set(int32_t index, T* item) {
    T* old = fList.Get(index);
    if (TOwnership::kSetSkipsSameItem && old == item) return;
    fOwnership.Take(item);
    // The index is valid, so the store itself cannot fail: an error here is the handler's,
    // raised with the new item stored and the old one out.
    try {
      fList.Set(index, item);
    } catch (...) {
      fOwnership.Drop(old);
      throw;
    }
    fOwnership.Drop(old);
  }

  int32_t Add(T* item) {
    fOwnership.Take(item);
    const int32_t count = fList.Count();
    try {
      return fList.Add(item);
    } catch (...) {
      if (fList.Count() == count) fOwnership.GiveBack(item);
      throw;
    }
  }
  T* AddSelf(T* item) {
    Add(item);
    return item;
  }
  void Insert(int32_t index, T* item) {
    const int32_t count = fList.Count();
    try {
      fList.Insert(index, item);
    } catch (...) {
      if (fList.Count() != count) fOwnership.Take(item);
      throw;
    }
    fOwnership.Take(item);
  }
  T* InsertSelf(int32_t index, T* item) {
    Insert(index, item);
    return item;
  }

  // Removes the item at index, then lets go of it.
  void Delete(int32_t index) { TakeOut(index, TCollectionNotification::cnRemoved); }
  // Removes every matching item, from the last index down, each let go of once it is out.
  void Delete(const TFuncIs& predicate) {
    for (int32_t k = fList.Count() - 1; k >= 0; --k)
      if (k < fList.Count() && predicate(fList.Get(k))) Delete(k);
  }
  // Removes the item and lets go of it; its former index, or -1 when absent.
  int32_t Remove(T* item) {
    const int32_t index = fList.IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }
  // Removes the item without letting go of it: what the list held passes to the caller. Its
  // former index, or -1 when absent.
  int32_t Detach(T* item) {
    const int32_t index = fList.IndexOf(item);
    if (index >= 0) fList.ExtractAt(index);
    return index;
  }
  // Lets go of every item from the last index down, leaving the list empty.
  void Clear() {
    while (fList.Count() > 0) Delete(fList.Count() - 1);
  }

  int32_t IndexOf(T* item) const { return fList.IndexOf(item); }
  bool Exists(T* item) const { return fList.IndexOf(item) >= 0; }
  T* Find(const TFuncIs& predicate) const {
    for (int32_t k = 0; k < fList.Count(); ++k)
      if (predicate(fList.Get(k))) return fList.Get(k);
    return nullptr;
  }
  // Calls the callback for every item from index 0 up, over the count taken at the start.
  void ForEach(const TFuncFor& callback) const {
    const int32_t count = fList.Count();
    for (int32_t k = 0; k < count; ++k) callback(fList.Get(k), k);
  }

  void Exchange(int32_t i, int32_t j) { fList.Exchange(i, j); }
  void Move(int32_t from, int32_t to) { fList.Move(from, to); }
  void Sort(const TComparison& compare) {
    if (fList.Count() == 0) return;
    ListQuickSort(
        0, fList.Count() - 1, [this](int32_t i) { return fList.Get(i); },
        [this](int32_t i, int32_t j) { fList.Exchange(i, j); }, compare);
  }

  T* First() const { return fList.First(); }
  T* Last() const { return fList.Last(); }
  std::vector<T*> ToArray() const { return fList.ToArray(); }
  std::vector<T*>& List() noexcept { return fList.List(); }
  std::vector<T*>* PList() noexcept { return &fList.List(); }

  // GetEnumerator's C++ form: range-for over begin()/end() walks the inner list's items in
  // index order, the same walk for the same callers.
  auto begin() const noexcept { return fList.begin(); }
  auto end() const noexcept { return fList.end(); }

  const TNotifyEvent& GetOnNotify() const noexcept { return fList.GetOnNotify(); }
  void SetOnNotify(TNotifyEvent handler) { fList.SetOnNotify(std::move(handler)); }

protected:
  explicit TPointerList(TOwnership ownership = TOwnership()) : fOwnership(ownership) {}
  ~TPointerList() override = default;

  // Takes the item at index out of the inner list (the handler hears `how`: removed or
  // extracted), then lets go of it.
  void TakeOut(int32_t index, TCollectionNotification how) {
    T* item = fList.Get(index);
    // The index is valid: an error here is the handler's, raised with the item out.
    try {
      if (how == TCollectionNotification::cnExtracted)
        fList.ExtractAt(index);
      else
        fList.Delete(index);
    } catch (...) {
      fOwnership.Drop(item);
      throw;
    }
    fOwnership.Drop(item);
  }

  TList<T*> fList;
  [[no_unique_address]] TOwnership fOwnership;
};

}  // namespace velmoran
