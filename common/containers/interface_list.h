// TInterfaceList<T>: a list of interface references (T is an interface type); the inner
// list counts them. Reads hand out counted copies.
//
// Threads: one thread at a time; nothing is locked (TThreadInterfaceList is the guarded twin).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/containers/generic_list.h"
#include "common/containers/index_of_held.h"

namespace velmoran {

template <class T>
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

  int32_t GetCount() const noexcept { return fList.Count(); }
  int32_t Count() const noexcept { return fList.Count(); }

  RefPtr<T> Get(int32_t index) const { return fList.Get(index); }
  RefPtr<T> operator[](int32_t index) const { return fList.Get(index); }
  void Set(int32_t index, const RefPtr<T>& item) { fList.Set(index, item); }

  int32_t Add(const RefPtr<T>& item) { return fList.Add(item); }
  RefPtr<T> AddSelf(const RefPtr<T>& item) {
    fList.Add(item);
    return item;
  }
  void Insert(int32_t index, const RefPtr<T>& item) { fList.Insert(index, item); }
  RefPtr<T> InsertSelf(int32_t index, const RefPtr<T>& item) {
    fList.Insert(index, item);
    return item;
  }

  void Delete(int32_t index) { fList.Delete(index); }
  // Removes the first matching item only.
  void Delete(const IFuncIs& predicate) {
    for (int32_t k = 0; k < fList.Count(); ++k)
      if (predicate(fList.Get(k).get())) {
        fList.Delete(k);
        return;
      }
  }
  // Removes the item; its former index, or -1 when absent.
  int32_t Remove(T* item) {
    const int32_t index = IndexOfHeld(fList, item);
    if (index >= 0) fList.Delete(index);
    return index;
  }
  void Clear() { fList.Clear(); }

  int32_t IndexOf(T* item) const { return IndexOfHeld(fList, item); }
  bool Exists(T* item) const { return IndexOf(item) >= 0; }
  RefPtr<T> Find(const IFuncIs& predicate) const {
    for (int32_t k = 0; k < fList.Count(); ++k)
      if (predicate(fList.Get(k).get())) return fList.Get(k);
    return nullptr;
  }
  // Calls the callback for every item from index 0 up, over the count taken at the start.
  void ForEach(const IFuncFor& callback) const {
    const int32_t count = fList.Count();
    for (int32_t k = 0; k < count; ++k) callback(fList.Get(k).get());
  }

  void Exchange(int32_t i, int32_t j) { fList.Exchange(i, j); }
  void Move(int32_t from, int32_t to) { fList.Move(from, to); }
  void Sort(const TComparison& compare) {
    if (fList.Count() == 0) return;
    ListQuickSort(
        0, fList.Count() - 1, [this](int32_t i) { return fList.Get(i); },
        [this](int32_t i, int32_t j) { fList.Exchange(i, j); },
        [&compare](const RefPtr<T>& a, const RefPtr<T>& b) { return compare(a.get(), b.get()); });
  }

  RefPtr<T> First() const { return fList.First(); }
  RefPtr<T> Last() const { return fList.Last(); }
  std::vector<RefPtr<T>> ToArray() const { return fList.ToArray(); }
  std::vector<RefPtr<T>>& List() noexcept { return fList.List(); }

  // Enumeration in index order (range-for).
  auto begin() const noexcept { return fList.begin(); }
  auto end() const noexcept { return fList.end(); }

  const TNotifyEvent& GetOnNotify() const noexcept { return fList.GetOnNotify(); }
  void SetOnNotify(TNotifyEvent handler) { fList.SetOnNotify(std::move(handler)); }

private:
  TList<RefPtr<T>> fList;
};

}  // namespace velmoran
