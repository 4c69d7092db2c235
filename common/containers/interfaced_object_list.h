// TInterfacedObjectList<T>: a list of counted objects (T derives from TInterfacedObject)
// that holds one reference on each item: TPointerList with the ownership TCountedOwnership.
// Items leave the list before their reference is dropped, so the OnNotify handler sees every
// removed item alive and an item's destructor never finds itself in the list.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/base/interfaced_object.h"
#include "common/containers/pointer_list.h"

namespace velmoran {

// The ownership of TInterfacedObjectList: the list takes a reference on an item that enters
// and drops it when the item leaves; storing the item already at an index takes the new
// reference before it drops the old one.
template <class T>
struct TCountedOwnership {
  static constexpr bool kSetSkipsSameItem = false;

  static void Take(T* item) noexcept {
    if (item) static_cast<TInterfacedObject*>(item)->__AddRef();
  }
  static void GiveBack(T* item) noexcept { Drop(item); }
  static void Drop(T* item) noexcept {
    if (item) static_cast<TInterfacedObject*>(item)->__Release();
  }
};

template <class T>
class TInterfacedObjectList : public TPointerList<T, TCountedOwnership<T>> {
  static_assert(std::is_base_of_v<TInterfacedObject, T>, "items must be counted objects");
  using Base = TPointerList<T, TCountedOwnership<T>>;

public:
  TInterfacedObjectList() = default;
  TInterfacedObjectList(const TInterfacedObjectList&) = delete;
  TInterfacedObjectList& operator=(const TInterfacedObjectList&) = delete;
  ~TInterfacedObjectList() override {
    try {
      this->Clear();
    } catch (...) {
      // Only a throwing OnNotify handler gets here; drop the remaining references quietly.
      fList.SetOnNotify(nullptr);
      this->Clear();
    }
  }

  T* GetObject(int32_t index) const { return this->Get(index); }
  // Takes a reference on the new item, stores it, then drops the old item's reference.
  void SetObject(int32_t index, T* item) { this->Set(index, item); }

  // Appends an item whose reference the caller hands over (see NewReferenced); the
  // reference is dropped when the item cannot be stored.
  T* AddReferenced(T* item) {
    const int32_t count = fList.Count();
    try {
      fList.Add(item);
    } catch (...) {
      if (fList.Count() == count) TCountedOwnership<T>::Drop(item);
      throw;
    }
    return item;
  }
  // Removes the item at index and returns it. The returned pointer holds its own
  // reference, taken before the list's is dropped, so the item outlives the call even
  // when the list held the last reference.
  RefPtr<T> ExtractAt(int32_t index) {
    RefPtr<T> item(fList.Get(index));
    this->TakeOut(index, TCollectionNotification::cnExtracted);
    return item;
  }

private:
  using Base::fList;
};

}  // namespace velmoran
