/*
 * Connects a client session to the test server, trusting the server's own CA file, and logs it in
 * as the sample user.
 */
#include "package_fixture.h"

#include "client/session/session_cache_root.h"
#include "communication/session_socket.h"
#include "support/document_session.h"

namespace velmoran::test {

TSessionPtr SampleSession(const testserver::TestServer& server) {
  TTransportOptions o;
  o.caFile = server.CaFile();
  o.connectTimeoutMs = 10000;
  RefPtr<TClientSession> op(New<TClientSession>(o));
  // Its records have the document layer's files, as the program's have.
  TSessionPtr session = velmoran::testing::NewDocumentSession(RefPtr<ISession>(op.get()));
  const bool loggedIn = velmoran::testing::LogIn(*session, "127.0.0.1:" + std::to_string(server.Port()),
                                                 testserver::kSampleUser, kPackagePassword, kCommandApplicationType);
  // ASSERT_TRUE needs a void function, so a failed login is recorded here and the session still
  // returned.
  EXPECT_TRUE(loggedIn);
  return session;
}

}  // namespace velmoran::test
