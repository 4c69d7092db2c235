#include "client/session/session_clone.h"

#include <utility>

#include "client/session/session.h"

namespace velmoran {

namespace {

// Owns a session from its first hold to its last (common/base/session_hold.h).
class TClonedSessionKeeper final : public TSessionKeeper {
public:
  explicit TClonedSessionKeeper(TSession* session) noexcept : fSession(session) { Attach(fSession); }
  TSessionBase* Session() const noexcept override { return fSession; }

protected:
  // The logout releases the caches, whose objects hold the session too.
  void CloseSession() noexcept override { fSession->Logout(); }
  void FreeSession() noexcept override {
    TSessionDeleter()(fSession);
    delete this;
  }

private:
  ~TClonedSessionKeeper() override = default;
  TSession* fSession;
};

}  // namespace

void TSessionDeleter::operator()(TSession* session) const noexcept { delete session; }

TSessionHold KeepSession(std::unique_ptr<TSession, TSessionDeleter> session) {
  if (!session) return TSessionHold();
  auto* keeper = new TClonedSessionKeeper(session.release());
  return TSessionHold(keeper->Session());
}

TSessionHold LoggedInClone(TSessionRoles& origin, const std::string& system, const std::string& user,
                           const std::string& password, const std::string& applicationType) {
  auto* session = dynamic_cast<TSession*>(&origin);
  if (!session) return TSessionHold();
  // Held from the start: the objects the login makes hold the clone too, and a login that
  // raises drops the only open hold, which logs out and frees the clone.
  TSessionHold clone = KeepSession(std::unique_ptr<TSession, TSessionDeleter>(session->Clone().release()));
  TSession* made = HeldTSession(clone);
  made->Login(system, user, password, applicationType, made->IsDeveloperMode());
  return clone;
}

TSession* HeldTSession(const TSessionHold& hold) noexcept { return hold.As<TSession>(); }

bool IsLoggedIn(const TSession& clone) noexcept { return clone.IsLoggedIn(); }

TSessionBase* SessionBaseOf(TSession* clone) noexcept { return clone; }

}  // namespace velmoran
