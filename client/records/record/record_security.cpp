#include "client/records/record/record_security.h"

#include "client/records/core/data_record.h"

namespace velmoran {

TRecordSecurity::TRecordSecurity(TDataRecord* record, TSecurity* parent, TRightInfos* availableRights,
                                 IGrantee* grantee)
    : TSecurity(parent, availableRights, grantee), fRecord(record), fUser(grantee) {}

bool TRecordSecurity::IsMemberOf(IGrantee* grantee, const std::string& granteeName) {
  return grantee && grantee->IsMemberOf(granteeName);
}

std::string TRecordSecurity::Acl() { return fRecord->Acl(); }

TRights TRecordSecurity::EffectiveRights(IGrantee* grantee) {
  if (fRecord->IsNew()) return MaximumRights();
  return TSecurity::EffectiveRights(grantee);
}

}  // namespace velmoran
