// The rights checks of a data record: which rights the logged user holds on it, and the
// errors raised when one is missing.
#include "client/records/core/data_record.h"
#include "client/records/classes/data_class.h"
#include "client/records/contracts/access_denied.h"
#include "client/records/contracts/data_record_list.h"
#include "client/records/contracts/record_session.h"
#include "client/records/record/record_security.h"

namespace velmoran {

namespace {

constexpr const char* kMissingRight = "You do not have '%s' right granted on %s%s";
constexpr const char* kUndefinedRight = "Right '%s' is not defined for %s";

// The missing-right error: the labels, the class's script name and ": " with the record's
// caption when it has one.
[[noreturn]] void RaiseMissingRight(TDataRecord& record, const std::string& labels) {
  const std::string caption = record.GetCaption();
  throw EAccessDenied(Format(kMissingRight, {Variant(labels), Variant(record.DataClass()->GetJSName()),
                                             Variant(caption.empty() ? caption : ": " + caption)}));
}

}  // namespace

TSecurity* TDataRecord::Security() {
  const bool hasSecurity = fDataClass && fDataClass->HasSecurity();
  {
    TMutexLock guard(fSecurityLock);
    if (fSecurity || !hasSecurity) return fSecurity.get();
  }
  // The class's evaluation is the parent, reached through the class at each evaluation: the
  // class's reset lets its old one go.
  return SecurityWith(true, fDataClass->AvailableRights().get());
}

TSecurity* TDataRecord::SecurityWith(bool classIsParent, TRightInfos* availableRights) {
  RefPtr<IGrantee> user = fRecordSession->GetLoggedUser();
  TMutexLock guard(fSecurityLock);
  if (!fSecurity) {
    // Published once loaded: no thread meets an object still being filled.
    auto made = std::make_unique<TRecordSecurity>(this, classIsParent, availableRights, user.get());
    made->Load();
    fSecurity = std::move(made);
  }
  return fSecurity.get();
}

void TDataRecord::ResetSecurity() {
  std::unique_ptr<TSecurity> old;
  {
    TMutexLock guard(fSecurityLock);
    old.swap(fSecurity);
  }
  // The old object goes here, outside the lock: it lets its grantee and rights table go.
}

TRights TDataRecord::SecurityRights() {
  // A reset that comes in between makes the object anew.
  while (Security()) {
    TMutexLock guard(fSecurityLock);
    if (fSecurity) return fSecurity->EffectiveRights();
  }
  return TRights();
}

bool TDataRecord::CheckRightSilent(const std::string& right, bool ignoreUnknownRights) {
  // A record of a closed second session has no user to check for: it is refused as closed
  // (common/base/session_hold.h), before anything it would do.
  CheckSessionOpen();
  IDataRecordList* list = DataRecords();
  if (DisableSecurity() || (list && list->DisableSecurity())) return true;
  // The administrator shortcut, like every check here, only guides the client: the server
  // enforces every right itself and never relies on this answer.
  if (RefPtr<IGrantee> user = fRecordSession->GetLoggedUser())
    if (user->IsAdministrator()) return true;
  // A class without a security object of its own grants nothing; the record's ACL may.
  // The class record is shared by the threads that check rights on its records.
  TRights rights = static_cast<TDataRecord*>(fDataClass)->SecurityRights() + SecurityRights();
  rights = rights - DataDenyRights();
  if (rights.Check(right)) return true;
  // The table is held while it is read: the class's reset may drop it meanwhile (pool
  // threads check rights on the shared class of classes).
  return ignoreUnknownRights && !fDataClass->AvailableRights()->GetByRight(right);
}

bool TDataRecord::CheckRight(const std::string& right, bool ignoreUnknownRights) {
  if (CheckRightSilent(right, ignoreUnknownRights)) return true;
  const RefPtr<TRightInfos> available = fDataClass->AvailableRights();
  if (const TRightInfo* info = available->GetByRight(right)) RaiseMissingRight(*this, info->Label());
  throw EAccessDenied(Format(kUndefinedRight, {Variant(right), Variant(fDataClass->GetJSName())}));
}

bool TDataRecord::CheckAnyRight(const std::string& rights, bool ignoreUnknownRights) {
  return CheckAnyRight(TRights(rights).ToArray(), ignoreUnknownRights);
}

bool TDataRecord::CheckAnyRight(const std::vector<std::string>& rights, bool ignoreUnknownRights) {
  std::string labels;
  for (const std::string& right : rights) {
    if (CheckRightSilent(right, ignoreUnknownRights)) return true;
    const RefPtr<TRightInfos> available = fDataClass->AvailableRights();
    const TRightInfo* info = available->GetByRight(right);
    labels += (info ? info->Label() : right) + ", ";
  }
  while (!labels.empty() && (labels.back() == ',' || labels.back() == ' ')) labels.pop_back();
  RaiseMissingRight(*this, labels);
}

}  // namespace velmoran
