// The client object's session operations: what it forwards to the session, and the lists,
// files, searches and transactions it hands out beside the records.
#include <utility>

#include "client/application/app/application.h"
#include "client/application/app/application_arguments.h"
#include "client/application/app/application_cache.h"
#include "client/application/app/certificates.h"
#include "client/application/app/signers.h"
#include "client/application/packages/package.h"
#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_values.h"
#include "client/application/ui/ui_manager.h"
#include "client/documents/document_file.h"
#include "client/documents/new_file.h"
#include "client/documents/viewers/file_viewers.h"
#include "client/marshalling/script_eval.h"
#include "client/records/grantees/grantee.h"
#include "client/records/grantees/grantees.h"
#include "client/records/searches/search.h"
#include "client/session/lists/link_destinations.h"
#include "client/session/lists/localizations.h"
#include "client/session/lists/system_generators.h"
#include "client/session/roles/script_host_objects.h"
#include "client/session/session.h"
#include "common/model/named_properties.h"
#include "common/model/record_lock_info.h"
#include "common/model/server_message.h"
#include "common/model/user_statistics.h"
#include "programs/velmoran_command/orv_client.h"

namespace velmoran {

TSessionRoles& TOrvClient::Roles() noexcept { return *fSession; }

// --- Login

bool TOrvClient::Login(const std::string& system, const std::string& userName, const std::string& password,
                       const std::string& applicationType, bool developerMode) {
  return fSession->Login(system, userName, password, applicationType, developerMode);
}

void TOrvClient::Logout() noexcept { fSession->Logout(); }
void TOrvClient::ReLogin() { fSession->ReLogin(); }
std::string TOrvClient::LoginHost() const { return fSession->LoginHost(); }

std::string TOrvClient::CheckForOpenedSessions() {
  return fSession->op() ? fSession->op()->CheckForOpenedSessions() : std::string();
}

bool TOrvClient::CheckVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check) {
  return TSession::CheckVersion(major, minor, build, check);
}

bool TOrvClient::CheckServerVersion(int32_t major, int32_t minor, int32_t build, TDataRecordVersionCheckType check) {
  return fSession->CheckServerVersion(major, minor, build, check);
}

bool TOrvClient::IsLoggedUser() const noexcept { return fSession->IsLoggedIn(); }
bool TOrvClient::IsCommandMode() const noexcept { return fSession->IsCommandMode(); }
void TOrvClient::SetIsCommandMode(bool value) noexcept { fSession->SetCommandMode(value); }

// --- Records

RefPtr<TSearch> TOrvClient::CreateSearch() {
  TUser* user = fSession->LoggedUser();
  return user ? user->CreateSearch() : nullptr;
}

RefPtr<ITransaction> TOrvClient::AcquireTransaction() { return fSession->AcquireTransaction(); }

RefPtr<ITransactions> TOrvClient::Transactions() {
  return fSession->op() ? fSession->op()->Transactions() : nullptr;
}

// --- The session's values and lists

std::string TOrvClient::System() const { return fSession->LoginHost(); }
std::string TOrvClient::SystemId() { return fSession->SystemId(); }
std::string TOrvClient::SystemName() { return fSession->SystemName(); }
std::string TOrvClient::SystemVersion() { return fSession->SystemVersion(); }
std::string TOrvClient::Language() const { return fSession->Language(); }
TUser* TOrvClient::LoggedUser() const noexcept { return fSession->LoggedUser(); }
TUser* TOrvClient::AdministrationUser() const noexcept { return fSession->AdministrationUser(); }
bool TOrvClient::IsLoggedAdministrator() const noexcept { return fSession->AdministrationUser() != nullptr; }
RefPtr<INamedProperties> TOrvClient::ServerInfo() const { return fSession->ServerInfo(); }
std::string TOrvClient::ServerInfoVersion() { return fSession->ServerInfoVersion(); }
std::string TOrvClient::ServerHost() { return fSession->ServerHost(); }
TDateTime TOrvClient::ServerTime() { return fSession->ServerTime(); }
bool TOrvClient::ServerHasCommand() { return fSession->ServerHasCommand(); }
std::string TOrvClient::ApplicationType() { return fSession->GetApplicationType(); }
bool TOrvClient::IsSecureConnection() { return fSession->IsSecureConnection(); }
bool TOrvClient::IsDeveloperMode() { return fSession->IsDeveloperMode(); }
bool TOrvClient::IsIDEMode() const noexcept { return fSession->IsIDEMode(); }
void TOrvClient::SetIsIDEMode(bool value) noexcept { fSession->SetIDEMode(value); }
const std::vector<std::string>& TOrvClient::AvailableFonts() { return fSession->AvailableFonts(); }
void TOrvClient::SetAvailableFonts(std::vector<std::string> names) { fSession->SetAvailableFonts(std::move(names)); }
RefPtr<TSystemGenerators> TOrvClient::SystemGenerators() { return fSession->GetSystemGenerators(); }
RefPtr<IIconList> TOrvClient::Icons() { return fSession->GetIcons(); }
RefPtr<TDataClassStorages> TOrvClient::Storages() { return fSession->GetStorages(); }
RefPtr<TUsers> TOrvClient::Users() { return fSession->List<TUsers>(); }
RefPtr<TGroups> TOrvClient::Groups() { return fSession->List<TGroups>(); }
RefPtr<TGrantees> TOrvClient::Grantees() { return fSession->List<TGrantees>(); }
RefPtr<TLinkDestinations> TOrvClient::LinkDestinations() { return fSession->List<TLinkDestinations>(); }
RefPtr<TNewFileTemplates> TOrvClient::NewFileTemplates() { return fSession->List<TNewFileTemplates>(); }
RefPtr<TLocalizations> TOrvClient::Localizations() { return fSession->GetLocalizations(); }
RefPtr<TFileViewers> TOrvClient::FileViewers() { return fSession->List<TFileViewers>(); }
RefPtr<TCertificates> TOrvClient::Certificates() { return fSession->List<TCertificates>(); }
RefPtr<TSigners> TOrvClient::Signers() { return fSession->List<TSigners>(); }
RefPtr<TConverters> TOrvClient::Converters() { return fSession->List<TConverters>(); }

