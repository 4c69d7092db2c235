/*
 * Supplies the base ACL evaluator with one record's answers: its parent, ACL text and group
 * membership are asked for on each call, through the record or the grantee.
 */
#include "client/records/record/record_security.h"

#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"

namespace velmoran {

TRecordSecurity::TRecordSecurity(TDataRecord* record, bool classIsParent, TRightInfos* availableRights,
                                 IGrantee* grantee)
    : TSecurity(nullptr, availableRights, grantee), fRecord(record), fClassIsParent(classIsParent), fUser(grantee) {}

TSecurity* TRecordSecurity::Parent() {
  TDataClass* dataClass = fClassIsParent ? fRecord->DataClass() : nullptr;
  return dataClass ? dataClass->Security() : nullptr;
}

bool TRecordSecurity::IsMemberOf(IGrantee* grantee, const std::string& granteeName) {
  return grantee && grantee->IsMemberOf(granteeName);
}

std::string TRecordSecurity::Acl() { return fRecord->Acl(); }

TRights TRecordSecurity::EffectiveRights(IGrantee* grantee) {
  // Tested before the base evaluation, which a new record therefore never reaches through this
  // overload.
  if (fRecord->IsNew()) return MaximumRights();
  return TSecurity::EffectiveRights(grantee);
}

}  // namespace velmoran
