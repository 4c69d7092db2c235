/*
 * Keeps one login record behind a mutex and hands out copies of it, so a login can replace the
 * record while other threads read. The membership questions use no stored state and throw.
 */
#include "common/contracts/session_grantee.h"

#include "platform/exception.h"

namespace velmoran {

void TSessionGranteeView::SetGranteeInfo(const TSessionGranteeInfo& info) {
  TMutexLock guard(fLock);
  fInfo = info;
}

// One lock covers the whole copy, so its fields come from the same SetGranteeInfo call; separate
// getter calls may straddle two.
TSessionGranteeInfo TSessionGranteeView::GranteeInfo() const {
  TMutexLock guard(fLock);
  return fInfo;
}

// Type must be a value: the copy is made before guard unlocks, whereas a reference would be read
// unprotected.
#define VELMORAN_GRANTEE_GETTER(Type, Name, Field) \
  Type TSessionGranteeView::Name() {               \
    TMutexLock guard(fLock);                       \
    return fInfo.Field;                            \
  }
VELMORAN_GRANTEE_GETTER(std::string, GetID, ID)
VELMORAN_GRANTEE_GETTER(std::string, GetName, Name)
VELMORAN_GRANTEE_GETTER(std::string, GetLabel, Label)
VELMORAN_GRANTEE_GETTER(std::string, GetDistinguishedName, DistinguishedName)
VELMORAN_GRANTEE_GETTER(std::string, GetDescription, Description)
VELMORAN_GRANTEE_GETTER(std::string, GetEmail, Email)
VELMORAN_GRANTEE_GETTER(std::string, GetGranteeComputer, Computer)
VELMORAN_GRANTEE_GETTER(std::string, GetGranteeComputerUID, ComputerUID)
VELMORAN_GRANTEE_GETTER(std::string, GetGranteeApplicationType, ApplicationType)
VELMORAN_GRANTEE_GETTER(TDateTime, GetGranteeLastLoginAt, LastLoginAt)
#undef VELMORAN_GRANTEE_GETTER

bool TSessionGranteeView::IsMemberOf(const std::string&) { throw Exception(SSessionGranteeIsMemberOf); }
bool TSessionGranteeView::IsAdministrator() { throw Exception(SSessionGranteeIsAdministrator); }
bool TSessionGranteeView::IsDeveloper() { throw Exception(SSessionGranteeIsDeveloper); }

}  // namespace velmoran