RefPtr<ISessionDiagnostics> TOrvClient::Diagnostics() {
  return fSession->op() ? fSession->op()->GetDiagnostics() : nullptr;
}

void TOrvClient::SetDiagnostics(ISessionDiagnostics* observer) {
  if (fSession->op()) fSession->op()->SetDiagnostics(observer);
}

bool TOrvClient::EnableLocalizationLogging() const noexcept { return fSession->EnableLocalizationLogging(); }
void TOrvClient::SetEnableLocalizationLogging(bool value) noexcept { fSession->SetEnableLocalizationLogging(value); }
TUIManager* TOrvClient::UIManager() { return GetUIManager(fSession.get()); }
RefPtr<IRecordLockInfos> TOrvClient::GetLockedRecords() { return fSession->GetLockedRecords(); }
RefPtr<ILoggedUsers> TOrvClient::GetLoggedUsers() { return fSession->GetLoggedUsers(); }

bool TOrvClient::IsAttributeValuesObject(const Variant& value, RefPtr<TUIAttributeValues>& values) {
  values = nullptr;
  return TUIAttributeValues::IsAttributeValuesObject(fSession.get(), value, values);
}

bool TOrvClient::IsAttributeObjectExplicit(const Variant& value, RefPtr<TUIAttribute>& attribute) {
  attribute = nullptr;
  return TUIAttribute::IsAttributeObjectExplicit(value, attribute);
}

bool TOrvClient::IsAttributesObject(const Variant& value, RefPtr<TUIAttributes>& list) {
  list = nullptr;
  return TUIAttributes::IsAttributesObject(fSession.get(), value, list);
}

bool TOrvClient::IsAttributesObjectExplicit(const Variant& value, RefPtr<TUIAttributes>& list) {
  list = nullptr;
  return TUIAttributes::IsAttributesObjectExplicit(value, list);
}

// --- Packages, files, applications

RefPtr<IPackage> TOrvClient::NewPackage() { return velmoran::NewPackage(*fSession); }

RefPtr<TDocumentFile> TOrvClient::NewFile() { return RefPtr<TDocumentFile>(velmoran::NewFile(*fSession)); }

std::vector<RefPtr<IApplication>> TOrvClient::ApplicationInstances() {
  return velmoran::ApplicationInstances(fSession.get());
}

// --- Script engine and context

bool TOrvClient::JSContextProcessMessages(bool highPriority) { return fSession->JSContextProcessMessages(highPriority); }
void TOrvClient::JSDebuggerStart(int32_t waitTimeout) { fSession->JSDebuggerStart(waitTimeout); }
void TOrvClient::JSDebuggerStop() { fSession->JSDebuggerStop(); }
bool TOrvClient::JSDebuggerWaitForDebuggerClient() { return fSession->JSDebuggerWaitForDebuggerClient(); }
void TOrvClient::JSDebuggerWaitForDebuggerClientStop() { fSession->JSDebuggerWaitForDebuggerClientStop(); }
bool TOrvClient::JSDebuggerWaitingForDebuggerClient() { return fSession->JSDebuggerWaitingForDebuggerClient(); }
int32_t TOrvClient::JSObjectCount() const { return fSession->JSObjectCount(); }
RefPtr<Tv8JsObject> TOrvClient::NewV8jsObject() { return fSession->NewV8jsObject(); }
RefPtr<Tv8PromiseResolver> TOrvClient::NewV8PromiseResolver() { return fSession->NewV8PromiseResolver(); }

template <class T>
T TOrvClient::JSEval(const std::string& scriptName, const std::string& code, TSuccessCallback<T> onSuccess,
                     TErrorCallback onError) {
  if (!onSuccess && !onError) return fSession->JSEval<T>(scriptName, code);
  VELMORAN_ASSERT(fSession->JSContext() != nullptr, "Cannot evaluate a script without JSContext!");
  return Eval<T>(fSession->JSContext(), scriptName, code, std::move(onSuccess), std::move(onError));
}

template Variant TOrvClient::JSEval<Variant>(const std::string&, const std::string&, TSuccessCallback<Variant>,
                                             TErrorCallback);
template RefPtr<Tv8Function> TOrvClient::JSEval<RefPtr<Tv8Function>>(const std::string&, const std::string&,
                                                                     TSuccessCallback<RefPtr<Tv8Function>>,
                                                                     TErrorCallback);

// --- Errors

void TOrvClient::Error(int32_t kind, const std::string& text, const Variant& handler, int32_t callStackDepth) {
  fSession->Error(kind, text, handler, callStackDepth);
}

const TErrorCallback& TOrvClient::GetErrorCallback() const noexcept { return fSession->ErrorCallback(); }

}  // namespace velmoran
