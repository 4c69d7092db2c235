/*
 * Gives typed access to certificate records and builds the session's list of those that concern
 * the logged user. The fields are read and written by name, while the certificate and its key are
 * document files that are fetched when their path is asked for. The session list is made in two
 * steps: MakeSessionList sets the filter without opening the list, and CompleteSessionList then
 * opens it.
 */
#include "client/application/app/certificates.h"

#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantee.h"
#include "client/records/grantees/grantees.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/typed_lists.h"
#include "common/base/base_error.h"
#include "common/base/format.h"
#include "common/services/cache.h"

namespace velmoran {

namespace {

// The top-level file of that exact name, fetched; its local path.
std::string FetchedFile(TCertificate& certificate, const char* fileName, const char* method, const char* missing) {
  // No file collection, a collection of another type and a missing file all lead to the same
  // error, whose text the caller supplies.
  RefPtr<IDocumentFiles> files = certificate.Files();
  auto* list = files ? dynamic_cast<TDocumentFiles*>(files->_obj()) : nullptr;
  TDocumentFile* file = list ? list->GetByName(fileName, false) : nullptr;
  if (!file)
    throw EClientError(certificate.ClassName(), method, -1, esError, Format(missing, {certificate.GetName()}));
  // Retrieving comes before the path is returned, as callers open the file under that path.
  file->Retrieve(false, {});
  return file->Path();
}

}  // namespace

RefPtr<TRecord> TCertificate::CreateRecord() {
  return New<TCertificate>(RecordGatewayOf(dynamic_cast<TSessionScriptHost*>(RecordSession())),
                           AsDataClassInterface(DataClass()), Records());
}

std::string TCertificate::GetName() const { return V2Str(GetValueByName("NAME")); }
void TCertificate::SetName(const std::string& value) { SetValueByName("NAME", Variant(value)); }
std::string TCertificate::GetPassword() const { return V2Str(GetValueByName("PWD")); }
void TCertificate::SetPassword(const std::string& value) { SetValueByName("PWD", Variant(value)); }
// A record without an expiry date gives TDateTime(0), so callers must test for zero before they
// compare it with the current time.
TDateTime TCertificate::GetExpiresOn() const {
  const Variant value = GetValueByName("EDAT");
  return VarHasValue(value) ? value.AsDate() : TDateTime(0);
}
void TCertificate::SetExpiresOn(TDateTime value) { SetValueByName("EDAT", Variant::FromDate(value)); }

std::string TCertificate::GetCert() {
  return FetchedFile(*this, "cert", "GetCert", "Certificate %s does not exist in the system!");
}

std::string TCertificate::GetCertKey() {
  return FetchedFile(*this, "key", "GetCertKey", "Certificate file %s does not exist in the system!");
}

// Looks the data class up by name and passes it to the constructor below; no owner filter is set
// on this way.
TCertificates::TCertificates(TRecordSession* session)
    : TCertificates(session, RequireSessionDataClass(session, kCertificateClass, "TCertificates")) {}

TCertificates::TCertificates(TRecordSession* session, IDataClass* dataClass)
    : TDataRecords(session, dataClass, false), fSession(session) {
  Options()->ForceAllFieldsUpdate = true;
}

RefPtr<TRecord> TCertificates::CreateRecord() {
  return New<TCertificate>(fSession, AsDataClassInterface(DataClass()), this);
}

RefPtr<TRecords> TCertificates::CreateRecords() {
  return New<TCertificates>(fSession, AsDataClassInterface(DataClass()));
}

TCertificate* TCertificates::GetByName(const std::string& name) const {
  return Find<TCertificate>("NAME", Variant(name), false);
}

// Null when the session lacks the certificate class or nobody is logged in, since the filter needs
// a user. The list is returned unopened.
RefPtr<TCertificates> TCertificates::MakeSessionList(TSessionTypedLists& session) {
  TDataClasses* classes = session.RecordGateway().GetDataClasses();
  TDataClass* certificateClass = classes ? classes->GetByName(kCertificateClass) : nullptr;
  TUser* user = session.LoginState().LoggedUser();
  if (!certificateClass || !user) return nullptr;
  RefPtr<TCertificates> list(New<TCertificates>(&session.RecordGateway(), AsDataClassInterface(certificateClass)));
  RefPtr<ICondition> condition = list->GetCondition();
  condition->Where("OUSR", TConditionOperator::coEqual, Variant(user->ID()));
  // Each group adds an Or and then its own term, so no operator is left dangling when there are no
  // groups. A user 7 in the groups 3 and 9 gives OUSR = 7 or OUSR = 3 or OUSR = 9.
  if (TGranteeMembers* groups = user->GetGranteeMemberOf())
    for (int32_t i = 0; i < groups->Count(); ++i)
      if (TGranteeMember* group = groups->Get(i)) {
        condition->Or();
        condition->Where("OUSR", TConditionOperator::coEqual, Variant(group->ID()));
      }
  return list;
}

// The filter is complete by now, so opening reads only the matching rows. If opening throws, the
// cache folder is not excluded.
void TCertificates::CompleteSessionList(TSessionTypedLists&, TCertificates& list) {
  list.Open();
  Cache().Exclude(list.CacheDir());
}

RefPtr<TCertificates> GetCertificates(TSessionTypedLists& session) { return session.List<TCertificates>(); }

}  // namespace velmoran
