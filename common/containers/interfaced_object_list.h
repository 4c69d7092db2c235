// TInterfacedObjectList<T>: a list of counted objects (T derives from TInterfacedObject)
// that holds one reference on each item. Items leave the list before their reference is
// dropped, so the OnNotify handler sees every removed item alive and an item's destructor
// never finds itself in the list.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "common/containers/generic_list.h"
#include "common/containers/pointer_list.h"
#include "common/base/interfaced_object.h"

namespace velmoran {

template <class T>
class TInterfacedObjectList : public TPointerList<T> {
  static_assert(std::is_base_of_v<TInterfacedObject, T>, "items must be counted objects");

public:
  using Base = TPointerList<T>;
  using typename Base::TFuncIs;
  using typename Base::TFuncFor;
  using typename Base::TComparison;
  using typename Base::TNotifyEvent;
  using Base::Get;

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


  T* GetObject(int32_t index) const { return fList.Get(index); }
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


private:
  static void AddRef(T* item) noexcept {
    if (item) static_cast<TInterfacedObject*>(item)->__AddRef();
  }
  static void Release(T* item) noexcept {
    if (item) static_cast<TInterfacedObject*>(item)->__Release();
  }

  using Base::fList;
};

}  // namespace velmoran
