// TRecordSession: what data records and their lists ask of the logged user's session: the
// communication session (op()), whose requests they send as they are, the requests the
// session adapts first, and what the session keeps (the logged user, the lists of classes).
// The client session (client/session) implements it over the communication session; tests
// use a fake whose op() records every request it is given.
//
// Every request runs within the given transaction (null: none) and raises the server's
// structured error when the server refuses it. changeLog may be null; fileTransfer may be
// null (no files travel).
//
// Not counted: the session outlives every record made for it.
//
// Threads: any thread: its requests are serialised by the connection, so records on several
// threads may share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/records/contracts/document_file_modules.h"
#include "client/records/contracts/document_files_exchange.h"
#include "client/records/contracts/document_files_interface.h"
#include "client/records/contracts/version_revert_handler.h"
#include "common/base/data_class_types.h"
#include "common/base/date_time.h"
#include "common/base/smart_pointer.h"
#include "common/base/v8_object.h"
#include "common/contracts/data_array.h"
#include "common/contracts/session_contract.h"  // op()

namespace velmoran {

class IClassMetadatas;
class ICondition;
class IDataClass;
class IFileTransfer;
class IGenerator;
class IGrantee;
class IIconList;
class ILogAttributes;
class IObjectLocalization;
class IParameters;
class IRecordList;
class IRecordLockInfos;
class ISorting;
class IStorage;
class ITransaction;
class TClassDefinition;
class TDataClass;
class TDataClasses;
class TDataRecord;
class TDataRecords;
class TGrantees;
class TRecords;
class TRecordSession;
class TSearchQueries;
class TStream;
class Tv8Context;
class Tv8JsObject;
struct TGranteeValues;
struct TRights;

// The native classes that a data class's records and record lists are built as
// (client/records/classes/data_record_class.h): a record factory, a list factory, the names
// the messages give them and the checks that tell a record or list of theirs.
//
// Makes a record of the class: the session, the data class and the owning list (null: none).
using TDataRecordClass = RefPtr<TDataRecord> (*)(TRecordSession* session, IDataClass* dataClass,
                                                 IRecordList* records);
// Makes a record list of the class, not opened, without the archive, whose records withhold
// the rights.
using TDataRecordsClass = RefPtr<TDataRecords> (*)(TRecordSession* session, IDataClass* dataClass,
                                                   const TRights& dataDenyRights);

struct TSystemRecordClasses {
  // The native class names, as the messages name them ("TApplication", "TApplications").
  const char* RecordName = "";
  const char* RecordsName = "";
  TDataRecordClass Record = nullptr;
  TDataRecordsClass Records = nullptr;
  bool (*IsRecord)(TDataRecord* record) = nullptr;
  bool (*IsRecords)(TDataRecords* records) = nullptr;
};

// What a session's records take from the program rather than from the server. A member
// left empty is the program's own: the definition files next to the program
// (ProgramFilesDir), and a generator's draw run in the session's script context
// (client/records/record/generator_info.h). The document layer's operations (the files of a
// record, their exchange with a folder, a version's revert) and the application layer's
// modules of document files have no default: without them records have no files, export
// and import none, a revert raises, and files have neither signer nor converter.
struct TRecordSessionOptions {
  // The folder of the bootstrap definition files ("$class.def", ...).
  std::string DefinitionsDir;
  // The two script steps of a draw: making a generator's script object, and drawing its
  // next value.
  RefPtr<Tv8JsObject> (*NewGeneratorObject)(Tv8Context* context, const std::string& scriptName,
                                            const std::string& code) = nullptr;
  Variant (*NextGeneratorValue)(Tv8JsObject* object) = nullptr;
  // The top-level file list of a record.
  TDocumentFilesFactory DocumentFiles;
  // How a record's files are written to and read from its export folder.
  TDocumentFilesExchange DocumentFilesExchange;
  // How a version's files become the document's current ones.
  TVersionRevertHandler VersionRevert;
  // The signing and converting modules of document files (the application layer's).
  TDocumentFileModules DocumentFileModules;
  // The native classes of the records and lists of "SYS$APP" (the application layer's); without
  // them applications are plain records.
  TSystemRecordClasses ApplicationClasses;
};

class TRecordSession : public virtual TSessionBase {
public:
  // What the session was made with.
  const TRecordSessionOptions& RecordOptions() const noexcept { return fRecordOptions; }

