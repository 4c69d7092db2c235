// TEventDispatcher: the subscriber list ("syncs") that a record or a record list carries,
// with its own lock count and enabled switch, and IEventDispatcherOwner, through which it
// asks its owner whether the owner's events are locked.
//
// Subscribers are plain interface references, kept in notification order: a subscriber
// of normal priority is put in front of all others, one of high priority behind them. A
// subscriber is told an event only when it answers that event's listener interface
// (common/model/record_event_dispatcher.h); the count a notification pass uses (GetCount)
// is 0 while the dispatcher is disabled or locked, which suppresses the events.
//
// Ownership: the dispatcher is not counted; the record or list that created it frees it.
// The owner reference is not counted either (the owner outlives its dispatcher).
//
// Threads: each operation on the subscriber list is guarded by the list's own lock; a
// notification pass is not atomic against concurrent Subscribe/Unsubscribe. The lock count
// and the enabled switch are not guarded: records and lists are used by one thread at a
// time.
#pragma once

#include <cstdint>

#include "common/base/base_interface.h"
#include "common/containers/thread_interface_list.h"

namespace velmoran {

// {8F742990-5A6A-4070-9475-358D928CC504}
inline constexpr const char* IID_IEventDispatcherOwner = "{8F742990-5A6A-4070-9475-358D928CC504}";
class IEventDispatcherOwner : public virtual IInterface {
public:
  // True while the owner's events are locked.
  virtual bool GetLockEvents() = 0;
};

// The message of the assertion raised by an unbalanced SetLocked(false).
inline constexpr const char* LockEventsNegativeText = "LockEvents is negative";

class TEventDispatcher : public TObject {
public:
  // The owner may be null; it is not counted.
  explicit TEventDispatcher(IEventDispatcherOwner* owner) noexcept : fOwner(owner) {}
  TEventDispatcher(const TEventDispatcher&) = delete;
  TEventDispatcher& operator=(const TEventDispatcher&) = delete;
  ~TEventDispatcher() override;

  // Nothing when the reference is already subscribed; otherwise appends it with high
  // priority, and inserts it at index 0 without. A null reference is ignored.
  void Subscribe(IInterface* sync, bool highPriority);
  // Removes the reference; nothing when it is absent.
  void Unsubscribe(IInterface* sync);

  // The subscriber at the index; null for an index outside the list.
  RefPtr<IInterface> GetSyncs(int32_t index) const;
  // The number of subscribers, whatever the lock and the enabled switch say.
  int32_t GetRegisteredCount() const { return fEventList.GetCount(); }
  // 0 while disabled or locked, else the number of subscribers: the count of a normal
  // notification pass.
  int32_t GetCount() const;

  // True while the own lock count is above 0 or the owner's events are locked.
  bool GetLocked() const;
  // true adds 1 to the lock count, false subtracts 1. Taking the count below 0 raises the
  // assertion LockEventsNegativeText and leaves the count at 0.
  void SetLocked(bool value);
  int32_t LockCount() const noexcept { return fLockCount; }

  bool Enabled() const noexcept { return fEnabled; }
  void SetEnabled(bool value) noexcept { fEnabled = value; }

  IEventDispatcherOwner* Owner() const noexcept { return fOwner; }

protected:
  // Calls `tell` with every subscriber answering the listener interface L, from index 0
  // up to count - 1; the count is read once by the caller and not re-read during the pass.
  template <class L, class F>
  void NotifyAscending(int32_t count, F&& tell) const {
    for (int32_t k = 0; k < count; ++k) NotifyAt<L>(k, tell);
  }
  // The same from count - 1 down to 0.
  template <class L, class F>
  void NotifyDescending(int32_t count, F&& tell) const {
    for (int32_t k = count - 1; k >= 0; --k) NotifyAt<L>(k, tell);
  }

private:
  template <class L, class F>
  void NotifyAt(int32_t index, F& tell) const {
    // The reference keeps the subscriber alive while it is told, even when it
    // unsubscribes meanwhile.
    const RefPtr<IInterface> sync = GetSyncs(index);
    if (L* listener = dynamic_cast<L*>(sync.get())) tell(listener);
  }

  IEventDispatcherOwner* fOwner;  // not counted; may be null
  TThreadInterfaceList<IInterface> fEventList;
  bool fEnabled = true;
  int32_t fLockCount = 0;
};

}  // namespace velmoran
