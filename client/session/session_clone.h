// A second session of a script (the script class Session, client/script_api/session/session_js.h):
// a clone of the session behind a role (TSession::Clone) logged in under other credentials,
// owned by a keeper (common/base/session_hold.h) and used without the session's header.
//
// The keeper counts the clone's holds: open holds (the script's Session object, the entries
// of the engine's session stack, asynchronous work) keep it logged in and usable; the objects
// made for it (records, lists, data classes, grantees, ...) keep its memory. When the last open
// hold goes, the keeper logs the clone out (which releases its caches); from then on its objects
// answer SessionClosedError where they need it, and a new login or list is refused. When the
// last hold of either kind goes, the keeper frees it.
//
// Threads: the engine's thread (the keeper's counts: any, see session_hold.h).
#pragma once

#include <memory>
#include <string>

#include "common/base/session_hold.h"

namespace velmoran {

class TSession;
class TSessionBase;
class TSessionRoles;

// Frees a session (of any class derived from TSession), which logs out, where only its
// declaration is seen.
struct TSessionDeleter {
  void operator()(TSession* session) const noexcept;
};

// Hands the session to a new keeper: the answer is its first open hold, from which the session
// lives as the file head says.
TSessionHold KeepSession(std::unique_ptr<TSession, TSessionDeleter> session);

// A clone of the session that plays the role, logged in to the system as the user with the
// application type, in the developer mode of the session, held open; an empty hold when the
// role's session is no TSession. A login that the server refuses leaves the clone logged out;
// one that raises frees it and raises.
TSessionHold LoggedInClone(TSessionRoles& origin, const std::string& system, const std::string& user,
                           const std::string& password, const std::string& applicationType);
// The held session as a TSession; null for an empty hold or another kind of session.
TSession* HeldTSession(const TSessionHold& hold) noexcept;
// Whether the clone has a logged-in user.
bool IsLoggedIn(const TSession& clone) noexcept;
// The clone as the holder of the script context (what the engine's session stack takes).
TSessionBase* SessionBaseOf(TSession* clone) noexcept;

}  // namespace velmoran
