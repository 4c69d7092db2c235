// TObjectList<T>: a list of objects that frees the objects it owns (when created with the
// owner flag). Items leave the list before they are freed, so an item's destructor and
// the OnNotify handler never see a freed object in the list. Counted objects in an owning
// list are freed with TInterfacedObject::Free (which refuses while references exist).
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/containers/generic_list.h"
#include "common/containers/pointer_list.h"
#include "common/base/interfaced_object.h"

namespace velmoran {

template <class T>
class TObjectList : public TPointerList<T> {
public:
  using Base = TPointerList<T>;
  using typename Base::TFuncIs;
  using typename Base::TFuncFor;
  using typename Base::TComparison;
  using typename Base::TNotifyEvent;
  using Base::Get;

  explicit TObjectList(bool objectOwner = true) : fObjectOwner(objectOwner) {}
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;
  ~TObjectList() override {
    // An item that cannot be freed (a counted object still referenced) stays alive.
    while (fList.Count() > 0) {
      try {
        Delete(fList.Count() - 1);
      } catch (...) {
      }
    }
  }

  bool OwnsObjects() const noexcept { return fObjectOwner; }

  // Stores the item; when it differs from the old one, the old one is freed (if owner).
  void Set(int32_t index, T* item) {
    T* old = fList.Get(index);
    if (old == item) return;
    fList.Set(index, item);
    Free(old);
  }

  int32_t Add(T* item) { return fList.Add(item); }
  T* AddSelf(T* item) {
    fList.Add(item);
    return item;
  }
  void Insert(int32_t index, T* item) { fList.Insert(index, item); }
  T* InsertSelf(int32_t index, T* item) {
    fList.Insert(index, item);
    return item;
  }

  // Removes the item at index, then frees it (if owner).
  void Delete(int32_t index) {
    T* item = fList.Get(index);
    fList.Delete(index);
    Free(item);
  }
  // Removes and frees every matching item, from the last index down.
  void Delete(const TFuncIs& predicate) {
    for (int32_t k = fList.Count() - 1; k >= 0; --k)
      if (predicate(fList.Get(k))) Delete(k);
  }
  // Removes and frees (if owner) the item; its former index, or -1 when absent.
  int32_t Remove(T* item) {
    const int32_t index = fList.IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
  }
  // Removes the item without freeing it; its former index, or -1 when absent.
  int32_t Detach(T* item) {
    const int32_t index = fList.IndexOf(item);
    if (index >= 0) fList.ExtractAt(index);
    return index;
  }
  // Frees every item from the last index down (if owner), leaving the list empty.
  void Clear() {
    while (fList.Count() > 0) Delete(fList.Count() - 1);
  }


private:
  void Free(T* item) {
    if (fObjectOwner) FreeObject(item);
  }

  using Base::fList;
  bool fObjectOwner;
};

}  // namespace velmoran