  // The communication session: every request records send as they are is its own
  // (common/contracts/*_requests.h), op()->RecordEdit(...); the members below are only the
  // requests the session adapts first. The login hands out the same accessor
  // (TSessionLoginState::op(), whose declaration names the requests it serves).
  virtual ISession* op() const noexcept = 0;
  // The logged user; null before login.
  virtual RefPtr<IGrantee> GetLoggedUser() = 0;
  // The session's system generator of that name; null when it has none.
  virtual RefPtr<IGenerator> GetGeneratorByName(const std::string& name);
  // The translations of an object (a data class name, an application) in the session's
  // language; null while the session reads none.
  virtual RefPtr<IObjectLocalization> GetObjectLocalization(const std::string& object);
  // The icons of "SYS$ICON"; null while the session has no icon list.
  virtual RefPtr<IIconList> GetIcons();
  // A new, unopened list of the record's notes; null when the session keeps none.
  virtual RefPtr<TRecords> NewRemarks(TDataRecord* record);
  // The session's list of all data classes; null while the session has none.
  virtual TDataClasses* GetDataClasses() = 0;
  // The classes the logged user may read (the logged user's own list), read on first use;
  // null while the session has none.
  virtual TDataClasses* GetUserDataClasses() { return nullptr; }
  // The logged user's list when it has been read already, else null (never reads it).
  virtual TDataClasses* BuiltUserDataClasses() { return GetUserDataClasses(); }
  // The class of classes ("SYS$CLASS"), built from its definition file on first use and
  // kept for the session's lifetime (the session holds the one reference).
  virtual TDataClass* GetChickenEggDataClass() = 0;
  // Whether the session runs in developer mode.
  virtual bool IsDeveloperMode() { return false; }

  // Hands an error to the session's error channel (kind 2: a configuration fault of a
  // data class, reported rather than raised) with that many script stack frames.
  virtual void ReportError(int32_t kind, const std::string& text, int32_t callStackDepth) {}

  // --- The requests the session adapts before they reach op()'s request of the same name.
  // "/dataclass/dependency/read" in a newly acquired transaction: the dependency rows of the
  // class in that direction; null when the session reads none.
  virtual RefPtr<IData> DataClassDependencysRead(IDataClass* dataClass, TDataClassTypes::DependencyRelation relation);
  // "/dataclass/dependency/edit" in a newly acquired transaction: one stored dependency row.
  virtual void DataClassDependencyEdit(const std::string& label, const std::string& scriptName, IDataClass* dataClass,
                                       const std::string& fieldName, IDataClass* refDataClass,
                                       const std::string& refFieldName, TDataClassTypes::DependencyType type,
                                       TDataClassTypes::DependencyRelation relation, int32_t position) {}
  // "/dataclass/add" and "/dataclass/edit" with the definition as its text, the layout and
  // the script as UTF-8 text (a null definition sends none); in the given transaction or,
  // when none is given, a newly acquired one. Files travel when a transfer is given.
  virtual void DataClassAdd(ITransaction* transaction, const std::string& dataClassID, IParameters* attributes,
                            TClassDefinition* definition, const std::string& attributesLayout,
                            const std::string& script, IFileTransfer* fileTransfer, ILogAttributes* changeLog) = 0;
  virtual void DataClassEdit(ITransaction* transaction, const std::string& dataClassID,
                             const std::string& dataClassVersionID, IParameters* attributes,
                             TClassDefinition* definition, const std::string& attributesLayout,
                             const std::string& script, IFileTransfer* fileTransfer, bool unlockRecord,
                             ILogAttributes* changeLog) = 0;
  // "/dataclass/delete" of the class (its ID and NAME), the change log as fields when given;
  // in the given transaction or a newly acquired one.
  virtual void DataClassDelete(ITransaction* transaction, IDataClass* dataClass, ILogAttributes* changeLog) = 0;
  // "/dataclass/savescript": the class's script alone, as UTF-8 text.
  virtual void DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, const std::string& script) = 0;

  // --- Grantees ("/grantee/..."); each raises the server's structured error when refused.
  // The values of a user or group.
  virtual void GranteeAdd(const TGranteeValues& values) = 0;
  virtual void GranteeEdit(const TGranteeValues& values) = 0;
  // The grantee's password (its ID), in clear: the session encrypts both for the request.
  virtual void GranteeChangePassword(IGrantee* grantee, const std::string& password,
                                     const std::string& oldPassword) = 0;
  // Only an administrator may; the password in clear: the session encrypts it.
  virtual void GranteeResetPassword(IGrantee* grantee, const std::string& password) = 0;
  // The session's list of users (type 1) or of groups (type 2), opened; null while it has none.
  virtual TGrantees* GranteeList(int16_t granteeType) { return nullptr; }

  // --- Saved searches ("/search/..."): the definition travels as the JSON text of the
  // queries' top level; each raises the server's structured error when refused.
  virtual void SearchAdd(const std::string& searchID, IParameters* attributes, TSearchQueries* queries) = 0;
  virtual void SearchEdit(const std::string& searchID, IParameters* attributes, TSearchQueries* queries) = 0;
  // Loads the stored definition into the queries; none stored empties them.
  virtual void SearchGetDefinition(const std::string& searchID, TSearchQueries* queries) = 0;
  // Null queries send no definition.
  virtual void SearchSetDefinition(const std::string& searchID, TSearchQueries* queries) = 0;

protected:
  // Set by the concrete session when it is made, before its first record; the program's
  // session keeps the defaults.
  TRecordSessionOptions fRecordOptions;
};

}  // namespace velmoran
