// TInterfacedObjectList<T>: a list of counted objects (T derives from TInterfacedObject)
// that holds one reference on each item. Items leave the list before their reference is
// dropped, so the OnNotify handler sees every removed item alive and an item's destructor
// never finds itself in the list.
//
// Not synchronised: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "common/generic_list.h"
#include "common/interfaced_object.h"

namespace velmoran {

template <class T>
class TInterfacedObjectList : public TObject {
  static_assert(std::is_base_of_v<TInterfacedObject, T>, "items must be counted objects");

public:
  using TFuncIs = std::function<bool(T*)>;
  using TFuncFor = std::function<void(T*, int32_t)>;
  using TComparison = std::function<int(T*, T*)>;
  using TNotifyEvent = typename TList<T*>::TNotifyEvent;

  TInterfacedObjectList() = default;
  TInterfacedObjectList(const TInterfacedObjectList&) = delete;
  TInterfacedObjectList& operator=(const TInterfacedObjectList&) = delete;
  ~TInterfacedObjectList() override {
    try {
      Clear();
    } catch (...) {
      // Only a throwing OnNotify handler gets here; drop the remaining references quietly.
      fList.SetOnNotify(nullptr);
      Clear();
    }
  }

  int32_t GetCount() const noexcept { return fList.Count(); }
  int32_t Count() const noexcept { return fList.Count(); }

  T* GetObject(int32_t index) const { return fList.Get(index); }
  T* Get(int32_t index) const { return fList.Get(index); }
  T* operator[](int32_t index) const { return fList.Get(index); }
  // Takes a reference on the new item, stores it, then drops the old item's reference.
  void SetObject(int32_t index, T* item) {
    T* old = fList.Get(index);
    AddRef(item);
    try {
      fList.Set(index, item);
    } catch (...) {
      Release(item);
      throw;
    }
    Release(old);
  }
  void Set(int32_t index, T* item) { SetObject(index, item); }

  // Takes a reference, then appends.
  int32_t Add(T* item) {
    AddRef(item);
    try {
      return fList.Add(item);
    } catch (...) {
      Release(item);
      throw;
    }
  }
  T* AddSelf(T* item) {
    Add(item);
    return item;
  }
  // Appends an item whose reference the caller hands over (see NewReferenced); the
  // reference is dropped when the item cannot be stored.
  T* AddReferenced(T* item) {
    try {
      fList.Add(item);
    } catch (...) {
      Release(item);
      throw;
    }
    return item;
  }
  // Inserts, then takes a reference.
  void Insert(int32_t index, T* item) {
    fList.Insert(index, item);
    AddRef(item);
  }
  T* InsertSelf(int32_t index, T* item) {
    Insert(index, item);
    return item;
  }

  // Removes the item at index, then drops its reference.
  void Delete(int32_t index) {
    T* item = fList.Get(index);
    fList.Delete(index);
    Release(item);
  }
  // Removes and releases every matching item, from the last index down.
  void Delete(const TFuncIs& predicate) {
    for (int32_t k = fList.Count() - 1; k >= 0; --k)
      if (k < fList.Count() && predicate(fList.Get(k))) Delete(k);
  }
  // Removes the item and drops its reference; its former index, or -1 when absent.
  int32_t Remove(T* item) {
    const int32_t index = fList.IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }
  // Removes the item without dropping its reference, which passes to the caller; its
  // former index, or -1 when absent.
  int32_t Detach(T* item) {
    const int32_t index = fList.IndexOf(item);
    if (index >= 0) fList.ExtractAt(index);
    return index;
  }
  // Removes the item at index and returns it. The returned pointer holds its own
  // reference, taken before the list's is dropped, so the item outlives the call even
  // when the list held the last reference.
  RefPtr<T> ExtractAt(int32_t index) {
    RefPtr<T> item(fList.Get(index));
    fList.ExtractAt(index);
    Release(item.get());
    return item;
  }
  // Drops every reference from the last index down, leaving the list empty.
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

  // Enumeration in index order (range-for).
  auto begin() const noexcept { return fList.begin(); }
  auto end() const noexcept { return fList.end(); }

  const TNotifyEvent& GetOnNotify() const noexcept { return fList.GetOnNotify(); }
  void SetOnNotify(TNotifyEvent handler) { fList.SetOnNotify(std::move(handler)); }

private:
  static void AddRef(T* item) noexcept {
    if (item) static_cast<TInterfacedObject*>(item)->__AddRef();
  }
  static void Release(T* item) noexcept {
    if (item) static_cast<TInterfacedObject*>(item)->__Release();
  }

  TList<T*> fList;
};

}  // namespace velmoran
