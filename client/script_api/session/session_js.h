// The script classes Session and SessionContext: a second server session of a script under
// other credentials, and the stretch of code in which it is the current session of the
// engine (the first entry of its session stack, Tv8Engine::Session).
//
//   const s = new Session("host:port", "user", "password");   // a clone, logged in
//   if (s.isValid) { const c = new SessionContext(s); try { ... } finally { c.close(); } }
//
// TSessionJS holds the clone (TSession::Clone of the current session) open
// (client/session/session_clone.h): the clone is logged in while the script's Session object,
// or an entry of the session stack, or asynchronous work holds it; then it logs out, and
// its memory lives on while objects made for it (records, lists, grantees) do. A login that
// the server refuses leaves it without a logged-in user (isValid false), a login that raises
// makes no object. TSessionContextJS pushes the session onto the stack (whose entry holds it)
// and takes it off again at close (wherever it stands then), or when it is freed while still
// open. It keeps its TSessionJS, so that a context the script keeps keeps its session too.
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
  explicit TSessionJS(TSessionHold session);
  ~TSessionJS() override;

  TSession* Session() const noexcept { return HeldTSession(fSession); }
  // The session exists and has a logged-in user.
  bool IsValid() const noexcept;

private:
  TSessionHold fSession;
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
