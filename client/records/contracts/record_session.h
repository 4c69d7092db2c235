// TRecordSession: what data records and their lists ask of the logged user's session.
// The client session (client/session) implements it over the communication session;
// tests use a fake that records every request it is given.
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

  // A new transaction of the communication session, not yet started.
  virtual RefPtr<ITransaction> AcquireTransaction() = 0;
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
  // The server's current time (UTC); 0 while it is not known.
  virtual TDateTime ServerTime() { return 0; }

  // Hands an error to the session's error channel (kind 2: a configuration fault of a
  // data class, reported rather than raised) with that many script stack frames.
  virtual void ReportError(int32_t kind, const std::string& text, int32_t callStackDepth) {}

  // "/dataclass/dependency/read": the dependency rows of the class in that direction; null
  // when the session reads none.
  virtual RefPtr<IData> DataClassDependencysRead(IDataClass* dataClass, TDataClassTypes::DependencyRelation relation);
  // "/dataclass/dependency/edit": one stored dependency row.
  virtual void DataClassDependencyEdit(const std::string& label, const std::string& scriptName, IDataClass* dataClass,
                                       const std::string& fieldName, IDataClass* refDataClass,
                                       const std::string& refFieldName, TDataClassTypes::DependencyType type,
                                       TDataClassTypes::DependencyRelation relation, int32_t position) {}

  // "/record/read": CLS, storage when given, includeArchive, maxRecordsCount when above 0,
  // condition, sort, security. One IData per data part of the answer.
  virtual TDataArray RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                 bool searchArchive, ICondition* condition, ISorting* sorting, int32_t maxRecords,
                                 bool checkSecurity) = 0;

  // "/record/add": CLS, ID, fields, changedFields when given.
  virtual void RecordAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                         IParameters* attributes, ILogAttributes* changeLog) = 0;
  // "/record/edit": CLS, ID, unlock, fields, changedFields when given.
  virtual void RecordEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                          IParameters* attributes, bool unlockRecord, ILogAttributes* changeLog) = 0;
  // "/record/delete": CLS, ID, unlock, changedFields when given.
  virtual void RecordDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            bool unlockRecord, ILogAttributes* changeLog) = 0;
  // "/record/replace": CLS, ID, NEW_ID, takeoverDetails.
  virtual void RecordReplace(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                             const std::string& newID, bool takeOverDetails) = 0;
  // "/document/add": CLS, ID, CHECKIN, fields, changedFields when given, files when a
  // transfer is given (the server's answer on the files goes back to the transfer).
  virtual void DocumentAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                           IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn,
                           ILogAttributes* changeLog) = 0;
  // "/document/edit": CLS, ID, fields, VER, files when given, CHECKIN, unlock, changedFields
  // when given.
  virtual void DocumentEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            const std::string& versionID, IParameters* attributes, IFileTransfer* fileTransfer,
                            bool checkIn, bool unlockRecord, ILogAttributes* changeLog) = 0;
  // "/document/delete": CLS, ID, unlock, changedFields when given.
  virtual void DocumentDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                              bool unlockRecord, ILogAttributes* changeLog) = 0;

  // --- Record state and locks.
  // "/record/get" without the archive: the record of the class with the ID; no row when
  // the server has none.
  virtual RefPtr<IData> RecordGet(ITransaction* transaction, IDataClass* dataClass, const std::string& id) = 0;
  // "/record/read" of one record by its ID in the storage: CLS, storage, ID; no row when the
  // server has none.
  virtual RefPtr<IData> RecordRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                   const std::string& id) = 0;
  // "/record/markread": CLS, ID, ACSDAT.
  virtual void RecordMarkAsRead(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                TDateTime accessDate) = 0;
  // "/record/finalize": CLS, ID.
  virtual void RecordFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id) = 0;
  // "/document/finalize": CLS, ID and the version IDs.
  virtual void DocumentFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                const std::vector<std::string>& versionIDs) = 0;
  // --- Check-in, check-out and versions of documents.
  // "/document/checkout": CLS, ID, VER, WVER, CAPT; the record's row, null when the answer
  // has no data.
  virtual RefPtr<IData> DocumentCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                         const std::string& versionID, const std::string& workingVersionID,
                                         const std::string& displayLabel) = 0;
  // "/document/checkin": CLS, ID, WVER, MAJOR, MINOR, CMNT.
  virtual void DocumentCheckIn(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                               const std::string& workingVersionID, int32_t majorVersion, int32_t minorVersion,
                               const std::string& versionComment) = 0;
  // "/document/undocheckout": CLS, ID, WVER.
  virtual void DocumentUndoCheckOut(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                    const std::string& workingVersionID) = 0;
  // "/document/pack": CLS, ID and the version IDs.
  virtual void DocumentPack(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                            const std::vector<std::string>& versionIDs) = 0;
  // "/document/versions": CLS, storage when given, ID; one IData per data part.
  virtual TDataArray DocumentVersionsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                          const std::string& id) = 0;
  // "/record/lock" and "/record/unlock": true when the server did it for every entry; the
  // entries are replaced by the server's answer on them.
  virtual bool RecordsLock(IRecordLockInfos* lockInfos) = 0;
  virtual bool RecordsUnlock(bool force, IRecordLockInfos* lockInfos) = 0;

  // "/dataclass/add": ID, fields, definition, layout, SCRIPT, changedFields when given,
  // files when a transfer is given.
  virtual void DataClassAdd(ITransaction* transaction, const std::string& dataClassID, IParameters* attributes,
                            TStream* definition, TStream* attributesLayout, TStream* script,
                            IFileTransfer* fileTransfer, ILogAttributes* changeLog) = 0;
  // "/dataclass/edit": ID, unlock, fields, VER, definition, layout, SCRIPT, changedFields
  // when given, files when a transfer is given.
  virtual void DataClassEdit(ITransaction* transaction, const std::string& dataClassID,
                             const std::string& dataClassVersionID, IParameters* attributes, TStream* definition,
                             TStream* attributesLayout, TStream* script, IFileTransfer* fileTransfer,
                             bool unlockRecord, ILogAttributes* changeLog) = 0;
  // "/dataclass/delete": ID, NAME, the change log as fields when given.
  virtual void DataClassDelete(ITransaction* transaction, const std::string& dataClassID,
                               const std::string& dataClassName, ILogAttributes* changeLog) = 0;
  // "/dataclass/metadata": ID when a class is given, MDAT when not 0. Null when the server
  // sends no metadata.
  virtual RefPtr<IClassMetadatas> DataClassGetMetadata(ITransaction* transaction, IDataClass* dataClass,
                                                       TDateTime modifiedAfter) = 0;
  // "/dataclass/savescript": the class's script alone, as UTF-8 text.
  virtual void DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, const std::string& script) = 0;

  // --- Grantees ("/grantee/..."); each raises the server's structured error when refused.
  // Every grantee (type 0), or those of the type (1 users, 2 groups).
  virtual RefPtr<IData> GranteesRead(int16_t granteeType) = 0;
  virtual void GranteeAdd(const TGranteeValues& values) = 0;
  virtual void GranteeEdit(const TGranteeValues& values) = 0;
  virtual void GranteeDelete(const std::string& id) = 0;
  // The members of a group, and the groups of a grantee: by its ID and distinguished name.
  virtual RefPtr<IData> GranteeMembersRead(const std::string& id, const std::string& distinguishedName) = 0;
  virtual RefPtr<IData> GranteeMemberOfRead(const std::string& id, const std::string& distinguishedName) = 0;
  // A membership: the member first, the group second.
  virtual void GranteeRelationAdd(const std::string& memberID, const std::string& groupID) = 0;
  virtual void GranteeRelationDelete(const std::string& memberID, const std::string& groupID) = 0;
  // The passwords in clear: the session encrypts them for the request.
  virtual void GranteeChangePassword(const std::string& id, const std::string& password,
                                     const std::string& oldPassword) = 0;
  virtual void GranteeResetPassword(const std::string& id, const std::string& password) = 0;
  virtual void GranteeChangeLanguage(const std::string& id, const std::string& language) = 0;
  // The session's list of users (type 1) or of groups (type 2), opened; null while it has none.
  virtual TGrantees* GranteeList(int16_t granteeType) { return nullptr; }

  // --- Saved searches ("/search/..."): the definition travels as the JSON text of the
  // queries' top level; each raises the server's structured error when refused.
  virtual void SearchAdd(const std::string& searchID, IParameters* attributes, TSearchQueries* queries) = 0;
  virtual void SearchEdit(const std::string& searchID, IParameters* attributes, TSearchQueries* queries) = 0;
  virtual void SearchDelete(const std::string& searchID) = 0;
  // Loads the stored definition into the queries; none stored empties them.
  virtual void SearchGetDefinition(const std::string& searchID, TSearchQueries* queries) = 0;
  // Null queries send no definition.
  virtual void SearchSetDefinition(const std::string& searchID, TSearchQueries* queries) = 0;

  // --- Access lists ("/right/grant", "/right/revoke"): the access-list text (UTF-8) of the
  // object of the class, for the grantee's ID.
  virtual void RightsOnObjectGrant(IDataClass* dataClass, const std::string& objectID, const std::string& granteeID,
                                   const std::string& acl) = 0;
  virtual void RightsOnObjectRevoke(IDataClass* dataClass, const std::string& objectID,
                                    const std::string& granteeID, const std::string& acl) = 0;

protected:
  // Set by the concrete session when it is made, before its first record; the program's
  // session keeps the defaults.
  TRecordSessionOptions fRecordOptions;
};

}  // namespace velmoran
