// The roots of the object model: TObject (every model class, from platform/object.h), IInterface (a counted
// reference) and IBaseInterface (an interface that hands back its implementing object),
// plus RefPtr, the counted reference that holds an interface or a counted object.
//
// "Does the object support interface X" is dynamic_cast<X*>; interface identifiers are
// kept as named constants only where a format or a lookup needs them.
//
// Threads: a RefPtr value is used by one thread at a time; the count it changes is atomic, so
// copies may be made and dropped on different threads.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/object.h"

namespace velmoran {

// A counted reference. _AddRef and _Release return the new count.
class IInterface {
public:
  virtual int32_t _AddRef() noexcept = 0;
  virtual int32_t _Release() noexcept = 0;

protected:
  virtual ~IInterface() = default;
};

// {1787FC5F-1111-BBBB-BBBB-9C143C8136BB}
inline constexpr const char* IID_IBaseInterface = "{1787FC5F-1111-BBBB-BBBB-9C143C8136BB}";

class IBaseInterface : public virtual IInterface {
public:
  // The implementing object; not counted.
  virtual TObject* _obj() noexcept = 0;
};

// A counted reference to anything with _AddRef/_Release (interfaces and counted objects).
template <class T>
class RefPtr {
public:
  RefPtr() noexcept = default;
  RefPtr(std::nullptr_t) noexcept {}
  RefPtr(T* p) noexcept : fPtr(p) { if (fPtr) fPtr->_AddRef(); }
  RefPtr(const RefPtr& o) noexcept : RefPtr(o.fPtr) {}
  RefPtr(RefPtr&& o) noexcept : fPtr(std::exchange(o.fPtr, nullptr)) {}
  template <class U>
  RefPtr(const RefPtr<U>& o) noexcept : RefPtr(static_cast<T*>(o.get())) {}
  ~RefPtr() { reset(); }

  RefPtr& operator=(const RefPtr& o) noexcept { RefPtr(o).swap(*this); return *this; }
  RefPtr& operator=(RefPtr&& o) noexcept { RefPtr(std::move(o)).swap(*this); return *this; }
  RefPtr& operator=(T* p) noexcept { RefPtr(p).swap(*this); return *this; }

  // Takes over a reference the caller already holds (the count is not raised).
  static RefPtr Adopt(T* p) noexcept { RefPtr r; r.fPtr = p; return r; }
  // Gives up the reference without releasing it; the caller now owns it.
  T* Detach() noexcept { return std::exchange(fPtr, nullptr); }

  void reset() noexcept { if (T* p = std::exchange(fPtr, nullptr)) p->_Release(); }
  void swap(RefPtr& o) noexcept { std::swap(fPtr, o.fPtr); }
  T* get() const noexcept { return fPtr; }
  T* operator->() const noexcept { return fPtr; }
  T& operator*() const noexcept { return *fPtr; }
  explicit operator bool() const noexcept { return fPtr != nullptr; }
  friend bool operator==(const RefPtr& a, const RefPtr& b) noexcept { return a.fPtr == b.fPtr; }
  friend bool operator==(const RefPtr& a, std::nullptr_t) noexcept { return a.fPtr == nullptr; }

private:
  T* fPtr = nullptr;
};

// dynamic_cast across interfaces of a counted object; an empty reference when unsupported.
template <class To, class From>
RefPtr<To> Supports(const RefPtr<From>& from) {
  return RefPtr<To>(dynamic_cast<To*>(from.get()));
}
template <class To, class From>
bool Supports(From* from) {
  return dynamic_cast<To*>(from) != nullptr;
}

}  // namespace velmoran
