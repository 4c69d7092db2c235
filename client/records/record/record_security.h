// TRecordSecurity: the ACL evaluation of one data record for the logged user. The record's
// ACL text is read at Load; the data class's own security is the parent. While the record
// is new it answers the maximum rights of the class (its creator will own it).
//
// Not synchronised: one thread at a time, as its record.
#pragma once

#include <string>

#include "common/model/rights.h"

namespace velmoran {

class TDataRecord;

class TRecordSecurity : public TSecurity {
public:
  // The record, the parent and the rights table must outlive the object; the grantee is
  // held.
  TRecordSecurity(TDataRecord* record, TSecurity* parent, TRightInfos* availableRights, IGrantee* grantee);

  bool IsMemberOf(IGrantee* grantee, const std::string& granteeName) override;
  std::string Acl() override;
  using TSecurity::EffectiveRights;
  TRights EffectiveRights(IGrantee* grantee) override;

private:
  TDataRecord* fRecord;     // not counted: the record owns its security
  RefPtr<IGrantee> fUser;   // keeps the grantee the base knows alive
};

}  // namespace velmoran
