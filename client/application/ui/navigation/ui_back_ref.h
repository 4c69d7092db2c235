// TBackRef<T>: an uncounted back reference that reads null once its target is gone. The
// target keeps a TBackRefCell of itself and clears it in its destructor; a reference taken
// from that cell never reaches a freed object, whatever object later sits at its address.
//
// Threads: the thread of the session's script context; nothing here locks.
#pragma once

#include <memory>

namespace velmoran {

template <class T>
class TBackRefCell {
public:
  explicit TBackRefCell(T* self) : fCell(std::make_shared<T*>(self)) {}
  ~TBackRefCell() { *fCell = nullptr; }
  TBackRefCell(const TBackRefCell&) = delete;
  TBackRefCell& operator=(const TBackRefCell&) = delete;
  const std::shared_ptr<T*>& Cell() const noexcept { return fCell; }

private:
  std::shared_ptr<T*> fCell;
};

template <class T>
class TBackRef {
public:
  TBackRef() = default;
  TBackRef(const TBackRefCell<T>* cell) : fCell(cell ? cell->Cell() : nullptr) {}  // NOLINT: implicit on purpose
  T* get() const noexcept { return fCell ? *fCell : nullptr; }
  explicit operator bool() const noexcept { return get() != nullptr; }
  void reset() noexcept { fCell.reset(); }

private:
  std::shared_ptr<T*> fCell;
};

}  // namespace velmoran
