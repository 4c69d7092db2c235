#include "common/base/interfaced_object.h"

namespace velmoran {

namespace {

// Sets the destroying flag on the count.
void MarkDestroying(std::atomic<int32_t>& count) noexcept {
  int32_t seen = count.load();
  while (!count.compare_exchange_weak(seen, seen | TInterfacedObject::kDestroyingFlag)) {
  }
}

}  // namespace

int32_t TInterfacedObject::__Release() noexcept {
  const int32_t result = fRefCount.fetch_sub(1) - 1;
  if (result == 0) {
    // The last reference is gone, so nobody else may touch the count any more: a plain
    // store sets the flag (the count is 0), and the decrement above already ordered the
    // other threads' work before the destruction.
    fRefCount.store(kDestroyingFlag, std::memory_order_relaxed);
    delete this;  // the count's Release: the last reference owned the object
  }
  return result;
}

void TInterfacedObject::Free() {
  if ((fRefCount.load() & kCountMask) != 0) throw EInvalidPointer("Invalid pointer operation");
  MarkDestroying(fRefCount);
  delete this;  // the owner that holds it by pointer, with no reference out
}

Variant TInterfacedObject::AsVariant() {
  return Variant::FromInterface(RefPtr<IInterface>(static_cast<IBaseInterface*>(this)), varUnknown);
}

Variant TInterfacedObject::AsVariant(TInterfacedObject* obj) {
  return obj ? obj->AsVariant() : Variant();
}

Variant TObjectImplements::AsVariant() {
  return Variant::FromInterface(RefPtr<IInterface>(static_cast<IBaseInterface*>(this)), varUnknown);
}

Variant TObjectImplements::AsVariant(TObjectImplements* obj) {
  return obj ? obj->AsVariant() : Variant();
}

}  // namespace velmoran
