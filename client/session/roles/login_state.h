// TSessionLoginState: the session's login as its users see it: whether and who is logged in,
// the server's information of the login, and the communication session that carries every
// request the session does not adapt. TSession implements it (session_login.cpp, session.cpp);
// a caller that holds a TSession reaches it through LoginStateOf, a script class through
// ScriptRole<TSessionLoginState>; the session's other roles it hands out (TSessionRoles).
//
// Threads: any; the values change only at login and logout, on the session's thread.
#pragma once

#include <string>

#include "client/session/roles/session_roles.h"
#include "common/base/smart_pointer.h"
#include "common/base/v8_object.h"

namespace velmoran {

class INamedProperties;
class ISession;
class TSession;
class TUser;

class TSessionLoginState : public virtual TSessionBase, public virtual TSessionRoles {
public:
  virtual bool IsLoggedIn() const noexcept = 0;
  // The logged user; null while nobody is logged in.
  virtual TUser* LoggedUser() const noexcept = 0;
  // The logged user when an administrator, else null.
  virtual TUser* AdministrationUser() const noexcept = 0;
  virtual const std::string& Language() const noexcept = 0;
  virtual std::string LoginHost() const = 0;
  // The password the session logged in with, as given.
  virtual std::string LoginPassword() const = 0;
  // A login token of the logged user's name and the password of the login; "" while nobody
  // is logged in.
  virtual std::string LoginToken() const = 0;
  // The communication session: every request that the session does not adapt is its own.
  virtual ISession* op() const noexcept = 0;

  // The server information of the login (session.cpp).
  virtual RefPtr<INamedProperties> ServerInfo() const = 0;
  virtual std::string SystemId() = 0;
  // "systemName", or "Velmoran" when absent or empty.
  virtual std::string SystemName() = 0;
  virtual std::string SystemVersion() = 0;
  virtual bool ServerHasCommand() = 0;

protected:
  TSessionLoginState() = default;
};

// The session's login.
TSessionLoginState& LoginStateOf(TSession& session) noexcept;

}  // namespace velmoran
