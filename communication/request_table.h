// The protocol's request vocabulary. TRequestID names every request of the table with its
// number; RequestTable() gives each its path, its options and whether it is safe to send
// again after a reconnect, in the order in which the table is built. The communication
// session hands the table to TRequestMappings::InitMappings when it starts; code names a
// request only through TRequestID.
#pragma once

#include <cstdint>
#include <vector>

#include "communication/request_mappings.h"

namespace velmoran {

enum class TRequestID : int32_t {
  // The server's own rows (wildcards, mail, logs): the client never sends them.
  AnyPath = 12001,
  WebPath = 12003,
  ModulePath = 12005,
  AppPath = 10052,
  MailCheck = 2101,
  MailSend = 2102,
  StatisticsLogs = 2203,
  // Data classes, dependencies and schemas
  DataClassAdd = 302,
  DataClassEdit = 303,
  DataClassDelete = 304,
  DataClassGetMetadata = 305,
  DataClassSetMetadata = 306,
  DataClassDependencyEdit = 330,
  DataClassDependencysRead = 331,
  DataClassSaveScript = 332,
  SchemaRead = 360,
  SchemaWrite = 361,
  SchemaDDL = 362,
  // Records, remarks and record locks
  RecordsRead = 109,
  RecordAdd = 100,
  RecordEdit = 101,
  RecordDelete = 110,
  RecordReplace = 115,
  RecordMarkAsRead = 116,
  RecordsLock = 117,
  RecordsUnlock = 118,
  RecordFinalize = 119,
  RecordRead = 121,
  RemarksRead = 113,
  RemarkAdd = 111,
  RemarkDelete = 112,
  // Server-side queries and SQL
  QuerySQLs = 138,
  QuerySelect = 131,
  QueryInsert = 132,
  QueryUpdate = 133,
  QueryDelete = 134,
  QueryExists = 135,
  ExecuteSQL = 136,
  ExecuteSQLProcedure = 137,
  // Documents and files
  DocumentAdd = 151,
  DocumentEdit = 152,
  DocumentDelete = 153,
  FilesRead = 155,
  FileRetrieve = 154,
  FileVersionsRead = 157,
  DocumentCheckOut = 160,
  DocumentCheckIn = 161,
  DocumentUndoCheckOut = 162,
  DocumentFinalize = 163,
  DocumentPack = 164,
  DocumentVersionsRead = 156,
  // Application runs
  AppRun = 10051,
  ResetAppRunners = 10053,
  // Rights
  RightsOnObjectRead = 703,
  RightsOnObjectGrant = 701,
  RightsOnObjectRevoke = 702,
  // Storages and class storages
  StoragesRead = 1004,
  StorageAdd = 1001,
  StorageEdit = 1002,
  StorageDelete = 1003,
  StorageBackupDataStorage = 1006,
  StorageBackupFileStorage = 1007,
  StorageTestDataStorageConnection = 1009,
  StorageTestFileStorageConnection = 1010,
  DataClassStorageAttach = 1011,
  DataClassStorageCreate = 1012,
  DataClassStorageCreateDDL = 1013,
  DataClassStorageUpdate = 1015,
  DataClassStorageDetach = 1016,
  DataClassSchemaAlter = 1018,
  DataClassStorageAlterDDL = 1014,
  DataClassSchemaDrop = 1020,
  DataClassSchemaRebuild = 1022,
  DataClassStorageVerify = 1023,
  DataClassDocumentSchema = 1024,
  DataClassAccessSchema = 1025,
  // Generators
  GeneratorsRead = 1704,
  GeneratorAdd = 1701,
  GeneratorEdit = 1702,
  GeneratorDelete = 1703,
  GeneratorNextValue = 1705,
  // Transactions
  TransactionStart = 2001,
  TransactionCommit = 2002,
  TransactionRollback = 2003,
  // Statistics and server messages
  GetLockedRecords = 2201,
  GetLoggedUsers = 2202,
  PostServerMessage = 10000,
  // Grantees
  GranteeRelationAdd = 207,
  GranteeRelationDelete = 209,
  GranteeAdd = 211,
  GranteeEdit = 212,
  GranteeDelete = 213,
  GranteesRead = 210,
  GranteeMembersRead = 214,
  GranteeMemberOfRead = 215,
  GranteeChangePassword = 216,
  GranteeResetPassword = 217,
  GranteeChangeLanguage = 221,
  // The session and the server
  CheckForOpenedSessions = 219,
  KeepAlive = 220,
  GranteeLogin = 201,
  GranteeLogOut = 202,
  SchedulerRecheck = 14001,
  ServerInfo = 1303,
  ServerRestart = 11000,
  // Settings and saved searches
  SettingsRead = 13003,
  SettingsUpdate = 13001,
  SettingsDelete = 13002,
  SearchAdd = 1101,
  SearchEdit = 1102,
  SearchDelete = 1103,
  SearchesRead = 1104,
  SearchGetDefinition = 1105,
  SearchSetDefinition = 1106,
};

// The number a request travels under in the table's lookups.
constexpr int32_t RequestNumber(TRequestID id) { return static_cast<int32_t>(id); }

const std::vector<TRequestMapping>& RequestTable();

}  // namespace velmoran
