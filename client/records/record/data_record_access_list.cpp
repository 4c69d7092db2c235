// Changing a record's access list: saving the entries into the record, granting and
// revoking the rights of a grantee, on the server for a stored record.
#include "client/records/grantees/grantees.h"
#include "client/records/core/data_record.h"
#include "client/records/record/record_security.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

std::string Trimmed(std::string text, char c) {
  const size_t first = text.find_first_not_of(c);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(c) - first + 1);
}

}  // namespace

std::string TRecordSecurity::AclText(const TAcl& entries) {
  std::string text;
  for (const TAce& entry : entries) {
    if (entry.Grantee.empty()) continue;
    std::string rights = entry.Allow.ToString();
    for (const std::string& code : entry.Deny.ToArray()) rights += ",-" + code;
    text += entry.Grantee + ":" + Trimmed(rights, ',') + ";";
  }
  return Trimmed(text, ';');
}

void TRecordSecurity::CheckManage() { fRecord->CheckRight("m", false); }

void TRecordSecurity::Save() {
  CheckManage();
  fRecord->SetAcl(AclText(fAcl));
}

void TRecordSecurity::GrantRights(IGrantee* grantee, const TRights& allowed, const TRights& denied) {
  if (!grantee) throw Exception("Cannot grantRights() to undefined grantee!");
  CheckManage();
  const std::string name = grantee->GetName();
  // A user or group the session does not list yet is added to its list first.
  if (auto* record = dynamic_cast<TGrantee*>(grantee))
    if (TGrantees* list = fRecord->RecordSession()->GranteeList(record->GranteeType()))
      if (!list->GetByName(name)) list->Add(record);
  TAce* entry = TAclUtils::AceFind(fAcl, name);
  if (!entry) entry = TAclUtils::AceAdd(fAcl, name);
  entry->Allow = CondenseRights(allowed);
  entry->Deny = CondenseRights(denied);
  Save();
  if (!fRecord->IsNew())
    fRecord->RecordSession()->op()->RightsOnObjectGrant(AsDataClassInterface(fRecord->DataClass()), fRecord->ID(),
                                                        grantee->GetID(), fRecord->Acl());
  Load();
}

// Load after the revoke parses the saved list again, and so also forgets the record's cached
// effective and maximum rights, which CheckManage filled before the revoke: without it, a
// user who revoked their own entry would still be answered the rights revoked.
void TRecordSecurity::RevokeRights(IGrantee* grantee) {
  if (!grantee) throw Exception("Cannot revokeRights() to undefined grantee!");
  CheckManage();
  if (TAce* entry = TAclUtils::AceFind(fAcl, grantee->GetName())) *entry = TAce();
  Save();
  if (!fRecord->IsNew())
    fRecord->RecordSession()->op()->RightsOnObjectRevoke(AsDataClassInterface(fRecord->DataClass()), fRecord->ID(),
                                                         grantee->GetID(), fRecord->Acl());
  Load();
}

}  // namespace velmoran
