// The catalogue of the session's requests, as data: for each operation the request it
// posts, whether it carries a transaction ("tid"), the parameters it sends in their order
// with the rule that decides whether each is sent, the results it reads with how each is
// read, and how it reads the data frames of the response. Adding a request is one
// TCatalogueOp, one row in request_catalogue.cpp and one row in the catalogue test.
//
// TCatalogueCall builds one request from a row, posts it (exclusive lock, reconnection
// allowed) and reads the answer through the row: a mandatory result that the response
// lacks raises "Mandatory parameter %s is missing"; a result or a frame rule the row does
// not name cannot be read (an assertion error), so the code of an operation cannot drift
// away from its row.
//
// Threads: a call is made, posted and read by one thread; the catalogue itself is built once
// and never changes, so any thread may read it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/variant.h"
#include "common/query/schema_interfaces.h"
#include "common/contracts/session_contract.h"
#include "communication/socket_client_connection.h"
#include "communication/socket_request.h"

namespace velmoran {

class IFileTransfer;

enum class TCatalogueOp : int32_t {
  // Transactions and the queries and schemas run in them
  TransactionStart,
  TransactionCommit,
  TransactionRollback,
  QueryExists,
  QueryReadData,
  QueryReadDataMany,
  QueryInsertData,
  QueryUpdateData,
  QueryDeleteData,
  QueryReadSQLs,
  ExecuteSQL,
  ExecuteSQLProcedure,
  SchemaRead,
  SchemaDDL,
  SchemaWrite,
  // Records and record locks
  RecordReadFromStorage,    // RecordRead (transaction, storage, id)
  RecordReadOfClass,        // RecordRead (transaction, data class, storage, id)
  RecordReadSearchArchive,  // RecordRead (transaction, data class, search archive, id)
  RecordsRead,
  RecordAdd,
  RecordEdit,
  RecordDelete,
  RecordReplace,
  RecordMarkAsRead,
  RecordFinalize,
  RecordsLock,
  RecordsUnlock,
  // Data classes, dependencies and class storages
  DataClassStorageAttach,
  DataClassStorageDetach,
  DataClassStorageCreate,
  DataClassStorageCreateDDL,
  DataClassStorageAlterDDL,
  DataClassStorageUpdate,
  DataClassSchemaAlter,
  DataClassSchemaDrop,
  DataClassSchemaRebuild,
  DataClassStorageVerify,
  DataClassDocumentSchema,
  DataClassAccessSchema,
  DataClassAdd,
  DataClassEdit,
  DataClassDelete,
  DataClassGetMetadata,
  DataClassSetMetadata,
  DataClassSaveScript,
  DataClassDependencysRead,
  DataClassDependencyEdit,
  // Storages, generators and application runners
  StoragesRead,
  StoragesReadOfClass,  // StoragesRead (data class)
  StorageAdd,
  StorageEdit,
  StorageDelete,
  StorageTestFileStorageConnection,
  StorageTestDataStorageConnection,
  StorageBackupDataStorage,
  StorageBackupFileStorage,
  GeneratorsRead,
  GeneratorAdd,
  GeneratorEdit,
  GeneratorDelete,
  GeneratorNextValue,
  AppRun,
  ResetAppRunners,
  // Documents and their files
  DocumentAdd,
  DocumentEdit,
  DocumentDelete,
  DocumentCheckIn,
  DocumentCheckOut,
  DocumentUndoCheckOut,
  DocumentFinalize,
  DocumentPack,
  DocumentVersionsRead,
  FilesRead,
  FileVersionsRead,
  FileRetrieve,
  // Saved searches, grantees, rights, remarks, settings, statistics and messages
  SearchesRead,
  SearchAdd,
  SearchEdit,
  SearchDelete,
  SearchGetDefinition,
  SearchSetDefinition,
  GranteesRead,
  GranteesReadOfType,  // GranteesRead (grantee type)
  GranteeAdd,
  GranteeEdit,
  GranteeDelete,
  GranteeMembersRead,
  GranteeMemberOfRead,
  GranteeRelationAdd,
  GranteeRelationDelete,
  GranteeChangePassword,
  GranteeResetPassword,
  GranteeChangeLanguage,
  RightsOnObjectRead,
  RightsOnObjectGrant,
  RightsOnObjectRevoke,
  RemarkAdd,
  RemarkDelete,
  RemarksRead,
  SettingsUpdate,
  SettingsDelete,
  SettingsRead,
  GetLockedRecords,
  GetLoggedUsers,
  PostServerMessage,
  // Keep last: the number of operations.
  OperationCount,
};

// When a parameter is sent; a parameter whose rule fails is left out entirely, never sent
// as an empty or false value.
enum class TSendRule : uint8_t {
  Always,
  WhenGiven,     // the value is not empty (an object that is not nil)
  WhenTrue,      // the boolean is true
  WhenPositive,  // the number is above 0
  WhenNonZero,   // the number is not 0
  WhenDated,     // the date is none of the null dates 0 and -700000 and the open lower bound -328351
};

// How a result is read.
enum class TResultRule : uint8_t {
  Mandatory,  // read by key; missing raises "Mandatory parameter %s is missing"
  Optional,   // read only when present
  Default,    // its value, or the default the caller gives
};

// What is read of the response's data frames.
enum class TFrameRule : uint8_t {
  None,
  FirstGuarded,    // the first frame into one TData, only when it holds a byte
  FirstUnguarded,  // the first frame into one TData, always
  Every,           // one TData per frame, each read when it holds a byte
  FirstToFile,     // the first frame's bytes, saved as a local file
};

struct TCatalogueParam {
  std::string_view name;
  TSendRule rule = TSendRule::Always;
};

struct TCatalogueResult {
  std::string_view name;
  TResultRule rule = TResultRule::Mandatory;
};

struct TCatalogueRow {
  TCatalogueOp op;
  std::string_view operation;  // the session operation's name
  TRequestID request;
  bool takesTransaction;
  std::vector<TCatalogueParam> params;
  std::vector<TCatalogueResult> results;
  TFrameRule frames = TFrameRule::None;
};

// Every row, in the order of the catalogue's source.
const std::vector<TCatalogueRow>& Catalogue();
// The row of an operation; every operation has exactly one.
const TCatalogueRow& CatalogueRow(TCatalogueOp op);

// Whether a value passes a send rule.
bool ShouldSend(TSendRule rule, const Variant& value);

// The name of a required argument; a nil argument raises EArgumentException naming the
// operation before anything is sent.
std::string RequiredName(IDataClass* dataClass, std::string_view operation);
std::string RequiredName(IStorage* storage, std::string_view operation);
// The name of a storage that may be nil: empty (left out by WhenGiven) for nil.
Variant OptionalName(IStorage* storage);
// The storages' names as a text array, in order (an empty array for none). A nil storage
// raises EArgumentException naming the operation, before anything is sent.
// Takes the operation's name beside the storages for that error: a nil storage's name would
// otherwise be read through a null pointer.
Variant GetStorageNames(const TStorageArray& storages, std::string_view operation);
// An object parameter: the interface as its own JSON object, empty for nil.
Variant ObjectParam(IInterface* object);
// A bytes parameter: the whole content of the stream from its start; empty for nil.
Variant BytesParam(TStream* stream);
// A text-array parameter.
Variant TextArrayParam(const TStringArray& texts);
// Texts as one text, each followed by CR LF (the empty text for none).
std::string LinesText(const TStringArray& texts);
// A text array read from a result (an array of texts, or one text).
TStringArray TextArrayResult(const Variant& value);

class TCatalogueCall {
public:
  // A transaction of nil, or an operation that takes none, sends transaction id 0.
  TCatalogueCall(TSocketClientConnection& connection, TCatalogueOp op, ITransaction* transaction = nullptr);
  TCatalogueCall(const TCatalogueCall&) = delete;
  TCatalogueCall& operator=(const TCatalogueCall&) = delete;

