// The logged user as scripts see it (Environment.user).
#pragma once

#include "client/records/grantees/grantee.h"

namespace velmoran {

class TSessionLoginState;

// The session builds the logged user at login on the bootstrap grantee class, whose field
// positions are not those of the server's grantee class that the script class "Grantee"
// reads by. Scripts get the same user as a record of the server's class: its values and its
// groups taken from the logged user by field name, without a request, made once per login.
// The logged user itself when the session has no such class; null when nobody is logged in.
RefPtr<TUser> ScriptLoggedUser(TSessionLoginState& session);

}  // namespace velmoran
