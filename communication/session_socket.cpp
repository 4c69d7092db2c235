#include "communication/session_socket.h"

#include <charconv>
#include <chrono>

#include "common/base/base_error.h"
#include "common/model/data.h"
#include "common/base/format.h"
#include "common/model/named_properties.h"
#include "common/model/parameters.h"
#include "common/model/server_message.h"
#include "communication/request_table.h"

namespace velmoran {

namespace {

constexpr int32_t kRequestLogin = 201;
constexpr int32_t kRequestLogout = 202;
constexpr int32_t kRequestSessionsRead = 219;
constexpr int32_t kRequestServerInfo = 1303;
constexpr int32_t kRequestRestart = 11000;
constexpr int32_t kRequestSchedulerCheck = 14001;

int64_t TickCount() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The object's identity, whichever interface it is handed over as.
const void* Identity(IInterface* subscriber) { return dynamic_cast<const void*>(subscriber); }

}  // namespace

// ---- Dispatcher ------------------------------------------------------------------------------

void TClientSession::TEventDispatcher::Subscribe(IInterface* subscriber) {
  if (!subscriber) return;
  std::lock_guard guard(fLock);
  for (const auto& s : fEventList)
    if (Identity(s.get()) == Identity(subscriber)) return;
  fEventList.emplace_back(subscriber);
}

void TClientSession::TEventDispatcher::Unsubscribe(IInterface* subscriber) {
  if (!subscriber) return;
  std::lock_guard guard(fLock);
  for (auto it = fEventList.begin(); it != fEventList.end(); ++it) {
    if (Identity(it->get()) == Identity(subscriber)) {
      fEventList.erase(it);
      return;
    }
  }
}

void TClientSession::TEventDispatcher::DoServerMessage(IServerMessage* message) {
  std::vector<RefPtr<IInterface>> list;
  {
    std::lock_guard guard(fLock);
    list = fEventList;
  }
  for (const auto& s : list)
    if (auto* listener = dynamic_cast<IOnServerMessage*>(s.get()))
      listener->OnServerMessage(static_cast<ISession*>(fSession), message);
}

// ---- Life cycle ------------------------------------------------------------------------------

TClientSession::TClientSession(TTransportOptions options)
    : fCreatedAt(TickCount()),
      fEventDispatcher(New<TEventDispatcher>(this)),
      fSocketConnection(std::make_unique<TSocketClientConnection>(std::move(options))) {
  TRequestMappings::InitMappings(RequestTable());
  fSocketConnection->SetOnReconnect([this](TObject*) { OnReconnect(); });
  fSocketConnection->SetOnServerMessage(
      [this](TObject*, IServerMessage* message) { fEventDispatcher->DoServerMessage(message); });
}

TClientSession::~TClientSession() { fSocketConnection.reset(); }

void TClientSession::NotSupported(const char* operation) {
  throw ENotSupportedException(std::string("TClientSession.") + operation + " is not supported yet");
}

std::string TClientSession::System() {
  std::lock_guard guard(fSystemLock);
  return fSystem;
}

RefPtr<ISessionEventDispatcher> TClientSession::GetEventDispatcher() {
  return RefPtr<ISessionEventDispatcher>(fEventDispatcher.get());
}

void TClientSession::SplitSystem(const std::string& system, std::string& host, int32_t& port) {
  const size_t colon = system.find(':');
  host = system.substr(0, colon);
  port = kDefaultPort;
  if (colon == std::string::npos) return;
  const std::string text = system.substr(colon + 1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
    throw EConvertError("'" + text + "' is not a valid port number");
  port = value;
}

// ---- Login and logout --------------------------------------------------------------------------

TDataArray TClientSession::GranteeLogin(const std::string& system, const std::string& userName,
                                        const std::string& password, const std::string& computerName,
                                        const std::string& computerUID, const std::string& applicationType) {
  return Login(system, userName, password, computerName, computerUID, applicationType, 0);
}

TDataArray TClientSession::Login(const std::string& system, const std::string& userName, const std::string& password,
                                 const std::string& computerName, const std::string& computerUID,
                                 const std::string& applicationType, int redirects) {
  TSocketClientConnection& connection = *fSocketConnection;
  if (!connection.Connected()) {
    std::string host;
    int32_t port = 0;
    SplitSystem(system, host, port);
    {
      std::lock_guard guard(fSystemLock);
      fSystem = system;
    }
    connection.SetHost(host);
    connection.SetPort(port);
    connection.SetApplicationType(applicationType);
    connection.Connect();
    connection.SetKeepAlive(applicationType == "vel.moran.ac");
  }

  TSocketRequest request(&connection.TCPSocket(), connection.Diagnostics().get());
  TSocketResponse response(&connection.TCPSocket(), connection.Diagnostics().get());
  request.SetRequestID(kRequestLogin);
  request.SetTransactionID(0);
  request.AddParam("serverHost", Variant(system));
  request.AddParam("NAME", Variant(userName));
  request.AddParam("PWD", Variant(password));
  request.AddParam("COMPUTER_NAME", Variant(computerName));
  request.AddParam("COMPUTER_UID", Variant(computerUID));
  request.AddParam("APP_TYP", Variant(applicationType));
  connection.PostRequest(&request, &response, true, false);

  const std::string redirect = response.Result("loginRedirect", Variant(std::string())).AsString();
  if (!redirect.empty()) {
    connection.Disconnect();
    // A server that keeps sending the client on is not followed for ever.
    if (redirects >= kMaxLoginRedirects)
      throw EClientError(ClassName(), "GranteeLogin", -1, esError,
                         Format("Login redirected more than %d times (last to '%s')",
                                {Variant(kMaxLoginRedirects), Variant(redirect)}));
    return Login(redirect, userName, password, computerName, computerUID, applicationType, redirects + 1);
  }

  if (!response.Result("loginSuccess").AsBoolean()) return {};

  TDataArray result;
  TLargeDataList* frames = response.GetData();
  for (int32_t i = 0; i < frames->Count(); ++i) {
    RefPtr<TData> data(New<TData>());
    TLargeData* item = frames->Get(i);
    TStream* stream = item->GetStream();
    if (stream && stream->Size() > 0) {
      stream->SetPosition(0);
      data->LoadFromStream(*stream, dsfBinary);
    }
    result.emplace_back(data.get());
  }
  // Without the user row there is nobody logged in: a failed login.
  if (result.empty() || result[0]->GetRecordsCount() < 1) return {};

  IData* user = result[0].get();
  TSessionGranteeInfo info;
  info.ID = user->GetValueByName(0, "ID").AsString();
  info.Name = user->GetValueByName(0, "NAME").AsString();
  info.DistinguishedName = user->GetValueByName(0, "DSDN").AsString();
  info.Label = user->GetValueByName(0, "LABEL").AsString();
  info.Description = user->GetValueByName(0, "DESCRIPTION").AsString();
  info.Email = user->GetValueByName(0, "EMAIL").AsString();
  info.Computer = computerName;
  info.ComputerUID = computerUID;
  info.ApplicationType = applicationType;
  info.LastLoginAt = NowUTC();
  fID.store(response.Result("sid", Variant(int64_t(0))).AsInt64());
  fGranteePassword = password;
  SetGranteeInfo(info);
  // The administrator's operations may take as long as they take, for the whole process.
  if (SameText(info.Name, "root")) TSocketClientConnection::SetRequestTimeout(0);
  return result;
}

void TClientSession::OnReconnect() {
  const TSessionGranteeInfo info = GranteeInfo();
  RefPtr<TParameters> params(New<TParameters>());
  params->Add("sid", Variant(fID.load()));
  params->Add("NAME", Variant(info.Name));
  params->Add("PWD", Variant(fGranteePassword));
  params->Add("COMPUTER_NAME", Variant(info.Computer));
  params->Add("COMPUTER_UID", Variant(info.ComputerUID));
  params->Add("APP_TYP", Variant(info.ApplicationType));
  params->Add("loginReason", Variant(int32_t(1)));
  RefPtr<TParameters> results(New<TParameters>());
  // The failed request that reconnected holds the request lock.
  fSocketConnection->PostRequest(kRequestLogin, params.get(), results.get(), nullptr, false, 0, false);
  const Variant success = results->Value("loginSuccess", Variant(false));
  if (!success.AsBoolean())
    throw EClientError(ClassName(), "OnReconnect", -1, esError,
                       Format("User '%s' does not egsist in the system or is deactivated", {Variant(info.Name)}));
}

void TClientSession::GranteeLogOut() {
  fSocketConnection->PostRequest(kRequestLogout, nullptr, nullptr, nullptr, false, 0, true);
  TSessionGranteeInfo info = GranteeInfo();
  info.ID.clear();
  info.Name.clear();
  info.DistinguishedName.clear();
  info.Label.clear();
  info.Computer.clear();
  info.ComputerUID.clear();
  info.Email.clear();
  SetGranteeInfo(info);
  if (fSocketConnection->Connected()) fSocketConnection->Disconnect();
}

// ---- Server requests ---------------------------------------------------------------------------

RefPtr<INamedProperties> TClientSession::ServerInfo() {
  RefPtr<TParameters> results(New<TParameters>());
  fSocketConnection->PostRequest(kRequestServerInfo, nullptr, results.get(), nullptr, false, 0, true);
  if (!results->Exists("systemInfo")) throw Exception(Format("Mandatory parameter %s is missing", {Variant("systemInfo")}));
  RefPtr<TNamedProperties> info(New<TNamedProperties>());
  info->FromString(results->Value("systemInfo").AsString());
  return RefPtr<INamedProperties>(info.get());
}

std::string TClientSession::CheckForOpenedSessions() {
  RefPtr<TParameters> results(New<TParameters>());
  fSocketConnection->PostRequest(kRequestSessionsRead, nullptr, results.get(), nullptr, false, 0, true);
  return results->Exists("openedSessions") ? results->Value("openedSessions").AsString() : std::string();
}

void TClientSession::ServerRestart() {
  fSocketConnection->PostRequest(kRequestRestart, nullptr, nullptr, nullptr, false, 0, true);
}

void TClientSession::SchedulerRecheck() {
  fSocketConnection->PostRequest(kRequestSchedulerCheck, nullptr, nullptr, nullptr, false, 0, true);
}

// ---- Not served yet ------------------------------------------------------------------------------

RefPtr<ITransactions> TClientSession::Transactions() { NotSupported("Transactions"); }
RefPtr<ITransaction> TClientSession::AcquireTransaction() { NotSupported("AcquireTransaction"); }
RefPtr<IData> TClientSession::ExecuteSQL(ITransaction*, const TStorageArray&, const std::string&, IParameters*) { NotSupported("ExecuteSQL"); }
RefPtr<IData> TClientSession::ExecuteSQLProcedure(ITransaction*, const TStorageArray&, const std::string&, IParameters*) { NotSupported("ExecuteSQLProcedure"); }
RefPtr<IData> TClientSession::StoragesRead() { NotSupported("StoragesRead"); }
RefPtr<IData> TClientSession::StoragesRead(const std::string&) { NotSupported("StoragesRead"); }
void TClientSession::StorageAdd(const std::string&, const TStorageType&, const std::string&, const std::string&, const std::string&, bool, bool, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, bool, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) { NotSupported("StorageAdd"); }
void TClientSession::StorageEdit(const std::string&, const TStorageType&, const std::string&, const std::string&, const std::string&, bool, bool, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, bool, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) { NotSupported("StorageEdit"); }
void TClientSession::StorageDelete(const std::string&) { NotSupported("StorageDelete"); }
bool TClientSession::StorageTestFileStorageConnection(const std::string&) { NotSupported("StorageTestFileStorageConnection"); }
bool TClientSession::StorageTestDataStorageConnection(const std::string&) { NotSupported("StorageTestDataStorageConnection"); }
bool TClientSession::StorageBackupDataStorage(const std::string&, const std::string&) { NotSupported("StorageBackupDataStorage"); }
bool TClientSession::StorageBackupFileStorage(const std::string&, const std::string&) { NotSupported("StorageBackupFileStorage"); }
RefPtr<ISchemaVerifies> TClientSession::DataClassStorageAttach(IDataClass*, IStorage*, bool, bool, TStringArray*) { NotSupported("DataClassStorageAttach"); }
bool TClientSession::DataClassStorageDetach(IDataClass*, IStorage*, bool, TStringArray*) { NotSupported("DataClassStorageDetach"); }
RefPtr<ISchemaVerifies> TClientSession::DataClassStorageCreate(IDataClass*, IStorage*, TSchemaKinds, TStringArray*) { NotSupported("DataClassStorageCreate"); }
std::string TClientSession::DataClassStorageCreateDDL(IDataClass*, IStorage*, TSchemaKinds) { NotSupported("DataClassStorageCreateDDL"); }
std::string TClientSession::DataClassStorageAlterDDL(IDataClass*, IStorage*, TSchemaKinds) { NotSupported("DataClassStorageAlterDDL"); }
void TClientSession::DataClassStorageUpdate(IDataClass*, IStorage*, bool) { NotSupported("DataClassStorageUpdate"); }
RefPtr<ISchemaVerifies> TClientSession::DataClassSchemaAlter(IDataClass*, IStorage*, const TStringArray&, const TStringArray&, TStringArray*) { NotSupported("DataClassSchemaAlter"); }
RefPtr<ISchemaVerifies> TClientSession::DataClassSchemaDrop(IDataClass*, IStorage*, const TStringArray&, const TStringArray&, TStringArray*) { NotSupported("DataClassSchemaDrop"); }
RefPtr<ISchemaVerifies> TClientSession::DataClassSchemaRebuild(IDataClass*, IStorage*, const TStringArray&, const TStringArray&, TStringArray*) { NotSupported("DataClassSchemaRebuild"); }
RefPtr<ISchemaVerifies> TClientSession::DataClassStorageVerify(IDataClass*, IStorage*) { NotSupported("DataClassStorageVerify"); }
void TClientSession::DataClassDocumentSchema(IDataClass*, IStorage*) { NotSupported("DataClassDocumentSchema"); }
void TClientSession::DataClassAccessSchema(IDataClass*, IStorage*) { NotSupported("DataClassAccessSchema"); }
RefPtr<IData> TClientSession::GeneratorsRead() { NotSupported("GeneratorsRead"); }
void TClientSession::GeneratorAdd(const std::string&, const std::string&, const std::string&, int32_t, int32_t) { NotSupported("GeneratorAdd"); }
void TClientSession::GeneratorEdit(const std::string&, const std::string&, const std::string&, int32_t, int32_t, bool) { NotSupported("GeneratorEdit"); }
void TClientSession::GeneratorDelete(const std::string&, const std::string&) { NotSupported("GeneratorDelete"); }
Variant TClientSession::GeneratorNextValue(const std::string&) { NotSupported("GeneratorNextValue"); }
RefPtr<IData> TClientSession::SearchesRead(const std::string&) { NotSupported("SearchesRead"); }
void TClientSession::SearchAdd(const std::string&, IParameters*, TStream*) { NotSupported("SearchAdd"); }
void TClientSession::SearchEdit(const std::string&, IParameters*, TStream*) { NotSupported("SearchEdit"); }
void TClientSession::SearchDelete(const std::string&) { NotSupported("SearchDelete"); }
void TClientSession::SearchGetDefinition(const std::string&, TStream*) { NotSupported("SearchGetDefinition"); }
void TClientSession::SearchSetDefinition(const std::string&, TStream*) { NotSupported("SearchSetDefinition"); }
RefPtr<IData> TClientSession::GranteesRead() { NotSupported("GranteesRead"); }
RefPtr<IData> TClientSession::GranteesRead(int16_t) { NotSupported("GranteesRead"); }
void TClientSession::GranteeAdd(const std::string&, const std::string&, const std::string&, const std::string&, bool, int16_t, const std::string&, const std::string&, const std::string&, const std::string&, int32_t) { NotSupported("GranteeAdd"); }
void TClientSession::GranteeEdit(const std::string&, const std::string&, const std::string&, const std::string&, bool, int16_t, const std::string&, const std::string&, const std::string&, const std::string&, int32_t) { NotSupported("GranteeEdit"); }
void TClientSession::GranteeDelete(const std::string&) { NotSupported("GranteeDelete"); }
RefPtr<IData> TClientSession::GranteeMembersRead(const std::string&, const std::string&) { NotSupported("GranteeMembersRead"); }
RefPtr<IData> TClientSession::GranteeMemberOfRead(const std::string&, const std::string&) { NotSupported("GranteeMemberOfRead"); }
void TClientSession::GranteeRelationAdd(const std::string&, const std::string&) { NotSupported("GranteeRelationAdd"); }
void TClientSession::GranteeRelationDelete(const std::string&, const std::string&) { NotSupported("GranteeRelationDelete"); }
void TClientSession::GranteeChangePassword(const std::string&, const std::string&, const std::string&) { NotSupported("GranteeChangePassword"); }
void TClientSession::GranteeResetPassword(const std::string&, const std::string&) { NotSupported("GranteeResetPassword"); }
void TClientSession::GranteeChangeLanguage(const std::string&, const std::string&) { NotSupported("GranteeChangeLanguage"); }
void TClientSession::EndSession(int64_t) { NotSupported("EndSession"); }
std::string TClientSession::RightsOnObjectRead(IDataClass*, const std::string&) { NotSupported("RightsOnObjectRead"); }
void TClientSession::RightsOnObjectGrant(IDataClass*, const std::string&, const std::string&, const std::string&) { NotSupported("RightsOnObjectGrant"); }
void TClientSession::RightsOnObjectRevoke(IDataClass*, const std::string&, const std::string&, const std::string&) { NotSupported("RightsOnObjectRevoke"); }
void TClientSession::DataClassAdd(ITransaction*, const std::string&, IParameters*, TStream*, TStream*, TStream*, IFileTransfer*, ILogAttributes*) { NotSupported("DataClassAdd"); }
void TClientSession::DataClassEdit(ITransaction*, const std::string&, const std::string&, IParameters*, TStream*, TStream*, TStream*, IFileTransfer*, bool, ILogAttributes*) { NotSupported("DataClassEdit"); }
void TClientSession::DataClassDelete(ITransaction*, const std::string&, const std::string&, ILogAttributes*) { NotSupported("DataClassDelete"); }
RefPtr<IClassMetadatas> TClientSession::DataClassGetMetadata(ITransaction*, IDataClass*, TDateTime) { NotSupported("DataClassGetMetadata"); }
void TClientSession::DataClassSetMetadata(ITransaction*, IDataClass*, const std::string&, const std::string&, const std::string&) { NotSupported("DataClassSetMetadata"); }
void TClientSession::DataClassSaveScript(ITransaction*, IDataClass*, TStream*) { NotSupported("DataClassSaveScript"); }
RefPtr<IData> TClientSession::DataClassDependencysRead(ITransaction*, IDataClass*, TDataClassTypes::DependencyRelation) { NotSupported("DataClassDependencysRead"); }
void TClientSession::DataClassDependencyEdit(ITransaction*, const std::string&, const std::string&, IDataClass*, const std::string&, IDataClass*, const std::string&, TDataClassTypes::DependencyType, TDataClassTypes::DependencyRelation, int32_t) { NotSupported("DataClassDependencyEdit"); }
RefPtr<IData> TClientSession::RecordRead(ITransaction*, IStorage*, const std::string&) { NotSupported("RecordRead"); }
RefPtr<IData> TClientSession::RecordRead(ITransaction*, IDataClass*, IStorage*, const std::string&) { NotSupported("RecordRead"); }
RefPtr<IData> TClientSession::RecordRead(ITransaction*, IDataClass*, bool, const std::string&) { NotSupported("RecordRead"); }
TDataArray TClientSession::RecordsRead(ITransaction*, IDataClass*, IStorage*, bool, ICondition*, ISorting*, int32_t, bool) { NotSupported("RecordsRead"); }
void TClientSession::RecordAdd(ITransaction*, IDataClass*, const std::string&, IParameters*, ILogAttributes*) { NotSupported("RecordAdd"); }
void TClientSession::RecordEdit(ITransaction*, IDataClass*, const std::string&, IParameters*, bool, ILogAttributes*) { NotSupported("RecordEdit"); }
void TClientSession::RecordDelete(ITransaction*, IDataClass*, const std::string&, bool, ILogAttributes*) { NotSupported("RecordDelete"); }
void TClientSession::RecordReplace(ITransaction*, IDataClass*, const std::string&, const std::string&, bool) { NotSupported("RecordReplace"); }
void TClientSession::RecordMarkAsRead(ITransaction*, IDataClass*, const std::string&, TDateTime) { NotSupported("RecordMarkAsRead"); }
void TClientSession::RecordFinalize(ITransaction*, IDataClass*, const std::string&) { NotSupported("RecordFinalize"); }
bool TClientSession::RecordsLock(IRecordLockInfos*) { NotSupported("RecordsLock"); }
bool TClientSession::RecordsUnlock(bool, IRecordLockInfos*) { NotSupported("RecordsUnlock"); }
void TClientSession::DocumentAdd(ITransaction*, IDataClass*, const std::string&, IParameters*, IFileTransfer*, bool, ILogAttributes*) { NotSupported("DocumentAdd"); }
void TClientSession::DocumentEdit(ITransaction*, IDataClass*, const std::string&, const std::string&, IParameters*, IFileTransfer*, bool, bool, ILogAttributes*) { NotSupported("DocumentEdit"); }
void TClientSession::DocumentDelete(ITransaction*, IDataClass*, const std::string&, bool, ILogAttributes*) { NotSupported("DocumentDelete"); }
void TClientSession::DocumentCheckIn(ITransaction*, IDataClass*, const std::string&, const std::string&, int32_t, int32_t, const std::string&) { NotSupported("DocumentCheckIn"); }
RefPtr<IData> TClientSession::DocumentCheckOut(ITransaction*, IDataClass*, const std::string&, const std::string&, const std::string&, const std::string&) { NotSupported("DocumentCheckOut"); }
void TClientSession::DocumentUndoCheckOut(ITransaction*, IDataClass*, const std::string&, const std::string&) { NotSupported("DocumentUndoCheckOut"); }
void TClientSession::DocumentFinalize(ITransaction*, IDataClass*, const std::string&, const TStringArray&) { NotSupported("DocumentFinalize"); }
void TClientSession::DocumentPack(ITransaction*, IDataClass*, const std::string&, const TStringArray&) { NotSupported("DocumentPack"); }
TDataArray TClientSession::DocumentVersionsRead(ITransaction*, IDataClass*, IStorage*, const std::string&) { NotSupported("DocumentVersionsRead"); }
RefPtr<IData> TClientSession::FilesRead(ITransaction*, IDataClass*, IStorage*, const std::string&) { NotSupported("FilesRead"); }
RefPtr<IData> TClientSession::FileVersionsRead(ITransaction*, IDataClass*, IStorage*, const std::string&) { NotSupported("FileVersionsRead"); }
void TClientSession::FileRetrieve(ITransaction*, IDataClass*, IStorage*, const std::string&, std::string&, bool, std::string&, bool, TDocumentFileFlags&) { NotSupported("FileRetrieve"); }
void TClientSession::AppRun(const std::string&, const std::string&, const std::string&, const std::string&, bool, std::string*, std::string*) { NotSupported("AppRun"); }
void TClientSession::ResetAppRunners() { NotSupported("ResetAppRunners"); }
void TClientSession::RemarkAdd(ITransaction*, IDataClass*, const std::string&, TDateTime, const std::string&) { NotSupported("RemarkAdd"); }
void TClientSession::RemarkDelete(ITransaction*, IDataClass*, const std::string&, TDateTime) { NotSupported("RemarkDelete"); }
RefPtr<IData> TClientSession::RemarksRead(ITransaction*, IDataClass*, IStorage*, const std::string&) { NotSupported("RemarksRead"); }
void TClientSession::SettingsUpdate(const std::string&, const Variant&) { NotSupported("SettingsUpdate"); }
void TClientSession::SettingsDelete(const std::string&) { NotSupported("SettingsDelete"); }
RefPtr<IData> TClientSession::SettingsRead() { NotSupported("SettingsRead"); }
RefPtr<IRecordLockInfos> TClientSession::GetLockedRecords() { NotSupported("GetLockedRecords"); }
RefPtr<ILoggedUsers> TClientSession::GetLoggedUsers() { NotSupported("GetLoggedUsers"); }
void TClientSession::PostServerMessage(int64_t, const std::string&, const std::string&, const std::string&, bool) { NotSupported("PostServerMessage"); }

}  // namespace velmoran
