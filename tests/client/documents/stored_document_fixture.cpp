#include "stored_document_fixture.h"

#include "client/session/session.h"

namespace velmoran::test {

namespace {

// The client session with a logged user of its own.
class TUserSession : public TSession {
public:
  using TSession::TSession;
  RefPtr<IGrantee> GetLoggedUser() override { return User; }
  RefPtr<TFakeGrantee> User{New<TFakeGrantee>("tester")};
};

}  // namespace

velmoran::testing::TOwnedSession NewUserSession(TServedSession& served, const std::string& userID) {
  TSessionServices services;
  AddDocumentFiles(services.records);
  velmoran::testing::TOwnedSession session =
      velmoran::testing::MakeOwnedSession<TUserSession>(RefPtr<ISession>(served.session.get()), nullptr, services);
  static_cast<TUserSession&>(*session).User->ID = userID;
  return session;
}

}  // namespace velmoran::test
