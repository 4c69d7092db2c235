// TPointerList<T>: the read and ordering operations that the object lists share over their
// inner list of pointers. What happens to an item that enters or leaves the list (freed,
// counted, or neither) is each list's own business.
//
// Threads: one thread at a time, as the list built on it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/containers/generic_list.h"

namespace velmoran {

template <class T>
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

protected:
  TPointerList() = default;
  ~TPointerList() override = default;

  TList<T*> fList;
};

}  // namespace velmoran
