// TRecordSecurity: the ACL evaluation of one data record for the logged user. The record's
// ACL text is read at Load; the data class's own security is the parent, asked of the
// record's class at each evaluation (the class makes its evaluation anew when its ACL or its
// rights change, and lets the old one go). The rights table it was made with is held
// counted. While the record is new it answers the maximum rights of the class (its creator
// will own it).
//
// Changing the access list (data_record_access_list.cpp) needs the right "m" on the record:
// without it Save, GrantRights and RevokeRights raise EAccessDenied and change nothing (a
// change of rights that silently did nothing would report a failure as success).
// Save writes the entries back as the record's ACL text; GrantRights sets a grantee's
// allowed and denied rights (adding a user or group that the session's lists lack to them
// first) and sends the new text to the server for a stored record; RevokeRights drops the
// grantee's entry and sends the text for a stored record. A new record's list changes
// locally and reaches the server with the record.
//
// Threads: one thread at a time, as its record.
#pragma once

#include <string>

#include "common/model/rights.h"

namespace velmoran {

class TDataRecord;

// Named apart from its base: the ACL evaluator it completes holds the name TSecurity.
class TRecordSecurity : public TSecurity {
public:
  // The record must outlive the object (it owns it); with classIsParent the record's data
  // class's security is the parent (a class record's own evaluation has none). The rights
  // table and the grantee are held.
  // In place of (session, data class, parent, available rights, ID field index, object,
  // grantee): the record is the object and gives its session, its data class and that class's
  // ID field index; classIsParent chooses the parent (the class's evaluation, or none).
  TRecordSecurity(TDataRecord* record, bool classIsParent, TRightInfos* availableRights, IGrantee* grantee);

  bool IsMemberOf(IGrantee* grantee, const std::string& granteeName) override;
  std::string Acl() override;
  using TSecurity::EffectiveRights;
  TRights EffectiveRights(IGrantee* grantee) override;

  // The record's ACL text made from the entries.
  void Save();
  // Raises "Cannot grantRights() to undefined grantee!" for no grantee.
  void GrantRights(IGrantee* grantee, const TRights& allowed, const TRights& denied);
  // Raises "Cannot revokeRights() to undefined grantee!" for no grantee.
  void RevokeRights(IGrantee* grantee);
  // The ACL text of entries: "<grantee>:<allowed>,-<denied>..." joined by ";" (entries
  // without a grantee left out).
  static std::string AclText(const TAcl& entries);

protected:
  // The record's data class's current evaluation with classIsParent; none otherwise.
  TSecurity* Parent() override;

private:
  // EAccessDenied unless the logged user holds "m" on the record.
  void CheckManage();

  TDataRecord* fRecord;     // not counted: the record owns its security
  bool fClassIsParent;
  RefPtr<IGrantee> fUser;   // keeps the grantee the base knows alive
};

}  // namespace velmoran
