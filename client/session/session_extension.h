// An object of a later layer that a session keeps for its lifetime (the application cache,
// the user-interface manager): made on the first TSession::Extension<T>() call, told before
// the session's script context is made and when it is destroyed, and destroyed with the
// session's caches, before its script engine. Told too when a new context stands, before its
// start-up scripts run.
#pragma once

namespace velmoran {

class TSessionExtension {
public:
  virtual ~TSessionExtension() = default;
  // A new script context of the session is about to be made (an earlier one is gone).
  virtual void ContextCreating() {}
  // The new script context stands; its start-up scripts have not run yet.
  virtual void ContextMade() {}
  // The session's script context is being destroyed (after its clean-up scripts ran).
  virtual void ContextDestroyed() {}
};

}  // namespace velmoran
