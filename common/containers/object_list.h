// TObjectList<T>: a list of objects that frees the objects it owns (when created with the
// owner flag): TPointerList with the ownership TObjectOwnership. Items leave the list before
// they are freed, so an item's destructor and the OnNotify handler never see a freed object
// in the list. Counted objects in an owning list are freed with TInterfacedObject::Free
// (which refuses while references exist).
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>

#include "common/base/interfaced_object.h"
#include "common/containers/pointer_list.h"

namespace velmoran {

// The ownership of TObjectList: an item that enters is only stored; one that leaves is freed
// when the list owns its objects; storing the item already at an index changes nothing.
template <class T>
class TObjectOwnership {
public:
  static constexpr bool kSetSkipsSameItem = true;

  explicit TObjectOwnership(bool objectOwner = true) noexcept : fObjectOwner(objectOwner) {}
  bool ObjectOwner() const noexcept { return fObjectOwner; }

  static void Take(T*) noexcept {}
  static void GiveBack(T*) noexcept {}
  void Drop(T* item) const {
    if (fObjectOwner) FreeObject(item);
  }

private:
  bool fObjectOwner;
};

template <class T>
class TObjectList : public TPointerList<T, TObjectOwnership<T>> {
  using Base = TPointerList<T, TObjectOwnership<T>>;

public:
  explicit TObjectList(bool objectOwner = true) : Base(TObjectOwnership<T>(objectOwner)) {}
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;
  ~TObjectList() override {
    // An item that cannot be freed (a counted object still referenced) stays alive.
    while (fList.Count() > 0) {
      try {
        this->Delete(fList.Count() - 1);
      } catch (...) {
      }
    }
  }

  bool OwnsObjects() const noexcept { return this->fOwnership.ObjectOwner(); }

private:
  using Base::fList;
};

}  // namespace velmoran
