// The session of the engine fixture (app_engine_fixture.h): a client session whose class list
// holds "SYS$APP", whose start-up scripts are the fixture's minimal global object, and whose
// icons and developer mode are the test's (TAppEngineRoles). Included by the fixture's own
// source and by the tests whose subject is the session itself (its clones, sessions of their
// own); the other tests reach it through TAppEngineRoles.
#pragma once

#include <string>
#include <vector>

#include "app_engine_fixture.h"
#include "client/session/session.h"

namespace velmoran::testing {

class TAppEngineSession : public TSession, public TAppEngineRoles {
public:
  using TSession::TSession;
  ~TAppEngineSession() override;

  // The list holding "SYS$APP" (made on first use); GetAppDataClass finds the class in it.
  TDataClasses* GetDataClasses() override;
  // The fixture's user reads every class: its list is the same.
  TDataClasses* GetUserDataClasses() override { return GetDataClasses(); }
  TDataClasses* BuiltUserDataClasses() override { return fClasses.get(); }
  RefPtr<IIconList> GetIcons() override { return icons; }
  bool IsDeveloperMode() override { return developer; }

  TDataClass* AppClass() override;
  TRecordSessionOptions& Options() noexcept override { return fRecordOptions; }
  std::vector<std::string> ModuleRequests() override;
  void JSContextCreate(bool debug) override { TSession::JSContextCreate(debug); }
  void JSContextDestroy() override { TSession::JSContextDestroy(); }
  bool JSContextProcessMessages(bool highPriority) override { return TSession::JSContextProcessMessages(highPriority); }

protected:
  void JSContextRunStartupScripts() override;
  TDataClasses* BuiltDataClasses() override { return fClasses.get(); }

private:
  RefPtr<TDataClasses> fClasses;
};

// The session of the process, whole.
TAppEngineSession& AppEngineSession();

}  // namespace velmoran::testing