  // Appends one data frame per entry of the plan whose action is "insert" or "update" and
  // whose local path is set (the file's bytes, encoded, not owned), and sets the entry's
  // largeDataIndex to its frame's position. The plan itself travels as a parameter of the
  // row ("files"); nil appends nothing.
  TCatalogueCall& Upload(IFileTransfer* plan);
  // Adds the row's parameters from values given in the row's order, leaving out those
  // whose rule fails. Exactly one value per parameter of the row.
  TCatalogueCall& Send(std::initializer_list<Variant> values);
  // Posts; returns with the response read, or raises. The call's options apply, except
  // that the request carries its own data and transaction.
  TCatalogueCall& Post(const TPostCall& options = {});
  // Send and Post.
  TCatalogueCall& Run(std::initializer_list<Variant> values) { return Send(values).Post(); }

  // A result of the row read by its rule (the default for a Default result; an empty
  // value for an Optional one that is absent).
  Variant Result(std::string_view name, const Variant& defaultValue = Variant());
  // Whether a result of the row is present.
  bool Has(std::string_view name);
  // Loads the plan from the mandatory "files" result (nil: nothing is read).
  void Download(IFileTransfer* plan);
  // The first frame as the row says (FirstGuarded or FirstUnguarded).
  RefPtr<IData> FirstData();
  // Every frame (Every).
  TDataArray EveryData();
  // The first frame's stream, to be saved as a file (FirstToFile); null when it has none.
  TStream* FirstFrameStream();

  TSocketRequest& Request() { return fRequest; }
  TSocketResponse& Response() { return fResponse; }

private:
  const TCatalogueResult& RowResult(std::string_view name) const;

  TSocketClientConnection& fConnection;
  const TCatalogueRow& fRow;
  TSocketRequest fRequest;
  TSocketResponse fResponse;
  bool fSent = false;
  bool fPosted = false;
};

}  // namespace velmoran
