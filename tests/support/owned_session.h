// A client session owned by a test that reaches it through its roles (client/session/roles/,
// CachesAndSettingsOf(*session).LoginState(), ...): the owner names the session ahead only, and
// the session is made where its definition is included (MakeOwnedSession) and freed by the
// session library's deleter (client/session/session_clone.h).
#pragma once

#include <memory>
#include <utility>

#include "client/session/session_clone.h"

namespace velmoran::testing {

using TOwnedSession = std::unique_ptr<TSession, TSessionDeleter>;

// A new session of class T (TSession or derived) made with the arguments; a caller includes
// T's definition.
template <class T, class... A>
TOwnedSession MakeOwnedSession(A&&... args) {
  return TOwnedSession(new T(std::forward<A>(args)...));
}

}  // namespace velmoran::testing
