/*
 * Builds the protocol's request table from compact literal rows that name a request by TRequestID
 * and give its path, options and resend mark. Build turns them into TRequestMapping values in the
 * same order, and RequestTable keeps the result in a static that is filled at its first call and
 * not changed afterwards. Repeated ids or paths are not looked for here:
 * TRequestMappings::InitMappings does that and refuses the whole table if it meets one. A new
 * request needs both an enumerator and a row, since PathOf raises for an id without a row.
 */
#include "communication/request_table.h"

namespace velmoran {

namespace {

const TRequestMappingOptions kNone{};
// The set with rmoDecodeBodyToParams alone, carried by each row whose path has no wildcard. A new
// row with an ordinary path takes this one; with kNone its Options would lack the flag.
const TRequestMappingOptions kDecode{rmoDecodeBodyToParams};
// Whether the request may be sent a second time after a reconnect although the server may
// already have received it: it only reads (or, like "/logout", ends what it acts on
// either way), so applying it twice changes nothing.
constexpr bool kAgain = true;
// The cautious choice: TRequestMappings::SafeToSendAgain then answers false, just as it does for
// an id that has no row. A request belongs here whenever applying it twice could differ from
// applying it once, as with "/record/add", where a repeat could add a second record. The mark does
// not say that a request writes: "/record/query/select" carries it too, so it cannot serve as a
// test for reading or writing.
constexpr bool kOnce = false;

// One literal row before conversion. It is an aggregate, so the braces fill the members by
// position and the order of the members is the column order of the table; moving a member means
// reordering the rows as well.
struct TRow {
  // Kept as the enumeration and not as a number, so a bare 302 in a row does not compile and a row
  // can only name a request that TRequestID declares.
  TRequestID id;
  // Points at a string literal, which lives as long as the program. Create takes a std::string, so
  // the finished mapping owns its own copy of the text; the pointer must not be null, because that
  // string is constructed from it.
  const char* path;
  TRequestMappingOptions options;
  // A row that left this column out would still compile, and aggregate initialization would make
  // it false, the same as kOnce.
  bool safeToSendAgain;
};

// The array behind an initializer_list lives only until the end of the expression that calls this,
// so the rows are copied into the vector and not referred to. Nothing is sorted, merged or
// dropped: the row at position i of the list is at position i of the result, and that position is
// what InitMappings stores in its lookups. An empty list gives an empty table.
std::vector<TRequestMapping> Build(std::initializer_list<TRow> rows) {
  std::vector<TRequestMapping> table;
  // The number of rows is known, so one allocation is enough and push_back never has to move the
  // rows already added.
  table.reserve(rows.size());
  // For example, the row {R::RecordsRead, "/record/read", kDecode, kAgain} becomes a mapping with
  // ID 109, Name "/record/read", the decode option and SafeToSendAgain true. It is the fifteenth
  // row, so it lands at index 14, and both PathOf(109) and IdOf("/record/read") later go through
  // that index.
  for (const TRow& row : rows)
    table.push_back(TRequestMapping::Create(RequestNumber(row.id), row.path, row.options, row.safeToSendAgain));
  // Returned by value, by elision or move, so the static in RequestTable becomes the owner without
  // the strings being copied again.
  return table;
}

}  // namespace

const std::vector<TRequestMapping>& RequestTable() {
  using R = TRequestID;
  // The wildcard rows, the mail rows and "/stats/logs" are the server's; the client never
  // sends them. The saved-search rows close the table.
  static const std::vector<TRequestMapping> table = Build({
      {R::AnyPath,                           "/*",                            kNone,  kOnce},
      {R::WebPath,                           "/web/*",                        kNone,  kOnce},
      {R::ModulePath,                        "/module/*",                     kNone,  kOnce},
      {R::DataClassAdd,                      "/dataclass/add",                kDecode, kOnce},
      {R::DataClassEdit,                     "/dataclass/edit",               kDecode, kOnce},
      {R::DataClassDelete,                   "/dataclass/delete",             kDecode, kOnce},
      {R::DataClassGetMetadata,              "/dataclass/metadata",           kDecode, kAgain},
      {R::DataClassSetMetadata,              "/dataclass/metadata/set",       kDecode, kOnce},
      {R::DataClassDependencyEdit,           "/dataclass/dependency/edit",    kDecode, kOnce},
      {R::DataClassDependencysRead,          "/dataclass/dependency/read",    kDecode, kAgain},
      {R::DataClassSaveScript,               "/dataclass/script",             kDecode, kOnce},
      {R::SchemaRead,                        "/dataclass/schema/read",        kDecode, kAgain},
      {R::SchemaWrite,                       "/dataclass/schema/write",       kDecode, kOnce},
      {R::SchemaDDL,                         "/dataclass/schema/ddl",         kDecode, kOnce},
      {R::RecordsRead,                       "/record/read",                  kDecode, kAgain},
      {R::RecordAdd,                         "/record/add",                   kDecode, kOnce},
      {R::RecordEdit,                        "/record/edit",                  kDecode, kOnce},
      {R::RecordDelete,                      "/record/delete",                kDecode, kOnce},
      {R::RecordReplace,                     "/record/replace",               kDecode, kOnce},
      {R::RecordMarkAsRead,                  "/record/markread",              kDecode, kOnce},
      {R::RecordsLock,                       "/record/lock",                  kDecode, kOnce},
      {R::RecordsUnlock,                     "/record/unlock",                kDecode, kOnce},
      {R::RecordFinalize,                    "/record/finalize",              kDecode, kOnce},
      {R::RecordRead,                        "/record/get",                   kDecode, kAgain},
      {R::RemarksRead,                       "/record/remark/read",           kDecode, kAgain},
      {R::RemarkAdd,                         "/record/remark/add",            kDecode, kOnce},
      {R::RemarkDelete,                      "/record/remark/delete",         kDecode, kOnce},
      {R::QuerySQLs,                         "/record/query/sqls",            kDecode, kOnce},
      {R::QuerySelect,                       "/record/query/select",          kDecode, kOnce},
      {R::QueryInsert,                       "/record/query/insert",          kDecode, kOnce},
      {R::QueryUpdate,                       "/record/query/update",          kDecode, kOnce},
      {R::QueryDelete,                       "/record/query/delete",          kDecode, kOnce},
      {R::QueryExists,                       "/record/query/exists",          kDecode, kAgain},
      {R::ExecuteSQL,                        "/record/query/runsql",          kDecode, kOnce},
      {R::ExecuteSQLProcedure,               "/record/query/runproc",         kDecode, kOnce},
      {R::DocumentAdd,                       "/document/add",                 kDecode, kOnce},
      {R::DocumentEdit,                      "/document/edit",                kDecode, kOnce},
      {R::DocumentDelete,                    "/document/delete",              kDecode, kOnce},
      {R::FilesRead,                         "/document/files",               kDecode, kAgain},
      {R::FileRetrieve,                      "/document/file",                kDecode, kAgain},
      {R::FileVersionsRead,                  "/document/file/versions",       kDecode, kAgain},
      {R::DocumentCheckOut,                  "/document/checkout",            kDecode, kOnce},
      {R::DocumentCheckIn,                   "/document/checkin",             kDecode, kOnce},
      {R::DocumentUndoCheckOut,              "/document/undocheckout",        kDecode, kOnce},
      {R::DocumentFinalize,                  "/document/finalize",            kDecode, kOnce},
      {R::DocumentPack,                      "/document/pack",                kDecode, kOnce},
      {R::DocumentVersionsRead,              "/document/versions",            kDecode, kAgain},
      {R::AppRun,                            "/app",                          kDecode, kOnce},
      {R::AppPath,                           "/app/*",                        kNone,  kOnce},
      {R::ResetAppRunners,                   "/resetapprunner",               kDecode, kOnce},
      {R::RightsOnObjectRead,                "/right/read",                   kDecode, kAgain},
      {R::RightsOnObjectGrant,               "/right/grant",                  kDecode, kOnce},
      {R::RightsOnObjectRevoke,              "/right/revoke",                 kDecode, kOnce},
      {R::StoragesRead,                      "/storage/read",                 kDecode, kAgain},
      {R::StorageAdd,                        "/storage/add",                  kDecode, kOnce},
      {R::StorageEdit,                       "/storage/edit",                 kDecode, kOnce},
      {R::StorageDelete,                     "/storage/delete",               kDecode, kOnce},
      {R::StorageBackupDataStorage,          "/storage/backup/db",            kDecode, kOnce},
      {R::StorageBackupFileStorage,          "/storage/backup/file",          kDecode, kOnce},
      {R::StorageTestDataStorageConnection,  "/storage/test/db",              kDecode, kOnce},
      {R::StorageTestFileStorageConnection,  "/storage/test/file",            kDecode, kOnce},
      {R::DataClassStorageAttach,            "/classstorage/attach",          kDecode, kOnce},
      {R::DataClassStorageCreate,            "/classstorage/create",          kDecode, kOnce},
      {R::DataClassStorageCreateDDL,         "/classstorage/createddl",       kDecode, kOnce},
      {R::DataClassStorageUpdate,            "/classstorage/update",          kDecode, kOnce},
      {R::DataClassStorageDetach,            "/classstorage/detach",          kDecode, kOnce},
      {R::DataClassSchemaAlter,              "/classstorage/alter",           kDecode, kOnce},
      {R::DataClassStorageAlterDDL,          "/classstorage/alterddl",        kDecode, kOnce},
      {R::DataClassSchemaDrop,               "/classstorage/drop",            kDecode, kOnce},
      {R::DataClassSchemaRebuild,            "/classstorage/rebuild",         kDecode, kOnce},
      {R::DataClassStorageVerify,            "/classstorage/verify",          kDecode, kOnce},
      {R::DataClassDocumentSchema,           "/classstorage/documentschema",  kDecode, kOnce},
      {R::DataClassAccessSchema,             "/classstorage/accessschema",    kDecode, kOnce},
      {R::GeneratorsRead,                    "/generator/read",               kDecode, kAgain},
      {R::GeneratorAdd,                      "/generator/add",                kDecode, kOnce},
      {R::GeneratorEdit,                     "/generator/edit",               kDecode, kOnce},
      {R::GeneratorDelete,                   "/generator/delete",             kDecode, kOnce},
      {R::GeneratorNextValue,                "/generator/next",               kDecode, kOnce},
      {R::TransactionStart,                  "/transaction/start",            kDecode, kOnce},
      {R::TransactionCommit,                 "/transaction/commit",           kDecode, kOnce},
      {R::TransactionRollback,               "/transaction/rollback",         kDecode, kOnce},
      {R::MailCheck,                         "/mail/check",                   kDecode, kOnce},
      {R::MailSend,                          "/mail/send",                    kDecode, kOnce},
      {R::GetLockedRecords,                  "/stats/lockedrecords",          kDecode, kAgain},
      {R::GetLoggedUsers,                    "/stats/loggedusers",            kDecode, kAgain},
      {R::StatisticsLogs,                    "/stats/logs",                   kDecode, kAgain},
      {R::PostServerMessage,                 "/message",                      kDecode, kOnce},
      {R::GranteeRelationAdd,                "/grantee/relation/add",         kDecode, kOnce},
      {R::GranteeRelationDelete,             "/grantee/relation/delete",      kDecode, kOnce},
      {R::GranteeAdd,                        "/grantee/add",                  kDecode, kOnce},
      {R::GranteeEdit,                       "/grantee/edit",                 kDecode, kOnce},
      {R::GranteeDelete,                     "/grantee/delete",               kDecode, kOnce},
      {R::GranteesRead,                      "/grantee/read",                 kDecode, kAgain},
      {R::GranteeMembersRead,                "/grantee/members",              kDecode, kAgain},
      {R::GranteeMemberOfRead,               "/grantee/memberof",             kDecode, kAgain},
      {R::GranteeChangePassword,             "/grantee/password/change",      kDecode, kOnce},
      {R::GranteeResetPassword,              "/grantee/password/reset",       kDecode, kOnce},
      {R::GranteeChangeLanguage,             "/grantee/language/change",      kDecode, kOnce},
      {R::CheckForOpenedSessions,            "/sessions/read",                kDecode, kAgain},
      {R::KeepAlive,                         "/keepalive",                    kDecode, kAgain},
      {R::GranteeLogin,                      "/login",                        kDecode, kOnce},
      {R::GranteeLogOut,                     "/logout",                       kDecode, kAgain},
      {R::SchedulerRecheck,                  "/scheduler/check",              kDecode, kOnce},
      {R::ServerInfo,                        "/license/server/info",          kDecode, kAgain},
      {R::SettingsRead,                      "/settings/read",                kDecode, kAgain},
      {R::SettingsUpdate,                    "/settings/update",              kDecode, kOnce},
      {R::SettingsDelete,                    "/settings/delete",              kDecode, kOnce},
      {R::ServerRestart,                     "/restart",                      kDecode, kOnce},
      {R::SearchAdd,                         "/search/add",                   kDecode, kOnce},
      {R::SearchEdit,                        "/search/edit",                  kDecode, kOnce},
      {R::SearchDelete,                      "/search/delete",                kDecode, kOnce},
      {R::SearchesRead,                      "/search/read",                  kDecode, kAgain},
      {R::SearchGetDefinition,               "/search/definition/get",        kDecode, kAgain},
      {R::SearchSetDefinition,               "/search/definition/set",        kDecode, kOnce},  });
  // The reference stays valid until statics are destroyed at process exit. InitMappings copies the
  // rows, so ClearMappings empties that copy and leaves this one whole, and the same table can be
  // handed over again.
  return table;
}

}  // namespace velmoran
