// A second session of a script (the script class Session, client/script_api/session/session_js.h):
// a clone of the session behind a role (TSession::Clone) logged in under other credentials,
// owned and used without the session's header.
//
// Threads: the engine's thread.
#pragma once

#include <memory>
#include <string>

namespace velmoran {

class TSession;
class TSessionBase;
class TSessionRoles;

// Frees a session (of any class derived from TSession), which logs out, where only its
// declaration is seen.
struct TSessionDeleter {
  void operator()(TSession* session) const noexcept;
};
using TSessionClone = std::unique_ptr<TSession, TSessionDeleter>;

// A clone of the session that plays the role, logged in to the system as the user with the
// application type, in the developer mode of the session; null when the role's session is no
// TSession. A login that the server refuses leaves the clone logged out; one that raises
// frees it and raises.
TSessionClone LoggedInClone(TSessionRoles& origin, const std::string& system, const std::string& user,
                            const std::string& password, const std::string& applicationType);
// Whether the clone has a logged-in user.
bool IsLoggedIn(const TSession& clone) noexcept;
// The clone as the holder of the script context (what the engine's session stack takes).
TSessionBase* SessionBaseOf(TSession* clone) noexcept;

}  // namespace velmoran
