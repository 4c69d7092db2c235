// A client session made as the program makes it for records with files: over a communication
// session of the test, with the document layer's files on its records (AddDocumentFiles) and
// the signing and converting modules of the files (AddDocumentFileModules). The
// test owns it as a TOwnedSession and reaches it through its roles; the session's definition
// stays in document_session.cpp.
#pragma once

#include <string>

#include "common/base/smart_pointer.h"
#include "support/owned_session.h"

namespace velmoran {
class ISession;
}  // namespace velmoran

namespace velmoran::testing {

// A new session over the communication session. With a user ID, the session's logged user is
// its own ("tester", of that ID) whatever the server's login says, and it counts as logged in.
TOwnedSession NewDocumentSession(RefPtr<ISession> op, const std::string& loggedUserID = {});

// Logs the session in to the system as the user with the password and application type, not in
// developer mode; whether the server took the login.
bool LogIn(TSession& session, const std::string& system, const std::string& user, const std::string& password,
           const std::string& applicationType);

}  // namespace velmoran::testing
