// TSmartPointer<T>: a copyable owning pointer that works the same for counted objects
// (it holds one of their references) and for plain objects (it puts them under a small
// counted keeper, TSmartPointerDestroyer, which frees them with the last copy).
//
// Threads: copies share ownership; the counts they share are atomic, so copies may be dropped
// on different threads. A single TSmartPointer value is not synchronised.
#pragma once

#include <type_traits>
#include <utility>

#include "common/base/interfaced_object.h"

namespace velmoran {

// The counted keeper of a plain object: destroying it frees the kept object.
template <class T>
class TSmartPointerDestroyer : public TInterfacedObject {
public:
  explicit TSmartPointerDestroyer(T* obj) noexcept : _sp(obj) {}
  ~TSmartPointerDestroyer() override {
    T* obj = std::exchange(_sp, nullptr);
    delete obj;  // the keeper owns the plain object
  }

  T* _sp;
};

template <class T>
class TSmartPointer {
public:
  TSmartPointer() noexcept = default;
  TSmartPointer(std::nullptr_t) noexcept {}
  // Holds the object: a counted object gains one reference, a plain one gets a keeper.
  TSmartPointer(T* obj) { Hold(obj, /*adopt=*/false); }

  static TSmartPointer From(T* obj) { return TSmartPointer(obj); }
  // Creates a T with the given constructor arguments, held by a new pointer. Counted
  // objects are created through New<T>.
  template <class... Args>
  static TSmartPointer Make(Args&&... args) {
    if constexpr (std::is_base_of_v<TInterfacedObject, T>)
      return TSmartPointer(New<T>(std::forward<Args>(args)...));
    else
      return TSmartPointer(new T(std::forward<Args>(args)...));
  }

  // Drops what the pointer held, then holds the object. A counted object's reference is
  // taken over from the caller (its count is not raised); a plain object gets a keeper.
  void Attach(T* obj) {
    Release();
    Hold(obj, /*adopt=*/true);
  }
  // Returns the object and empties the pointer without freeing the object: the
  // reference the pointer held passes to the caller (a counted object keeps its count; a
  // plain object is no longer freed by the keeper, for any copy).
  T* Detach() noexcept {
    T* obj = std::exchange(_obj, nullptr);
    IInterface* intf = _intf.Detach();
    if (intf && obj && !IsCounted(obj)) {
      // The keeper made for a plain object: stop it from freeing the object.
      if (auto* keeper = dynamic_cast<TSmartPointerDestroyer<T>*>(intf)) keeper->_sp = nullptr;
      intf->_Release();
    }
    return obj;
  }
  // Empties the pointer, dropping its reference.
  void Release() noexcept {
    _obj = nullptr;
    _intf.reset();
  }

  T* get() const noexcept { return _obj; }
  operator T*() const noexcept { return _obj; }
  T* operator->() const noexcept { return _obj; }
  T& operator*() const noexcept { return *_obj; }
  // True when the pointer holds a reference.
  bool Assigned() const noexcept { return static_cast<bool>(_intf); }
  explicit operator bool() const noexcept { return _obj != nullptr; }
  bool operator!() const noexcept { return _obj == nullptr; }
  bool operator==(T* obj) const noexcept { return _obj == obj; }
  bool operator==(const TSmartPointer& other) const noexcept { return _obj == other._obj; }

private:
  static TInterfacedObject* AsCounted(T* obj) noexcept {
    if constexpr (std::is_base_of_v<TInterfacedObject, T>)
      return static_cast<TInterfacedObject*>(obj);
    else if constexpr (std::is_polymorphic_v<T>)
      return dynamic_cast<TInterfacedObject*>(obj);
    else
      return nullptr;
  }
  static bool IsCounted(T* obj) noexcept { return AsCounted(obj) != nullptr; }

  void Hold(T* obj, bool adopt) {
    if (!obj) return;
    if (TInterfacedObject* counted = AsCounted(obj)) {
      IInterface* intf = counted;
      _intf = adopt ? RefPtr<IInterface>::Adopt(intf) : RefPtr<IInterface>(intf);
    } else {
      _intf = RefPtr<IInterface>(New<TSmartPointerDestroyer<T>>(obj));
    }
    _obj = obj;
  }

  T* _obj = nullptr;
  RefPtr<IInterface> _intf;
};

template <class T>
TSmartPointer<T> TInterfacedObject::AsSmartPointer() {
  return TSmartPointer<T>(static_cast<T*>(this));
}

// The object itself held by a new owning pointer (for any object, as the conversion).
template <class T>
TSmartPointer<T> AsSmartPointer(T* obj) {
  return TSmartPointer<T>(obj);
}
template <class T>
TSmartPointer<T> AsPtr(T* obj) {
  return AsSmartPointer(obj);
}

}  // namespace velmoran
