// The session of the application tests (app_fixture.h): a client session whose class list and
// icon list are the test's (TAppTestRoles). Included by the fixture's own source and by the
// tests whose subject is the session itself; the other tests reach it through TAppTestRoles.
#pragma once

#include "app_fixture.h"
#include "client/session/session.h"

namespace velmoran::test {

class TAppTestSession : public TSession, public TAppTestRoles {
public:
  using TSession::TSession;
  TDataClasses* GetDataClasses() override { return Classes; }
  RefPtr<IIconList> GetIcons() override { return Icons; }
  TRecordSessionOptions& Options() noexcept override { return fRecordOptions; }
  void Logout() noexcept override { TSession::Logout(); }
};

}  // namespace velmoran::test
