// TInterfacedObject: the reference-counted base of nearly every model class, and
// TObjectImplements: the base of objects that answer interfaces while their owner, not a
// count, decides when they die.
//
// The count (fRefCount) is a signed 32-bit atomic. Bits 0..30 hold the number of
// references; bit 31 is set once destruction has begun, so references taken and dropped
// by a destructor move the count between 0x80000000 and 0x80000001 and never reach 0
// again: the object is destroyed exactly once.
//
// Construction protocol. A new object starts with count 1, so that a constructor may hand
// out a reference to itself (for instance pass `this` to a function taking a RefPtr)
// without the object dying when that reference is dropped. Create every counted object
// through New<T>(args...): it runs the constructors, then lowers the count by one, so the
// caller receives an object with count 0; the first reference it takes makes the count 1.
//
//     RefPtr<TParameters> params = New<TParameters>();
//
// An object that was created and never referenced (count 0) is freed by its owner with
// Free() (or FreeObject); freeing an object that still has references raises
// EInvalidPointer "Invalid pointer operation" and leaves the object alive. Do not `delete`
// a counted object directly: that bypasses the check.
//
// Threads: every change of the count is atomic (sequentially consistent); the destructor
// runs on the thread that dropped the last reference. Nothing else is synchronised.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "common/base/base_interface.h"
#include "common/base/variant.h"
#include "platform/exception.h"

namespace velmoran {

template <class T>
class TSmartPointer;

class TInterfacedObject : public TObject, public virtual IBaseInterface {
public:
  static constexpr int32_t kDestroyingFlag = static_cast<int32_t>(0x80000000u);
  static constexpr int32_t kCountMask = 0x7FFFFFFF;

  TInterfacedObject() noexcept = default;
  TInterfacedObject(const TInterfacedObject&) = delete;
  TInterfacedObject& operator=(const TInterfacedObject&) = delete;
  ~TInterfacedObject() override = default;

  // IInterface: forward to __AddRef / __Release.
  int32_t _AddRef() noexcept override { return __AddRef(); }
  int32_t _Release() noexcept override { return __Release(); }
  // IBaseInterface
  TObject* _obj() noexcept override { return this; }

  // Adds one reference; returns the new count.
  int32_t __AddRef() noexcept { return fRefCount.fetch_add(1) + 1; }
  // Drops one reference; destroys the object when the count reaches 0. Returns the new
  // count (the raw value, so a release inside a destructor returns a negative number).
  int32_t __Release() noexcept;

  // The number of references, without the destroying flag.
  int32_t RefCount() const noexcept { return fRefCount.load() & kCountMask; }
  // True once destruction has begun.
  bool IsDestroying() const noexcept { return (fRefCount.load() & kDestroyingFlag) != 0; }

  // Frees an object that nobody references. Raises EInvalidPointer "Invalid pointer
  // operation" (and leaves the object alive) while references exist.
  void Free();

  // Adds one reference to the object when it is not null.
  static void AddRef(TInterfacedObject* obj) noexcept {
    if (obj) obj->__AddRef();
  }
  // Nulls the variable first, then drops one reference (destroying the object when it was
  // the last). A null variable is left alone.
  template <class T>
  static void ReleaseAndNil(T*& obj) noexcept {
    static_assert(std::is_base_of_v<TInterfacedObject, T>, "ReleaseAndNil needs a counted object");
    if (T* p = std::exchange(obj, nullptr)) static_cast<TInterfacedObject*>(p)->__Release();
  }

  // A variant of type varUnknown (13) holding a counted reference to the object's base
  // interface; the static form gives an empty variant for a null object.
  Variant AsVariant();
  static Variant AsVariant(TInterfacedObject* obj);

  // The object held by a new owning smart pointer (one more reference). Defined in
  // common/smart_pointer.h.
  template <class T>
  TSmartPointer<T> AsSmartPointer();
  template <class T>
  TSmartPointer<T> AsPtr() { return AsSmartPointer<T>(); }

  // Used by New<T>: ends the construction phase (count 1 -> 0).
  void _EndConstruction() noexcept { fRefCount.fetch_sub(1); }

private:
  std::atomic<int32_t> fRefCount{1};
};

// Creates a counted object with the construction protocol described above: the returned
// object has count 0.
template <class T, class... Args>
T* New(Args&&... args) {
  static_assert(std::is_base_of_v<TInterfacedObject, T>, "New<T> creates counted objects");
  T* obj = new T(std::forward<Args>(args)...);  // owned by the count: the last Release frees it
  static_cast<TInterfacedObject*>(obj)->_EndConstruction();
  return obj;
}

// As New<T>, but the count stays 1 and that one reference passes to the caller, who must
// drop it (or hand it on, as TInterfacedObjectList::AddReferenced takes it). Owners that
// keep a new object at once save the count's round trip through 0.
template <class T, class... Args>
T* NewReferenced(Args&&... args) {
  static_assert(std::is_base_of_v<TInterfacedObject, T>, "NewReferenced creates counted objects");
  return new T(std::forward<Args>(args)...);  // owned by the reference handed to the caller
}

// Forwards to TInterfacedObject::ReleaseAndNil.
template <class T>
void ReleaseAndNil(T*& obj) noexcept {
  TInterfacedObject::ReleaseAndNil(obj);
}

// Frees an object that its owner holds by pointer: counted objects through Free() (with
// its reference check), every other object with delete.
template <class T>
void FreeObject(T* obj) {
  if (!obj) return;  // else the owner that holds the object by pointer frees it here
  if constexpr (std::is_base_of_v<TInterfacedObject, T>) {
    static_cast<TInterfacedObject*>(obj)->Free();
  } else if constexpr (std::is_polymorphic_v<T>) {
    if (auto* counted = dynamic_cast<TInterfacedObject*>(obj))
      counted->Free();
    else
      delete obj;
  } else {
    delete obj;
  }
}

// An object that answers IInterface and IBaseInterface without being counted: _AddRef and
// _Release do nothing and return -1; its owner frees it explicitly.
class TObjectImplements : public TObject, public virtual IBaseInterface {
public:
  int32_t _AddRef() noexcept override { return -1; }
  int32_t _Release() noexcept override { return -1; }
  TObject* _obj() noexcept override { return this; }

  // A variant of type varUnknown (13) holding the object's base interface (not counted,
  // as the object is not); the static form gives an empty variant for a null object.
  Variant AsVariant();
  static Variant AsVariant(TObjectImplements* obj);

protected:
  int32_t fRefCount = 0;  // declared for layout compatibility; never used
};

}  // namespace velmoran

#include "common/base/smart_pointer.h"
