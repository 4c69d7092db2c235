// The session's read-only view of the logged user (ISessionGrantee). The session object
// answers it itself: the communication session derives from TSessionGranteeView and
// stores what each successful login returned and what the login was given.
//
// Read-only: the setters change nothing, GetEnabled is true and GetGranteeType is 1.
// Membership questions are answered by the client session's logged user; here they
// raise the messages of session_contract.h.
//
// Threads: the session is shared by the main thread and pool threads, so the stored
// values are guarded by fLock (a login may replace them while others read).
#pragma once

#include <string>

#include "common/base/date_time.h"
#include "common/contracts/session_contract.h"
#include "platform/mutex.h"

namespace velmoran {

struct TSessionGranteeInfo {
  // From the server's answer to the login.
  std::string ID;
  std::string Name;
  std::string DistinguishedName;
  std::string Label;
  std::string Description;
  std::string Email;
  // What the login was given.
  std::string Computer;
  std::string ComputerUID;
  std::string ApplicationType;
  TDateTime LastLoginAt = 0;  // UTC
};

class TSessionGranteeView : public virtual ISessionGrantee {
public:
  void SetGranteeInfo(const TSessionGranteeInfo& info);
  TSessionGranteeInfo GranteeInfo() const;

  std::string GetID() override;
  std::string GetName() override;
  void SetName(const std::string&) override {}
  std::string GetLabel() override;
  void SetLabel(const std::string&) override {}
  std::string GetDistinguishedName() override;
  void SetDistinguishedName(const std::string&) override {}
  bool GetEnabled() override { return true; }
  void SetEnabled(bool) override {}
  std::string GetDescription() override;
  void SetDescription(const std::string&) override {}
  int16_t GetGranteeType() override { return 1; }
  void SetGranteeType(int16_t) override {}
  std::string GetEmail() override;
  void SetEmail(const std::string&) override {}
  bool IsMemberOf(const std::string& groupName) override;
  bool IsAdministrator() override;
  bool IsDeveloper() override;

  std::string GetGranteeComputer() override;
  std::string GetGranteeComputerUID() override;
  std::string GetGranteeApplicationType() override;
  TDateTime GetGranteeLastLoginAt() override;

private:
  mutable TMutex fLock;
  TSessionGranteeInfo fInfo GUARDED_BY(fLock);
};

}  // namespace velmoran
