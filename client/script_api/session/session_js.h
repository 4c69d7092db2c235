// The script classes Session and SessionContext: a second server session of a script under
// other credentials, and the stretch of code in which it is the current session of the
// engine (the first entry of its session stack, Tv8Engine::Session).
//
//   const s = new Session("host:port", "user", "password");   // a clone, logged in
//   if (s.isValid) { const c = new SessionContext(s); try { ... } finally { c.close(); } }
//
// TSessionJS owns the clone (TSession::Clone of the current session) and frees it with its
// script object; a login that the server refuses leaves it without a logged-in user
// (isValid false), a login that raises makes no object. TSessionContextJS pushes the
// session onto the stack and takes it off again at close (wherever it stands then), or
// when it is freed while still open. It keeps its TSessionJS, so that a session stays
// alive while it stands on the stack, whatever becomes of the script's Session object.
//
// Threads: the engine's thread.
#pragma once

#include "client/session/session_clone.h"
#include "common/base/smart_pointer.h"
#include "common/base/v8_object.h"

namespace velmoran {

class Tv8Engine;

class TSessionJS : public Tv8Object {
public:
  explicit TSessionJS(TSessionClone session);
  ~TSessionJS() override;

  TSession* Session() const noexcept { return fSession.get(); }
  // The session exists and has a logged-in user.
  bool IsValid() const noexcept;

private:
  TSessionClone fSession;
};

class TSessionContextJS : public Tv8Object {
public:
  // Pushes the session of `session` onto the engine's session stack.
  TSessionContextJS(Tv8Engine* engine, RefPtr<TSessionJS> session);
  ~TSessionContextJS() override;

  // Takes the session off the stack; a second call does nothing.
  void Close() noexcept;
  bool IsOpen() const noexcept { return fPushed != nullptr; }

private:
  Tv8Engine* fEngine;  // not owned: it outlives the objects it shows to scripts
  RefPtr<TSessionJS> fSession;
  TSessionBase* fPushed = nullptr;  // fSession's session while it stands on the stack
};

void RegisterSessionChain(Tv8Engine& engine);
void RegisterSessionContextChain(Tv8Engine& engine);

}  // namespace velmoran
