#include "client/session/session_clone.h"

#include "client/session/session.h"

namespace velmoran {

// The clone's unique_ptr owns the session; this is its deleter.
void TSessionDeleter::operator()(TSession* session) const noexcept { delete session; }

TSessionClone LoggedInClone(TSessionRoles& origin, const std::string& system, const std::string& user,
                            const std::string& password, const std::string& applicationType) {
  auto* session = dynamic_cast<TSession*>(&origin);
  if (!session) return nullptr;
  TSessionClone clone(session->Clone().release());
  clone->Login(system, user, password, applicationType, clone->IsDeveloperMode());
  return clone;
}

bool IsLoggedIn(const TSession& clone) noexcept { return clone.IsLoggedIn(); }

TSessionBase* SessionBaseOf(TSession* clone) noexcept { return clone; }

}  // namespace velmoran
