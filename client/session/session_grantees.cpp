// The grantee requests the session adapts: a user's or group's values, and the kept lists of
// users and groups.
#include "client/records/grantees/grantees.h"
#include "client/session/session.h"

namespace velmoran {

void TSession::GranteeAdd(const TGranteeValues& v) {
  fOp->GranteeAdd(v.id, v.name, v.label, v.distinguishedName, v.enabled, v.granteeType, v.description, v.occupation,
                  v.title, v.email, v.lockingPeriod);
}
void TSession::GranteeEdit(const TGranteeValues& v) {
  fOp->GranteeEdit(v.id, v.name, v.label, v.distinguishedName, v.enabled, v.granteeType, v.description, v.occupation,
                   v.title, v.email, v.lockingPeriod);
}

TGrantees* TSession::GranteeList(int16_t granteeType) {
  RefPtr<TGrantees> list;
  if (granteeType == 1) list = List<TUsers>();
  if (granteeType == 2) list = List<TGroups>();
  if (list) list->Open();
  return list.get();  // kept by the session
}

}  // namespace velmoran
