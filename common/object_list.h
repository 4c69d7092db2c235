// TObjectList<T>: a list of objects that frees the objects it owns (when created with the
// owner flag). Items leave the list before they are freed, so an item's destructor and
// the OnNotify handler never see a freed object in the list. Counted objects in an owning
// list are freed with TInterfacedObject::Free (which refuses while references exist).
//
// Not synchronised: one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/generic_list.h"
#include "common/interfaced_object.h"

namespace velmoran {

template <class T>
class TObjectList : public TObject {
public:
  using TFuncIs = std::function<bool(T*)>;
  using TFuncFor = std::function<void(T*, int32_t)>;
  using TComparison = std::function<int(T*, T*)>;
  using TNotifyEvent = typename TList<T*>::TNotifyEvent;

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
  int32_t GetCount() const noexcept { return fList.Count(); }
  int32_t Count() const noexcept { return fList.Count(); }

  T* Get(int32_t index) const { return fList.Get(index); }
  T* operator[](int32_t index) const { return fList.Get(index); }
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
  void Free(T* item) {
    if (fObjectOwner) FreeObject(item);
  }

  TList<T*> fList;
  bool fObjectOwner;
};

}  // namespace velmoran
