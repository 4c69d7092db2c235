// TThreadInterfaceList<T>: TInterfaceList guarded by its own TRecursiveLightweightMREW
// (the lock policy TThreadListLock). Beside the body's operations it filters under the read
// lock, lets a caller hold a section of the lock (Lock/Unlock), and clears itself under the
// lock when it goes.
//
// Threads: any thread; fLock guards fList. Reads (GetCount, Get, IndexOf, Exists, Find,
// First, Last, ToArray, Filter, ForEach) take the read lock; changes take the write lock. The
// writer may nest writes and read inside its own write section (Sort relies on that). ForEach
// and Find call back while the read lock is held, so their callbacks must not change the
// list. Enumeration (begin/end), List and the OnNotify accessors are unguarded; a caller that
// enumerates holds Lock(true) .. Unlock(true) around it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/base/recursive_mrew.h"
#include "common/containers/interface_list.h"
#include "platform/exception.h"

namespace velmoran {

// The lock policy of TThreadInterfaceList: its own re-entrant reader/writer lock; a removal at
// an index outside the list does nothing, and an item's slot is emptied before the item is
// removed.
class TThreadListLock {
public:
  static constexpr bool kGuarded = true;
  void BeginRead() { fLock.BeginRead(); }
  void EndRead() { fLock.EndRead(); }
  void BeginWrite() { fLock.BeginWrite(); }
  void EndWrite() { fLock.EndWrite(); }

private:
  // Re-entered by its writer, so it carries no capability for the compiler's thread-safety
  // analysis, which has no re-entrant one.
  TRecursiveLightweightMREW fLock;
};

template <class T>
class TThreadInterfaceList : public TInterfaceList<T, TThreadListLock> {
  using Base = TInterfaceList<T, TThreadListLock>;

public:
  using typename Base::IFuncIs;
  using typename Base::IFuncFor;
  using typename Base::TComparison;
  using typename Base::TNotifyEvent;

  TThreadInterfaceList() = default;
  TThreadInterfaceList(const TThreadInterfaceList&) = delete;
  TThreadInterfaceList& operator=(const TThreadInterfaceList&) = delete;
  ~TThreadInterfaceList() override {
    try {
      this->Clear();
    } catch (...) {
    }
  }

  // The matching items in order.
  std::vector<RefPtr<T>> Filter(const IFuncIs& predicate) const {
    VELMORAN_ASSERT(static_cast<bool>(predicate), "Filter needs a predicate");
    typename Base::TReadSection guard(fLock);
    std::vector<RefPtr<T>> result;
    for (int32_t k = 0; k < fList.Count(); ++k)
      if (predicate(fList.Get(k).get())) result.push_back(fList.Get(k));
    return result;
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

private:
  using Base::fList;
  using Base::fLock;
};

}  // namespace velmoran
