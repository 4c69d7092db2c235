#include "documents_fixture.h"

#include "client/session/session.h"

namespace velmoran::test {

velmoran::testing::TOwnedSession NewDocumentSession(TServedSession& served) {
  TSessionServices services;
  AddDocumentFiles(services.records);
  return velmoran::testing::MakeOwnedSession<TSession>(RefPtr<ISession>(served.session.get()), nullptr, services);
}

}  // namespace velmoran::test
