#include "common/model/event_dispatcher.h"

#include "platform/exception.h"

namespace velmoran {

namespace {

// Holds one section of the subscriber list's lock for a scope.
class TListSection {
public:
  TListSection(const TThreadInterfaceList<IInterface>& list, bool read) : fList(list), fRead(read) {
    fList.Lock(fRead);
  }
  ~TListSection() { fList.Unlock(fRead); }
  TListSection(const TListSection&) = delete;
  TListSection& operator=(const TListSection&) = delete;

private:
  const TThreadInterfaceList<IInterface>& fList;
  bool fRead;
};

}  // namespace

TEventDispatcher::~TEventDispatcher() {
  fOwner = nullptr;
}

void TEventDispatcher::Subscribe(IInterface* sync, bool highPriority) {
  if (!sync) return;
  // The writer may read inside its own section: the test and the change are one step.
  TListSection section(fEventList, /*read=*/false);
  if (fEventList.IndexOf(sync) >= 0) return;
  if (highPriority)
    fEventList.Add(RefPtr<IInterface>(sync));
  else
    fEventList.Insert(0, RefPtr<IInterface>(sync));
}

void TEventDispatcher::Unsubscribe(IInterface* sync) {
  if (sync) fEventList.Remove(sync);
}

RefPtr<IInterface> TEventDispatcher::GetSyncs(int32_t index) const {
  // One read section for the bounds test and the fetch (the list's enumeration is
  // unguarded by itself).
  TListSection section(fEventList, /*read=*/true);
  if (index < 0 || index >= fEventList.end() - fEventList.begin()) return nullptr;
  return *(fEventList.begin() + index);
}

int32_t TEventDispatcher::GetCount() const {
  if (!fEnabled || GetLocked()) return 0;
  return GetRegisteredCount();
}

bool TEventDispatcher::GetLocked() const {
  return fLockCount > 0 || (fOwner && fOwner->GetLockEvents());
}

void TEventDispatcher::SetLocked(bool value) {
  if (value) {
    ++fLockCount;
    return;
  }
  if (fLockCount <= 0) {
    // An unbalanced unlock must not leave a negative count behind: the next lock would
    // then not silence anything.
    fLockCount = 0;
    RaiseAssertion(LockEventsNegativeText, __FILE__, __LINE__);
  }
  --fLockCount;
}

}  // namespace velmoran
