// TSessionLists: the lists a session keeps (its data classes, users, groups, icons,
// certificates, converters, storages, settings, ...), at most one of each type, each built on
// first use and kept until the session releases them all at logout. The session asks for one
// with List<T>(); a new list needs no member and no getter of the session.
//
// A list type says how it is built, through TSessionList<T>:
//   static RefPtr<T> Make(Session& session)   makes the list; null when the session has none
//                                             (yet): nothing is kept and the next use asks
//                                             again;
//   static void Complete(Session& session, T& list)
//                                             fills the made list once it stands as the
//                                             session's, so that filling it may reach the list
//                                             through the session (optional).
// The primary template asks the type itself (T::MakeSessionList and, when T has it,
// T::CompleteSessionList, with the same arguments); a specialisation says it for a type that
// cannot name the session (a type of a lower layer, or an interface the session answers).
//
// Each list lives in a TSessionCache<T> (client/session/session_cache.h): its first use builds
// it once under that cache's lock, other threads asking meanwhile wait for that one build, and
// the building thread's own uses while Complete runs answer the list being filled.
//
// Threads: any. fLock guards fSlots and fLastBuilt and is never held while a list is built or
// let go; a slot, once made, stays until the registry goes, so references to it stay valid.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "client/session/session_cache.h"
#include "common/base/smart_pointer.h"
#include "platform/mutex.h"

namespace velmoran {

template <class T>
struct TSessionList {
  template <class Session>
  static RefPtr<T> Make(Session& session) {
    return T::MakeSessionList(session);
  }
  template <class Session>
  static void Complete(Session& session, T& list) {
    if constexpr (requires { T::CompleteSessionList(session, list); }) T::CompleteSessionList(session, list);
  }
};

class TSessionLists {
public:
  TSessionLists() = default;
  TSessionLists(const TSessionLists&) = delete;
  TSessionLists& operator=(const TSessionLists&) = delete;

  // The session's list of type T, built now when it has none.
  template <class T, class Session>
  RefPtr<T> Get(Session& session) {
    TSlot<T>& slot = SlotOf<T>();
    return slot.Cache.Get([&] { return TSessionList<T>::Make(session); },
                          [&](T& made) {
                            if constexpr (requires { TSessionList<T>::Complete(session, made); })
                              TSessionList<T>::Complete(session, made);
                            NoteBuilt(slot);
                          });
  }

  // The kept list of type T; null when none is kept (nothing is built).
  template <class T>
  RefPtr<T> Peek() {
    return SlotOf<T>().Cache.Peek();
  }

  // Lets go of every kept list, the last built first (a list built from another goes before
  // it); the next use builds again.
  void ReleaseAll() {
    std::vector<TSlotBase*> built;
    {
      TMutexLock guard(fLock);
      for (const auto& entry : fSlots)
        if (entry.second->Built.load() != 0) built.push_back(entry.second.get());
    }
    std::sort(built.begin(), built.end(),
              [](const TSlotBase* a, const TSlotBase* b) { return a->Built.load() > b->Built.load(); });
    for (TSlotBase* slot : built) {
      slot->Built.store(0);
      slot->Release();
    }
  }

private:
  struct TSlotBase {
    virtual ~TSlotBase() = default;
    // Takes the kept list out and lets go of it.
    virtual void Release() = 0;
    std::atomic<uint64_t> Built{0};  // when the kept list's build ended (fLastBuilt); 0: none kept
  };
  template <class T>
  struct TSlot : TSlotBase {
    void Release() override { Cache.Take(); }
    TSessionCache<T> Cache;
  };

  template <class T>
  TSlot<T>& SlotOf() {
    TMutexLock guard(fLock);
    for (const auto& entry : fSlots)
      if (entry.first == std::type_index(typeid(T))) return static_cast<TSlot<T>&>(*entry.second);
    fSlots.emplace_back(std::type_index(typeid(T)), std::make_unique<TSlot<T>>());
    return static_cast<TSlot<T>&>(*fSlots.back().second);
  }

  // Stamps the slot's list as built last (its build has just ended).
  void NoteBuilt(TSlotBase& slot) {
    TMutexLock guard(fLock);
    slot.Built.store(++fLastBuilt);
  }

  TMutex fLock;
  std::vector<std::pair<std::type_index, std::unique_ptr<TSlotBase>>> fSlots GUARDED_BY(fLock);
  uint64_t fLastBuilt GUARDED_BY(fLock) = 0;
};

}  // namespace velmoran
