// The client object's session operations that the session's roles answer: what it forwards to
// them, and the lists, files, searches and transactions it hands out beside the records.
#include <filesystem>
#include <system_error>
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
#include "client/binding/engine/script_error.h"
#include "client/documents/document_file.h"
#include "client/documents/new_file.h"
#include "client/documents/viewers/file_viewers.h"
#include "client/marshalling/script_eval.h"
#include "client/records/classes/data_class.h"
#include "client/records/contracts/record_session.h"
#include "client/records/grantees/grantee.h"
#include "client/records/grantees/grantees.h"
#include "client/records/searches/search.h"
#include "client/script_api/global/velmoran_modules.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/script_host.h"
#include "client/session/roles/script_host_objects.h"
#include "client/session/roles/session_roles.h"
#include "client/session/roles/typed_lists.h"
#include "common/model/named_properties.h"
#include "common/model/record_lock_info.h"
#include "common/model/server_message.h"
#include "common/model/user_statistics.h"
#include "common/services/text_file_reader.h"
#include "programs/velmoran_command/orv_client.h"

namespace velmoran {

// --- Login

std::string TOrvClient::LoginHost() const { return Roles().LoginState().LoginHost(); }

// The login role's op() can be null, and then the answer is an empty string instead of a call
// through a null pointer.
std::string TOrvClient::CheckForOpenedSessions() {
  return Roles().LoginState().op() ? Roles().LoginState().op()->CheckForOpenedSessions() : std::string();
}



// The run's teardown asks this to decide whether to call Logout, so it must answer whether or not
// the login succeeded.
bool TOrvClient::IsLoggedUser() const noexcept { return Roles().LoginState().IsLoggedIn(); }
bool TOrvClient::IsCommandMode() const noexcept { return Roles().ScriptHost().IsCommandMode(); }
// The flag is kept by the script host role, not by the client. The program's run sets it after the
// login and before it creates the script engine.
void TOrvClient::SetIsCommandMode(bool value) noexcept { Roles().ScriptHost().SetCommandMode(value); }

// --- Records

RefPtr<TSearch> TOrvClient::CreateSearch() {
  // The search is made by the logged-in user's own object. Without a logged-in user there is
  // nothing to make it from, and the caller gets null.
  TUser* user = Roles().LoginState().LoggedUser();
  return user ? user->CreateSearch() : nullptr;
}

RefPtr<ITransaction> TOrvClient::AcquireTransaction() { return Roles().RecordGateway().op()->AcquireTransaction(); }

// Null when the login role has no op(), so callers must test the result before using it.
RefPtr<ITransactions> TOrvClient::Transactions() {
  return Roles().LoginState().op() ? Roles().LoginState().op()->Transactions() : nullptr;
}

// --- The session's values and lists

std::string TOrvClient::System() const { return Roles().LoginState().LoginHost(); }
std::string TOrvClient::SystemId() { return Roles().LoginState().SystemId(); }
std::string TOrvClient::SystemName() { return Roles().LoginState().SystemName(); }
std::string TOrvClient::SystemVersion() { return Roles().LoginState().SystemVersion(); }
std::string TOrvClient::Language() const { return Roles().LoginState().Language(); }
// The pointer is raw and can be null. CreateSearch tests it here, and the program's environment
// log falls back to the user name given for the login when it is null.
TUser* TOrvClient::LoggedUser() const noexcept { return Roles().LoginState().LoggedUser(); }
TUser* TOrvClient::AdministrationUser() const noexcept { return Roles().LoginState().AdministrationUser(); }
// Derived from the presence of an administration user; there is no separate flag to keep in step
// with it.
bool TOrvClient::IsLoggedAdministrator() const noexcept { return Roles().LoginState().AdministrationUser() != nullptr; }
RefPtr<INamedProperties> TOrvClient::ServerInfo() const { return Roles().LoginState().ServerInfo(); }
TDateTime TOrvClient::ServerTime() { return Roles().RecordGateway().op()->ServerTime(); }
bool TOrvClient::ServerHasCommand() { return Roles().LoginState().ServerHasCommand(); }
bool TOrvClient::IsDeveloperMode() { return Roles().RecordGateway().IsDeveloperMode(); }
bool TOrvClient::IsIDEMode() const noexcept { return Roles().ScriptHost().IsIDEMode(); }
void TOrvClient::SetIsIDEMode(bool value) noexcept { Roles().ScriptHost().SetIDEMode(value); }
// Hands out a reference, not a copy: a caller that must keep the names across a later
// SetAvailableFonts should copy them.
const std::vector<std::string>& TOrvClient::AvailableFonts() { return Roles().CachesAndSettings().AvailableFonts(); }
// The vector is taken by value and moved on, so a caller that passes a temporary or moves its own
// vector in pays for no copy of the names.
void TOrvClient::SetAvailableFonts(std::vector<std::string> names) { Roles().CachesAndSettings().SetAvailableFonts(std::move(names)); }
RefPtr<IIconList> TOrvClient::Icons() { return Roles().RecordGateway().GetIcons(); }
RefPtr<TDataClassStorages> TOrvClient::Storages() { return Roles().CachesAndSettings().GetStorages(); }
// The type argument alone selects the list: this getter and those down to Converters make the same
// call on the typed-lists role. A new list type needs just another such forwarder here.
RefPtr<TUsers> TOrvClient::Users() { return Roles().TypedLists().List<TUsers>(); }
RefPtr<TGroups> TOrvClient::Groups() { return Roles().TypedLists().List<TGroups>(); }
RefPtr<TGrantees> TOrvClient::Grantees() { return Roles().TypedLists().List<TGrantees>(); }
RefPtr<TFileViewers> TOrvClient::FileViewers() { return Roles().TypedLists().List<TFileViewers>(); }
RefPtr<TCertificates> TOrvClient::Certificates() { return Roles().TypedLists().List<TCertificates>(); }
RefPtr<TSigners> TOrvClient::Signers() { return Roles().TypedLists().List<TSigners>(); }
RefPtr<TConverters> TOrvClient::Converters() { return Roles().TypedLists().List<TConverters>(); }

// Null when the login role has no op(), the same condition under which SetDiagnostics does
// nothing.
RefPtr<ISessionDiagnostics> TOrvClient::Diagnostics() {
  return Roles().LoginState().op() ? Roles().LoginState().op()->GetDiagnostics() : nullptr;
}

// Without an op() the observer is dropped silently and not remembered for later, so it has to be
// set again once there is one.
void TOrvClient::SetDiagnostics(ISessionDiagnostics* observer) {
  if (Roles().LoginState().op()) Roles().LoginState().op()->SetDiagnostics(observer);
}

bool TOrvClient::EnableLocalizationLogging() const noexcept { return Roles().CachesAndSettings().EnableLocalizationLogging(); }
// The manager is looked up by the address of this session's caches-and-settings role, so the role
// identifies which session's manager is meant.
TUIManager* TOrvClient::UIManager() { return GetUIManager(&Roles().CachesAndSettings()); }
RefPtr<IRecordLockInfos> TOrvClient::GetLockedRecords() { return Roles().CachesAndSettings().GetLockedRecords(); }
RefPtr<ILoggedUsers> TOrvClient::GetLoggedUsers() { return Roles().CachesAndSettings().GetLoggedUsers(); }

bool TOrvClient::IsAttributeValuesObject(const Variant& value, RefPtr<TUIAttributeValues>& values) {
  // Cleared before the test, so whatever the caller's pointer held from an earlier call cannot be
  // mistaken for this call's answer. The other tests below begin the same way.
  values = nullptr;
  return TUIAttributeValues::IsAttributeValuesObject(&Roles().ScriptHost(), value, values);
}

// Same test as the overload above, for callers that hold the interface; the type of the output
// argument picks the overload.
bool TOrvClient::IsAttributeValuesObject(const Variant& value, RefPtr<IUIAttributeValues>& values) {
  values = nullptr;
  return TUIAttributeValues::IsAttributeValuesObject(&Roles().ScriptHost(), value, values);
}

// The explicit tests judge the value without the script host, which the other tests pass along.
bool TOrvClient::IsAttributeObjectExplicit(const Variant& value, RefPtr<TUIAttribute>& attribute) {
  attribute = nullptr;
  return TUIAttribute::IsAttributeObjectExplicit(value, attribute);
}

bool TOrvClient::IsAttributesObject(const Variant& value, RefPtr<TUIAttributes>& list) {
  list = nullptr;
  return TUIAttributes::IsAttributesObject(&Roles().ScriptHost(), value, list);
}

bool TOrvClient::IsAttributesObject(const Variant& value, RefPtr<IUIAttributes>& list) {
  list = nullptr;
  return TUIAttributes::IsAttributesObject(&Roles().ScriptHost(), value, list);
}

// Unlike IsAttributesObject, this one has no overload for the interface type.
bool TOrvClient::IsAttributesObjectExplicit(const Variant& value, RefPtr<TUIAttributes>& list) {
  list = nullptr;
  return TUIAttributes::IsAttributesObjectExplicit(value, list);
}

// --- Packages, files, applications

RefPtr<IPackage> TOrvClient::NewPackage() { return velmoran::NewPackage(Roles().CachesAndSettings()); }

// The qualified name is needed: inside this member, a plain NewFile would find the member itself,
// which takes no arguments.
RefPtr<TDocumentFile> TOrvClient::NewFile() { return RefPtr<TDocumentFile>(velmoran::NewFile(Roles().LoginState())); }

// Each element is a counted reference, so the returned vector keeps its applications alive for as
// long as the caller holds it.
std::vector<RefPtr<IApplication>> TOrvClient::ApplicationInstances() {
  return velmoran::ApplicationInstances(&Roles().ScriptHost());
}

// --- Script engine and context

bool TOrvClient::JSDebuggerWaitForDebuggerClient() { return Roles().ScriptHost().JSDebuggerWaitForDebuggerClient(); }

namespace {

constexpr const char kScannerModule[] = "node-twain";
// Relative to the applications' root and appended to it without a separator, so the root must end
// with one. The same text appears in the error message, telling the user which file to change.
constexpr const char kScannerModuleHeader[] = "node_modules/node-twain/src/TwainSDK.h";
// The header is small; a larger file is refused unread.
constexpr int64_t kScannerModuleHeaderLimit = int64_t{16} * 1024 * 1024;
// Passed with both of JSCheck's errors, so that they are reported with the same call stack depth.
constexpr int32_t kScannerCheckStackDepth = 5;

}  // namespace

// Checks the scanner module by looking at its files, without loading it: first the download, then
// the header's presence, then a method name in its text. Each failed check is reported through
// Error as a script error.
void TOrvClient::JSCheck() {
  const std::string appsRoot = fServices.Env().AppsRootDir();
  // Comes before the file checks because they look under the same applications' root that the
  // download is given.
  DownloadModule(Roles().CachesAndSettings(), "require", "module:", kScannerModule, appsRoot, NewV8jsObject().get());
  const std::string header = appsRoot + kScannerModuleHeader;
  // With an error code, exists does not throw: a path that cannot be examined yields false and is
  // reported as a missing module.
  std::error_code ignored;
  if (!std::filesystem::exists(header, ignored)) {
    Error(v8ekError, "node-twain module is missing", Variant(), kScannerCheckStackDepth);
    return;
  }
  // A plain text search, with the bracket included: "void closeDataSource();" matches, while
  // "closeDataSourceAsync()" does not.
  if (ReadRegularTextFile(header, kScannerModuleHeaderLimit).find("closeDataSource(") == std::string::npos)
    Error(v8ekError,
          std::string("node-twain module is not patched. Please, publish 'closeDataSource()' method to ") +
              kScannerModuleHeader,
          Variant(), kScannerCheckStackDepth);
}

// The body is in this source file, so other sources can link only against the result types
// instantiated below. Using another type needs another instantiation line here.
template <class T>
T TOrvClient::JSEval(const std::string& scriptName, const std::string& code, TSuccessCallback<T> onSuccess,
                     TErrorCallback onError) {
  // Both callbacks were taken by value and are moved on; they must not be used after this call.
  return Roles().ScriptHost().template JSEval<T>(scriptName, code, std::move(onSuccess), std::move(onError));
}

// For scripts run for their effect or a general value, such as the program's empty view classes.
template Variant TOrvClient::JSEval<Variant>(const std::string&, const std::string&, TSuccessCallback<Variant>,
                                             TErrorCallback);
// For scripts whose value is a function to be called later, such as the program's converter of a
// run's result into text.
template RefPtr<Tv8Function> TOrvClient::JSEval<RefPtr<Tv8Function>>(const std::string&, const std::string&,
                                                                     TSuccessCallback<RefPtr<Tv8Function>>,
                                                                     TErrorCallback);

// --- Errors

void TOrvClient::Error(int32_t kind, const std::string& text, const Variant& handler, int32_t callStackDepth) {
  Roles().ScriptHost().Error(kind, text, handler, callStackDepth);
}


}  // namespace velmoran
