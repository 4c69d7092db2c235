// A client session owned by a test that reaches it through its roles (client/session/roles/,
// CachesAndSettingsOf(*session).LoginState(), ...): the owner names the session ahead only, and
// the session is made, and deleted, where its definition is included (MakeOwnedSession).
#pragma once

#include <memory>
#include <utility>

namespace velmoran {
class TSession;
}  // namespace velmoran

namespace velmoran::testing {

using TOwnedSession = std::unique_ptr<TSession, void (*)(TSession*)>;

// A new session of class T (TSession or derived) made with the arguments; a caller includes
// T's definition.
template <class T, class... A>
TOwnedSession MakeOwnedSession(A&&... args) {
  return TOwnedSession(new T(std::forward<A>(args)...), [](TSession* session) { delete static_cast<T*>(session); });
}

}  // namespace velmoran::testing
