// TThreadInterfaceList<T>: TInterfaceList guarded by its own TRecursiveLightweightMREW.
//
// Threads: any thread; fLock guards fList. Reads (GetCount, Get, IndexOf, Exists, Find,
// First, Last, ToArray, Filter, ForEach) take the read lock; changes take the write lock. The
// writer may nest writes and read inside its own write section (Sort relies on that). ForEach
// and Find call back while the read lock is held, so their callbacks must not change the
// list. Enumeration (begin/end), List and the OnNotify accessors are unguarded; a caller that
// enumerates holds Lock(true) .. Unlock(true) around it. fLock is re-entered by its writer,
// so it carries no capability for the compiler's thread-safety analysis.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "common/containers/generic_list.h"
#include "common/containers/index_of_held.h"
#include "common/base/recursive_mrew.h"

namespace velmoran {

template <class T>
class TThreadInterfaceList : public TObject {
public:
  using IFuncIs = std::function<bool(T*)>;
  using IFuncFor = std::function<void(T*)>;
  using TComparison = std::function<int(T*, T*)>;
  using TNotifyEvent = typename TList<RefPtr<T>>::TNotifyEvent;

  TThreadInterfaceList() = default;
  TThreadInterfaceList(const TThreadInterfaceList&) = delete;
  TThreadInterfaceList& operator=(const TThreadInterfaceList&) = delete;
  ~TThreadInterfaceList() override {
    try {
      Clear();
    } catch (...) {
    }
  }

  int32_t GetCount() const {
    ReadSection guard(fLock);
    return fList.Count();
  }
  int32_t Count() const { return GetCount(); }

  RefPtr<T> Get(int32_t index) const {
    ReadSection guard(fLock);
    return fList.Get(index);
  }
  RefPtr<T> operator[](int32_t index) const { return Get(index); }
  void Set(int32_t index, const RefPtr<T>& item) {
    WriteSection guard(fLock);
    fList.Set(index, item);
  }

  int32_t Add(const RefPtr<T>& item) {
    WriteSection guard(fLock);
    return fList.Add(item);
  }
  RefPtr<T> AddSelf(const RefPtr<T>& item) {
    Add(item);
    return item;
  }
  void Insert(int32_t index, const RefPtr<T>& item) {
    WriteSection guard(fLock);
    fList.Insert(index, item);
  }
  RefPtr<T> InsertSelf(int32_t index, const RefPtr<T>& item) {
    Insert(index, item);
    return item;
  }

  // Removes the item at index; an index outside the list is ignored. The slot is emptied
  // before the item is removed.
  void Delete(int32_t index) {
    WriteSection guard(fLock);
    if (index < 0 || index >= fList.Count()) return;
    fList.Set(index, nullptr);
    fList.Delete(index);
  }
  // Removes the first matching item only.
  void Delete(const IFuncIs& predicate) {
    WriteSection guard(fLock);
    for (int32_t k = 0; k < fList.Count(); ++k)
      if (predicate(fList.Get(k).get())) {
        fList.Set(k, nullptr);
        fList.Delete(k);
        return;
      }
  }
  // Removes the item; its former index, or -1 when absent.
  int32_t Remove(T* item) {
    WriteSection guard(fLock);
    const int32_t index = IndexOfHeld(fList, item);
    if (index >= 0) {
      fList.Set(index, nullptr);
      fList.Delete(index);
    }
    return index;
  }
  void Clear() {
    WriteSection guard(fLock);
    fList.Clear();
  }

  int32_t IndexOf(T* item) const {
    ReadSection guard(fLock);
    return IndexOfHeld(fList, item);
  }
  bool Exists(T* item) const { return IndexOf(item) >= 0; }
  RefPtr<T> Find(const IFuncIs& predicate) const {
    ReadSection guard(fLock);
    for (int32_t k = 0; k < fList.Count(); ++k)
      if (predicate(fList.Get(k).get())) return fList.Get(k);
    return nullptr;
  }
  // Calls the callback under the read lock for every item from index 0 up, over the count
  // taken at the start.
  void ForEach(const IFuncFor& callback) const {
    ReadSection guard(fLock);
    const int32_t count = fList.Count();
    for (int32_t k = 0; k < count; ++k) callback(fList.Get(k).get());
  }
  // The matching items in order.
  std::vector<RefPtr<T>> Filter(const IFuncIs& predicate) const {
    VELMORAN_ASSERT(static_cast<bool>(predicate), "Filter needs a predicate");
    ReadSection guard(fLock);
    std::vector<RefPtr<T>> result;
    for (int32_t k = 0; k < fList.Count(); ++k)
      if (predicate(fList.Get(k).get())) result.push_back(fList.Get(k));
    return result;
  }

  void Exchange(int32_t i, int32_t j) {
    WriteSection guard(fLock);
    fList.Exchange(i, j);
  }
  void Move(int32_t from, int32_t to) {
    WriteSection guard(fLock);
    fList.Move(from, to);
  }
  // Sorts under the write lock; items are read through Get and exchanged through Exchange,
  // both of which re-enter the lock as the writer.
  void Sort(const TComparison& compare) {
    WriteSection guard(fLock);
    if (fList.Count() == 0) return;
    ListQuickSort(
        0, fList.Count() - 1, [this](int32_t i) { return Get(i); },
        [this](int32_t i, int32_t j) { Exchange(i, j); },
        [&compare](const RefPtr<T>& a, const RefPtr<T>& b) { return compare(a.get(), b.get()); });
  }

  RefPtr<T> First() const {
    ReadSection guard(fLock);
    return fList.First();
  }
  RefPtr<T> Last() const {
    ReadSection guard(fLock);
    return fList.Last();
  }
  std::vector<RefPtr<T>> ToArray() const {
    ReadSection guard(fLock);
    return fList.ToArray();
  }

  // Begins (read = true) or ends a read section, or a write section (read = false).
  void Lock(bool read) const {
    if (read)
      fLock.BeginRead();
    else
      fLock.BeginWrite();
  }
  void Unlock(bool read) const {
    if (read)
      fLock.EndRead();
    else
      fLock.EndWrite();
  }

  // Unguarded.
  std::vector<RefPtr<T>>& List() noexcept { return fList.List(); }
  auto begin() const noexcept { return fList.begin(); }
  auto end() const noexcept { return fList.end(); }
  const TNotifyEvent& GetOnNotify() const noexcept { return fList.GetOnNotify(); }
  void SetOnNotify(TNotifyEvent handler) { fList.SetOnNotify(std::move(handler)); }

private:
  struct ReadSection {
    explicit ReadSection(TRecursiveLightweightMREW& lock) : fLock(lock) { fLock.BeginRead(); }
    ~ReadSection() { fLock.EndRead(); }
    TRecursiveLightweightMREW& fLock;
  };
  struct WriteSection {
    explicit WriteSection(TRecursiveLightweightMREW& lock) : fLock(lock) { fLock.BeginWrite(); }
    ~WriteSection() { fLock.EndWrite(); }
    TRecursiveLightweightMREW& fLock;
  };

  TList<RefPtr<T>> fList;
  mutable TRecursiveLightweightMREW fLock;
};

}  // namespace velmoran
