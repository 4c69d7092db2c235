// TContextBound: a native holder of something that lives only as long as its script context
// (a script value's handle cell, the self-reference of a call the engine may still answer).
// Native code may keep such holders past the context: arguments, commands, records, lists,
// caches, events and pending calls hold script values in Variants and are freed whenever their
// owners let go, which can be after the engine itself has gone. So each holder binds itself to
// its context, and the context, before it goes, tells every holder still bound to let go of
// what it has in the engine (ContextEnding). What is left of the holder afterwards touches the
// engine no more.
//
// Threads: binding, unbinding and ContextEnding happen on the thread of the context.
#pragma once

namespace velmoran {

class Tv8Context;

class TContextBound {
public:
  TContextBound() noexcept = default;
  TContextBound(const TContextBound&) = delete;
  TContextBound& operator=(const TContextBound&) = delete;

  // The context this holder is bound to; null when unbound.
  Tv8Context* BoundContext() const noexcept { return _bound_context; }

protected:
  // Unbinds; derived destructors that release engine state unbind themselves first.
  ~TContextBound() { Unbind(); }

  // Binds to the context (null: unbinds), leaving any earlier one.
  void Bind(Tv8Context* context) noexcept;
  void Unbind() noexcept;

  // Called once, by the context that is about to go, after the holder was unbound: release
  // what is held in the engine. May drop the last reference to the holder itself.
  virtual void ContextEnding() noexcept = 0;

private:
  friend class TContextBoundList;
  TContextBound* _bound_prev = nullptr;
  TContextBound* _bound_next = nullptr;
  Tv8Context* _bound_context = nullptr;
};

// The holders bound to one context (the context owns one). Not synchronised.
class TContextBoundList {
public:
  TContextBoundList() noexcept = default;
  TContextBoundList(const TContextBoundList&) = delete;
  TContextBoundList& operator=(const TContextBoundList&) = delete;
  ~TContextBoundList() { ReleaseAll(); }

  void Add(TContextBound* holder, Tv8Context* context) noexcept;
  void Remove(TContextBound* holder) noexcept;
  // Unbinds every holder and tells it the context ends; holders bound meanwhile are told too.
  void ReleaseAll() noexcept;
  bool Empty() const noexcept { return _head == nullptr; }

private:
  TContextBound* _head = nullptr;
};

}  // namespace velmoran
