/*
 * Keeps, for each context, an intrusive doubly linked list of the holders bound to it: the links
 * live in the holders, so binding allocates nothing and unbinding needs no search.
 */
#include "client/binding/handles/context_bound.h"

#include "client/binding/handles/context_access.h"

namespace velmoran {

void TContextBound::Bind(Tv8Context* context) noexcept {
  if (context == _bound_context) return;
  Unbind();
  if (context) ContextBoundHolders(context).Add(this, context);
}

void TContextBound::Unbind() noexcept {
  if (_bound_context) ContextBoundHolders(_bound_context).Remove(this);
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
  // The head is read afresh each round, because ContextEnding may free this holder, unbind others
  // or bind new ones; a saved next pointer could dangle.
  while (TContextBound* holder = _head) {
    Remove(holder);
    holder->ContextEnding();  // may free the holder: it is out of the list already
  }
}

}  // namespace velmoran
