// TSessionLoginState: the session's login as its users see it: whether and who is logged in,
// the server's information of the login, and the communication session that carries every
// request the session does not adapt. TSession implements it (session_login.cpp, session.cpp);
// a caller that holds a TSession reaches it through LoginStateOf, a script class through
// ScriptRole<TSessionLoginState>; the session's other roles it hands out (TSessionRoles).
//
// Threads: any; the values change only at login and logout, on the session's thread.
#pragma once

#include <string>

#include "client/session/roles/session_roles.h"
#include "common/base/smart_pointer.h"
#include "common/base/v8_object.h"
#include "common/contracts/storage_array.h"

namespace velmoran {

class INamedProperties;
class IParameters;
class ISession;
class ITransaction;
class TDataRecords;
class TSession;
class TUser;

class TSessionLoginState : public virtual TSessionBase, public virtual TSessionRoles {
public:
  virtual bool IsLoggedIn() const noexcept = 0;
  // The logged user; null while nobody is logged in.
  virtual TUser* LoggedUser() const noexcept = 0;
  // The logged user when an administrator, else null.
  virtual TUser* AdministrationUser() const noexcept = 0;
  virtual const std::string& Language() const noexcept = 0;
  virtual std::string LoginHost() const = 0;
  // The password the session logged in with, as given.
  virtual std::string LoginPassword() const = 0;
  // A login token of the logged user's name and the password of the login; "" while nobody
  // is logged in.
  virtual std::string LoginToken() const = 0;
  // The communication session: every request that the session does not adapt is its own.
  // One accessor to the object that does the work in place of a one-line forwarder for each
  // request the session passes on unchanged: op() serves Transactions, AcquireTransaction,
  // GetDiagnostics, SetDiagnostics, ServerTime; RecordsRead, RecordAdd, RecordEdit,
  // RecordDelete, RecordReplace, RecordMarkAsRead, RecordFinalize, RecordsLock, RecordsUnlock;
  // DocumentAdd, DocumentEdit, DocumentDelete, DocumentCheckIn, DocumentCheckOut,
  // DocumentUndoCheckOut, DocumentFinalize, DocumentPack, DocumentVersionsRead, FilesRead,
  // FileVersionsRead, FileRetrieve; StoragesRead (of every storage), StorageAdd and StorageEdit
  // (their settings made by the storage record), StorageDelete, StorageTestDataStorageConnection,
  // StorageTestFileStorageConnection, StorageBackupDataStorage, StorageBackupFileStorage;
  // DataClassStorageAttach, DataClassStorageDetach, DataClassStorageCreate,
  // DataClassStorageCreateDDL, DataClassStorageAlterDDL, DataClassStorageUpdate,
  // DataClassSchemaAlter, DataClassSchemaDrop, DataClassSchemaRebuild, DataClassStorageVerify,
  // DataClassDocumentSchema, DataClassAccessSchema; DataClassGetMetadata (the given transaction
  // as it is: one acquired and not started travels as none); GeneratorsRead, GeneratorAdd,
  // GeneratorEdit, GeneratorDelete, GeneratorNextValue; SearchesRead, SearchDelete;
  // GranteesRead (all, or of one type), GranteeLogin, GranteeDelete, GranteeRelationAdd,
  // GranteeRelationDelete, GranteeChangeLanguage, GranteeMembersRead and GranteeMemberOfRead
  // by ID and distinguished name; RightsOnObjectRead, RightsOnObjectGrant,
  // RightsOnObjectRevoke; CheckForOpenedSessions, EndSession, PostServerMessage, ServerRestart,
  // SchedulerRecheck; AppRun, ResetAppRunners; RemarksRead, RemarkAdd, RemarkDelete,
  // SettingsRead, SettingsUpdate, SettingsDelete. The record gateway hands out the same
  // accessor (TRecordSession::op()).
  virtual ISession* op() const noexcept = 0;

  // The server information of the login (session.cpp).
  virtual RefPtr<INamedProperties> ServerInfo() const = 0;
  virtual std::string SystemId() = 0;
  // "systemName", or "Velmoran" when absent or empty.
  virtual std::string SystemName() = 0;
  virtual std::string SystemVersion() = 0;
  virtual bool ServerHasCommand() = 0;

  // The rows of an SQL statement, or of a stored procedure, run in the transaction (null:
  // none) as a read-only, opened record list of a new temporary data class; null when the
  // statement returns no data. The logged user needs the right "sql", else the access-denied
  // error comes before any request. T is TDataRecords or a class it derives from. Defined in
  // client/session/session_sql.h, which a caller includes.
  template <class T = TDataRecords>
  RefPtr<T> ExecuteSQL(const TStorageArray& storages, const std::string& sql, IParameters* parameters,
                       ITransaction* transaction);
  template <class T = TDataRecords>
  RefPtr<T> ExecuteSQLProcedure(const TStorageArray& storages, const std::string& procedure, IParameters* parameters,
                                ITransaction* transaction);

protected:
  TSessionLoginState() = default;
};

// The session's login.
TSessionLoginState& LoginStateOf(TSession& session) noexcept;

}  // namespace velmoran
