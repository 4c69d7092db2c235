#include "support/document_session.h"

#include <utility>

#include "client/application/app/document_file_modules.h"
#include "client/documents/document_record_options.h"
#include "client/session/session.h"
#include "support/fake_data_class.h"

namespace velmoran::testing {

namespace {

// The client session with a logged user of its own: logged in as that user (its lists, the
// data classes among them, are read from the server).
class TUserSession : public TSession {
public:
  using TSession::TSession;
  RefPtr<IGrantee> GetLoggedUser() override { return User; }
  bool IsLoggedIn() const noexcept override { return true; }
  RefPtr<test::TFakeGrantee> User{New<test::TFakeGrantee>("tester")};
};

}  // namespace

TOwnedSession NewDocumentSession(RefPtr<ISession> op, const std::string& loggedUserID) {
  TSessionServices services;
  AddDocumentFiles(services.records);
  AddDocumentFileModules(services.records);
  if (loggedUserID.empty()) return MakeOwnedSession<TSession>(std::move(op), nullptr, services);
  TOwnedSession session = MakeOwnedSession<TUserSession>(std::move(op), nullptr, services);
  static_cast<TUserSession&>(*session).User->ID = loggedUserID;
  return session;
}

bool LogIn(TSession& session, const std::string& system, const std::string& user, const std::string& password,
           const std::string& applicationType) {
  return session.Login(system, user, password, applicationType, false);
}

}  // namespace velmoran::testing
