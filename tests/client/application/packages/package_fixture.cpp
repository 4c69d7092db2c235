#include "package_fixture.h"

#include "client/documents/document_record_options.h"
#include "client/session/session.h"
#include "communication/session_socket.h"

namespace velmoran::test {

TSessionPtr SampleSession(const testserver::TestServer& server) {
  TTransportOptions o;
  o.caFile = server.CaFile();
  o.connectTimeoutMs = 10000;
  RefPtr<TClientSession> op(New<TClientSession>(o));
  // Its records have the document layer's files, as the program's have.
  TSessionServices services;
  AddDocumentFiles(services.records);
  TSessionPtr session(new TSession(RefPtr<ISession>(op.get()), nullptr, services), [](TSession* s) { delete s; });
  const bool loggedIn = session->Login("127.0.0.1:" + std::to_string(server.Port()), testserver::kSampleUser,
                                       kPackagePassword, kCommandApplicationType, false);
  EXPECT_TRUE(loggedIn);
  return session;
}

}  // namespace velmoran::test
