// TInterfaceList<T>: a list of interface references (T is an interface type); the inner
// list counts them. Reads hand out counted copies.
//
// The one body of the interface lists: its second parameter is the lock policy, TNoListLock
// for TInterfaceList itself; TThreadInterfaceList (thread_interface_list.h) is this body
// guarded by its own re-entrant lock. A policy supplies BeginRead/EndRead and
// BeginWrite/EndWrite, taken around every read and every change (List, enumeration and the
// OnNotify accessors are unguarded), and kGuarded, which also makes a removal at an index
// outside the list do nothing and empties an item's slot before the item is removed.
//
// Threads: with TNoListLock one thread at a time, nothing is locked; a guarding policy's
// list says its own rules.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/containers/generic_list.h"

namespace velmoran {

// The lock policy of TInterfaceList: nothing is locked, and a removal keeps the inner list's
// rules (an index outside the list is its range error).
struct TNoListLock {
  static constexpr bool kGuarded = false;
  void BeginRead() const noexcept {}
  void EndRead() const noexcept {}
  void BeginWrite() const noexcept {}
  void EndWrite() const noexcept {}
};

template <class T, class TLock = TNoListLock>
class TInterfaceList : public TObject {
public:
  using IFuncIs = std::function<bool(T*)>;
  using IFuncFor = std::function<void(T*)>;
  using TComparison = std::function<int(T*, T*)>;
  using TNotifyEvent = typename TList<RefPtr<T>>::TNotifyEvent;

  TInterfaceList() = default;
  TInterfaceList(const TInterfaceList&) = delete;
  TInterfaceList& operator=(const TInterfaceList&) = delete;
  ~TInterfaceList() override = default;  // the inner list drops the references

  int32_t GetCount() const noexcept(!TLock::kGuarded) {
    TReadSection guard(fLock);
    return fList.Count();
  }
  int32_t Count() const noexcept(!TLock::kGuarded) { return GetCount(); }

  RefPtr<T> Get(int32_t index) const {
    TReadSection guard(fLock);
    return fList.Get(index);
  }
  RefPtr<T> operator[](int32_t index) const { return Get(index); }
  void Set(int32_t index, const RefPtr<T>& item) {
    TWriteSection guard(fLock);
    fList.Set(index, item);
  }

  int32_t Add(const RefPtr<T>& item) {
    TWriteSection guard(fLock);
    return fList.Add(item);
  }
  RefPtr<T> AddSelf(const RefPtr<T>& item) {
    Add(item);
    return item;
  }
  void Insert(int32_t index, const RefPtr<T>& item) {
    TWriteSection guard(fLock);
    fList.Insert(index, item);
  }
  RefPtr<T> InsertSelf(int32_t index, const RefPtr<T>& item) {
    Insert(index, item);
    return item;
  }

  // Removes the item at index. A guarded list ignores an index outside the list.
  void Delete(int32_t index) {
    TWriteSection guard(fLock);
    if (TLock::kGuarded && (index < 0 || index >= fList.Count())) return;
    RemoveAt(index);
  }
  // Removes the first matching item only.
  void Delete(const IFuncIs& predicate) {
    TWriteSection guard(fLock);
    for (int32_t k = 0; k < fList.Count(); ++k)
      if (predicate(fList.Get(k).get())) {
        RemoveAt(k);
        return;
      }
  }
  // Removes the item; its former index, or -1 when absent.
  int32_t Remove(T* item) {
    TWriteSection guard(fLock);
    const int32_t index = IndexOfHeld(item);
    if (index >= 0) RemoveAt(index);
    return index;
  }
  void Clear() {
    TWriteSection guard(fLock);
    fList.Clear();
  }

  int32_t IndexOf(T* item) const {
    TReadSection guard(fLock);
    return IndexOfHeld(item);
  }
  bool Exists(T* item) const { return IndexOf(item) >= 0; }
  RefPtr<T> Find(const IFuncIs& predicate) const {
    TReadSection guard(fLock);
    for (int32_t k = 0; k < fList.Count(); ++k)
      if (predicate(fList.Get(k).get())) return fList.Get(k);
    return nullptr;
  }
  // Calls the callback for every item from index 0 up, over the count taken at the start
  // (in a guarded list under the read lock).
  void ForEach(const IFuncFor& callback) const {
    TReadSection guard(fLock);
    const int32_t count = fList.Count();
    for (int32_t k = 0; k < count; ++k) callback(fList.Get(k).get());
  }

  void Exchange(int32_t i, int32_t j) {
    TWriteSection guard(fLock);
    fList.Exchange(i, j);
  }
  void Move(int32_t from, int32_t to) {
    TWriteSection guard(fLock);
    fList.Move(from, to);
  }
  // Sorts under the write lock; items are read through Get and exchanged through Exchange,
  // both of which a guarded list's writer enters again.
  void Sort(const TComparison& compare) {
    TWriteSection guard(fLock);
    if (fList.Count() == 0) return;
    ListQuickSort(
        0, fList.Count() - 1, [this](int32_t i) { return Get(i); },
        [this](int32_t i, int32_t j) { Exchange(i, j); },
        [&compare](const RefPtr<T>& a, const RefPtr<T>& b) { return compare(a.get(), b.get()); });
  }

  RefPtr<T> First() const {
    TReadSection guard(fLock);
    return fList.First();
  }
  RefPtr<T> Last() const {
    TReadSection guard(fLock);
    return fList.Last();
  }
  std::vector<RefPtr<T>> ToArray() const {
    TReadSection guard(fLock);
    return fList.ToArray();
  }

  // Unguarded.
  std::vector<RefPtr<T>>& List() noexcept { return fList.List(); }
  // GetEnumerator's C++ form: range-for over begin()/end() walks the inner list's items in
  // index order (unguarded in TThreadInterfaceList), the same walk for the same callers.
  auto begin() const noexcept { return fList.begin(); }
  auto end() const noexcept { return fList.end(); }
  const TNotifyEvent& GetOnNotify() const noexcept { return fList.GetOnNotify(); }
  void SetOnNotify(TNotifyEvent handler) { fList.SetOnNotify(std::move(handler)); }

protected:
  struct TReadSection {
    explicit TReadSection(TLock& lock) : fLock(lock) { fLock.BeginRead(); }
    ~TReadSection() { fLock.EndRead(); }
    TLock& fLock;
  };
  struct TWriteSection {
    explicit TWriteSection(TLock& lock) : fLock(lock) { fLock.BeginWrite(); }
    ~TWriteSection() { fLock.EndWrite(); }
    TLock& fLock;
  };

  TList<RefPtr<T>> fList;
  [[no_unique_address]] mutable TLock fLock;

private:
  // The index of the first item that holds the given object, or -1. It compares the pointers
  // the items hold, so looking an object up never touches its count.
  int32_t IndexOfHeld(const T* item) const {
    for (int32_t k = 0; k < fList.Count(); ++k)
      if (fList.Get(k).get() == item) return k;
    return -1;
  }
  // Removes the item at an index inside the list; a guarded list empties the slot first.
  void RemoveAt(int32_t index) {
    if constexpr (TLock::kGuarded) fList.Set(index, nullptr);
    fList.Delete(index);
  }
};

}  // namespace velmoran
