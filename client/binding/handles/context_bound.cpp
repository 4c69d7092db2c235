#include "client/binding/handles/context_bound.h"

#include "client/binding/engine/v8_context.h"

namespace velmoran {

void TContextBound::Bind(Tv8Context* context) noexcept {
  if (context == _bound_context) return;
  Unbind();
  if (context) context->BoundHolders().Add(this, context);
}

void TContextBound::Unbind() noexcept {
  if (_bound_context) _bound_context->BoundHolders().Remove(this);
}

void TContextBoundList::Add(TContextBound* holder, Tv8Context* context) noexcept {
  holder->_bound_prev = nullptr;
  holder->_bound_next = _head;
  if (_head) _head->_bound_prev = holder;
  _head = holder;
  holder->_bound_context = context;
}

void TContextBoundList::Remove(TContextBound* holder) noexcept {
  if (holder->_bound_prev) holder->_bound_prev->_bound_next = holder->_bound_next;
  else if (_head == holder) _head = holder->_bound_next;
  if (holder->_bound_next) holder->_bound_next->_bound_prev = holder->_bound_prev;
  holder->_bound_prev = holder->_bound_next = nullptr;
  holder->_bound_context = nullptr;
}

void TContextBoundList::ReleaseAll() noexcept {
  while (TContextBound* holder = _head) {
    Remove(holder);
    holder->ContextEnding();  // may free the holder: it is out of the list already
  }
}

}  // namespace velmoran
