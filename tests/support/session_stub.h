// TSessionStub: the base of every test double of the session contract (ISession). Each
// operation of the contract lands in Unimplemented with its name, which raises "ISession.<name>
// is not implemented by <class>". A double overrides only what it answers or records, so a
// new operation of the contract changes this base and no double. A double that records
// every request it is given overrides Unimplemented to note the name: the operations it
// does not answer then answer an empty result (0, false, an empty text, null, no rows).
#pragma once

#include <cstdint>
#include <string>

#include "common/base/interfaced_object.h"
#include "common/contracts/session_contract.h"
#include "common/model/named_properties.h"  // the counted results the stub answers empty
#include "common/model/record_lock_info.h"
#include "common/model/user_statistics.h"
#include "common/query/schema_interfaces.h"
#include "support/not_implemented.h"

namespace velmoran::test {

// Void operations call Unimplemented directly; those with a result go through Unanswered, which
// calls it and then supplies an empty value. One override of Unimplemented therefore changes all
// operations that a double leaves alone: if it throws, the call ends there, and if it returns, the
// call finishes with nothing done. TUnservedRequests in TRecordSessionStub uses this to put its
// owner's class name in the error. As each operation is marked override, a signature changed in
// ISession stops the build here.
class TSessionStub : public TInterfacedObject, public virtual ISession {
public:
  // By default the call throws before there is a result. In a double whose Unimplemented returns,
  // R is deduced as int64_t and the caller gets 0.
  int64_t ID() override { return Unanswered("ID"); }
  int64_t CreatedAt() override { return Unanswered("CreatedAt"); }
  std::string System() override { return Unanswered("System"); }
  // A counted result comes back as a null RefPtr, so a double must override this if the code under
  // test uses the object without a check.
  RefPtr<INamedProperties> ServerInfo() override { return Unanswered("ServerInfo"); }
  // The empty answer is TDateTime(); a double whose caller depends on a particular time must
  // override this.
  TDateTime ServerTime() override { return Unanswered("ServerTime"); }
  RefPtr<ISessionGrantee> Grantee() override { return Unanswered("Grantee"); }
  RefPtr<ITransactions> Transactions() override { return Unanswered("Transactions"); }
  // A null transaction from a noting double can be handed on to the other operations of this stub,
  // since they ignore their arguments.
  RefPtr<ITransaction> AcquireTransaction() override { return Unanswered("AcquireTransaction"); }
  RefPtr<ISessionDiagnostics> GetDiagnostics() override { return Unanswered("GetDiagnostics"); }
  // Nothing is stored, so GetDiagnostics does not give back what was set here. A double that needs
  // the pair to agree overrides both.
  void SetDiagnostics(ISessionDiagnostics*) override { Unimplemented("SetDiagnostics"); }
  // Parameters are unnamed because nothing reads them; null pointers are therefore accepted here,
  // whatever a double's own override requires.
  RefPtr<IData> ExecuteSQL(ITransaction*, const TStorageArray&, const std::string&, IParameters*) override {
    return Unanswered("ExecuteSQL");
  }
  RefPtr<IData> ExecuteSQLProcedure(ITransaction*, const TStorageArray&, const std::string&, IParameters*) override {
    return Unanswered("ExecuteSQLProcedure");
  }
  // Both overloads report the same name, so a log of names cannot tell whether an argument was
  // given.
  RefPtr<IData> StoragesRead() override { return Unanswered("StoragesRead"); }
  RefPtr<IData> StoragesRead(const std::string&) override { return Unanswered("StoragesRead"); }
  void StorageAdd(const TStorageSettings&) override { Unimplemented("StorageAdd"); }
  void StorageEdit(const TStorageSettings&) override { Unimplemented("StorageEdit"); }
  void StorageDelete(const std::string&) override { Unimplemented("StorageDelete"); }
  // The empty answer is false, so a caller that goes on only after true stops here unless the
  // double overrides this.
  bool StorageTestFileStorageConnection(const std::string&) override {
    return Unanswered("StorageTestFileStorageConnection");
  }
  bool StorageTestDataStorageConnection(const std::string&) override {
    return Unanswered("StorageTestDataStorageConnection");
  }
  bool StorageBackupDataStorage(const std::string&, const std::string&) override {
    return Unanswered("StorageBackupDataStorage");
  }
  bool StorageBackupFileStorage(const std::string&, const std::string&) override {
    return Unanswered("StorageBackupFileStorage");
  }
  // The string array behind the last pointer is never written. With a noting double it keeps what
  // the caller put in it, and the result is null.
  RefPtr<ISchemaVerifies> DataClassStorageAttach(IDataClass*, IStorage*, bool, bool, TStringArray*) override {
    return Unanswered("DataClassStorageAttach");
  }
  bool DataClassStorageDetach(IDataClass*, IStorage*, bool, TStringArray*) override {
    return Unanswered("DataClassStorageDetach");
  }
  RefPtr<ISchemaVerifies> DataClassStorageCreate(IDataClass*, IStorage*, TSchemaKinds, TStringArray*) override {
    return Unanswered("DataClassStorageCreate");
  }
  // The empty answer is an empty text, which a caller cannot tell from an operation that had
  // nothing to produce.
  std::string DataClassStorageCreateDDL(IDataClass*, IStorage*, TSchemaKinds) override {
    return Unanswered("DataClassStorageCreateDDL");
  }
  std::string DataClassStorageAlterDDL(IDataClass*, IStorage*, TSchemaKinds) override {
    return Unanswered("DataClassStorageAlterDDL");
  }
  void DataClassStorageUpdate(IDataClass*, IStorage*, bool) override { Unimplemented("DataClassStorageUpdate"); }
  // DataClassSchemaAlter, DataClassSchemaDrop and DataClassSchemaRebuild take identical parameter
  // lists. Only the name passed on tells them apart, and the compiler does not notice if two are
  // swapped.
  RefPtr<ISchemaVerifies> DataClassSchemaAlter(IDataClass*, IStorage*, const TStringArray&, const TStringArray&,
                                               TStringArray*) override {
    return Unanswered("DataClassSchemaAlter");
  }
  RefPtr<ISchemaVerifies> DataClassSchemaDrop(IDataClass*, IStorage*, const TStringArray&, const TStringArray&,
                                              TStringArray*) override {
    return Unanswered("DataClassSchemaDrop");
  }
  RefPtr<ISchemaVerifies> DataClassSchemaRebuild(IDataClass*, IStorage*, const TStringArray&, const TStringArray&,
                                                 TStringArray*) override {
    return Unanswered("DataClassSchemaRebuild");
  }
  RefPtr<ISchemaVerifies> DataClassStorageVerify(IDataClass*, IStorage*) override {
    return Unanswered("DataClassStorageVerify");
  }
  void DataClassDocumentSchema(IDataClass*, IStorage*) override { Unimplemented("DataClassDocumentSchema"); }
  void DataClassAccessSchema(IDataClass*, IStorage*) override { Unimplemented("DataClassAccessSchema"); }
  RefPtr<IData> GeneratorsRead() override { return Unanswered("GeneratorsRead"); }
  void GeneratorAdd(const std::string&, const std::string&, const std::string&, int32_t, int32_t) override {
    Unimplemented("GeneratorAdd");
  }
  // Differs from GeneratorAdd by the trailing bool, so an override copied from there does not
  // match until it is added.
  void GeneratorEdit(const std::string&, const std::string&, const std::string&, int32_t, int32_t, bool) override {
    Unimplemented("GeneratorEdit");
  }
  void GeneratorDelete(const std::string&, const std::string&) override { Unimplemented("GeneratorDelete"); }
  // The empty answer is a default-made Variant, not a number; a double that hands out values must
  // override this.
  Variant GeneratorNextValue(const std::string&) override { return Unanswered("GeneratorNextValue"); }
  RefPtr<IData> SearchesRead(const std::string&) override { return Unanswered("SearchesRead"); }
  // TRecordSessionStub has operations of the same name that take TSearchQueries instead of a
  // stream. The prefix of the error, "ISession." or "TRecordSession.", shows which of the two
  // levels was reached.
  void SearchAdd(const std::string&, IParameters*, TStream*) override { Unimplemented("SearchAdd"); }
  void SearchEdit(const std::string&, IParameters*, TStream*) override { Unimplemented("SearchEdit"); }
  void SearchDelete(const std::string&) override { Unimplemented("SearchDelete"); }
  // The stream is left untouched, so after a noted call a reader finds whatever it held before.
  void SearchGetDefinition(const std::string&, TStream*) override { Unimplemented("SearchGetDefinition"); }
  void SearchSetDefinition(const std::string&, TStream*) override { Unimplemented("SearchSetDefinition"); }
  RefPtr<IData> GranteesRead() override { return Unanswered("GranteesRead"); }
  // An override of one GranteesRead overload hides the other for calls made through the double's
  // own type; calls through ISession still reach both.
  RefPtr<IData> GranteesRead(int16_t) override { return Unanswered("GranteesRead"); }
  // GranteeAdd and GranteeEdit take the same eleven parameter types, with strings in two runs of
  // four. An override must keep their order by hand, because swapped strings still compile.
  void GranteeAdd(const std::string&, const std::string&, const std::string&, const std::string&, bool, int16_t,
                  const std::string&, const std::string&, const std::string&, const std::string&, int32_t) override {
    Unimplemented("GranteeAdd");
  }
  void GranteeEdit(const std::string&, const std::string&, const std::string&, const std::string&, bool, int16_t,
                   const std::string&, const std::string&, const std::string&, const std::string&, int32_t) override {
    Unimplemented("GranteeEdit");
  }
  void GranteeDelete(const std::string&) override { Unimplemented("GranteeDelete"); }
  RefPtr<IData> GranteeMembersRead(const std::string&, const std::string&) override {
    return Unanswered("GranteeMembersRead");
  }
  RefPtr<IData> GranteeMemberOfRead(const std::string&, const std::string&) override {
    return Unanswered("GranteeMemberOfRead");
  }
  void GranteeRelationAdd(const std::string&, const std::string&) override { Unimplemented("GranteeRelationAdd"); }
  void GranteeRelationDelete(const std::string&, const std::string&) override {
    Unimplemented("GranteeRelationDelete");
  }
  // All six parameters are strings, so their order is not checked by the compiler either. The
  // empty answer is TDataArray().
  TDataArray GranteeLogin(const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&) override {
    return Unanswered("GranteeLogin");
  }
  // No login state is kept: this call does not affect what Grantee() or any other operation here
  // answers.
  void GranteeLogOut() override { Unimplemented("GranteeLogOut"); }
  void GranteeChangePassword(const std::string&, const std::string&, const std::string&) override {
    Unimplemented("GranteeChangePassword");
  }
  void GranteeResetPassword(const std::string&, const std::string&) override { Unimplemented("GranteeResetPassword"); }
  void GranteeChangeLanguage(const std::string&, const std::string&) override {
    Unimplemented("GranteeChangeLanguage");
  }
  std::string CheckForOpenedSessions() override { return Unanswered("CheckForOpenedSessions"); }
  void EndSession(int64_t) override { Unimplemented("EndSession"); }
  std::string RightsOnObjectRead(IDataClass*, const std::string&) override { return Unanswered("RightsOnObjectRead"); }
  // Shares its parameter list with RightsOnObjectRevoke; a recording double tells the two apart by
  // name only.
  void RightsOnObjectGrant(IDataClass*, const std::string&, const std::string&, const std::string&) override {
    Unimplemented("RightsOnObjectGrant");
  }
  void RightsOnObjectRevoke(IDataClass*, const std::string&, const std::string&, const std::string&) override {
    Unimplemented("RightsOnObjectRevoke");
  }
  // The three streams are neither read nor freed, so their positions and their ownership stay as
  // they were before the call.
  void DataClassAdd(ITransaction*, const std::string&, IParameters*, TStream*, TStream*, TStream*, IFileTransfer*,
                    ILogAttributes*) override {
    Unimplemented("DataClassAdd");
  }
  void DataClassEdit(ITransaction*, const std::string&, const std::string&, IParameters*, TStream*, TStream*, TStream*,
                     IFileTransfer*, bool, ILogAttributes*) override {
    Unimplemented("DataClassEdit");
  }
  // Takes two strings, whereas the operation of this name in TRecordSession takes an IDataClass
  // pointer; an override written for one contract does not fit the other.
  void DataClassDelete(ITransaction*, const std::string&, const std::string&, ILogAttributes*) override {
    Unimplemented("DataClassDelete");
  }
  RefPtr<IClassMetadatas> DataClassGetMetadata(ITransaction*, IDataClass*, TDateTime) override {
    return Unanswered("DataClassGetMetadata");
  }
  void DataClassSetMetadata(ITransaction*, IDataClass*, const std::string&, const std::string&,
                            const std::string&) override {
    Unimplemented("DataClassSetMetadata");
  }
  void DataClassSaveScript(ITransaction*, IDataClass*, TStream*) override { Unimplemented("DataClassSaveScript"); }
  RefPtr<IData> DataClassDependencysRead(ITransaction*, IDataClass*, TDataClassTypes::DependencyRelation) override {
    return Unanswered("DataClassDependencysRead");
  }
  // The two data classes and their strings are dropped along with the rest; a double that checks a
  // dependency has to override this to see them.
  void DataClassDependencyEdit(ITransaction*, const std::string&, const std::string&, IDataClass*, const std::string&,
                               IDataClass*, const std::string&, TDataClassTypes::DependencyType,
                               TDataClassTypes::DependencyRelation, int32_t) override {
    Unimplemented("DataClassDependencyEdit");
  }
  // All three RecordRead overloads report "RecordRead". A double that must know which form was
  // used overrides each of them.
  RefPtr<IData> RecordRead(ITransaction*, IStorage*, const std::string&) override { return Unanswered("RecordRead"); }
  RefPtr<IData> RecordRead(ITransaction*, IDataClass*, IStorage*, const std::string&) override {
    return Unanswered("RecordRead");
  }
  // The third parameter separates this overload from the one above. A pointer of a type unrelated
  // to IStorage converts to bool and silently selects this one.
  RefPtr<IData> RecordRead(ITransaction*, IDataClass*, bool, const std::string&) override {
    return Unanswered("RecordRead");
  }
  // The answer is a TDataArray by value, unlike the counted IData of RecordRead, so a noting
  // double hands out an empty array here and a null pointer there.
  TDataArray RecordsRead(ITransaction*, IDataClass*, IStorage*, bool, ICondition*, ISorting*, int32_t, bool) override {
    return Unanswered("RecordsRead");
  }
  // A noting double returns normally although nothing was added; a later RecordRead on it still
  // answers null.
  void RecordAdd(ITransaction*, IDataClass*, const std::string&, IParameters*, ILogAttributes*) override {
    Unimplemented("RecordAdd");
  }
  void RecordEdit(ITransaction*, IDataClass*, const std::string&, IParameters*, bool, ILogAttributes*) override {
    Unimplemented("RecordEdit");
  }
  void RecordDelete(ITransaction*, IDataClass*, const std::string&, bool, ILogAttributes*) override {
    Unimplemented("RecordDelete");
  }
  void RecordReplace(ITransaction*, IDataClass*, const std::string&, const std::string&, bool) override {
    Unimplemented("RecordReplace");
  }
  void RecordMarkAsRead(ITransaction*, IDataClass*, const std::string&, TDateTime) override {
    Unimplemented("RecordMarkAsRead");
  }
  void RecordFinalize(ITransaction*, IDataClass*, const std::string&) override { Unimplemented("RecordFinalize"); }
  // Answers false and leaves the lock infos unchanged, so a caller that needs the lock takes its
  // failure path unless the double overrides this.
  bool RecordsLock(IRecordLockInfos*) override { return Unanswered("RecordsLock"); }
  bool RecordsUnlock(bool, IRecordLockInfos*) override { return Unanswered("RecordsUnlock"); }
  void DocumentAdd(ITransaction*, IDataClass*, const std::string&, IParameters*, IFileTransfer*, bool,
                   ILogAttributes*) override {
    Unimplemented("DocumentAdd");
  }
  // Has two bools in a row where DocumentAdd has one; they can be swapped without a compile error.
  void DocumentEdit(ITransaction*, IDataClass*, const std::string&, const std::string&, IParameters*, IFileTransfer*,
                    bool, bool, ILogAttributes*) override {
    Unimplemented("DocumentEdit");
  }
  void DocumentDelete(ITransaction*, IDataClass*, const std::string&, bool, ILogAttributes*) override {
    Unimplemented("DocumentDelete");
  }
  void DocumentCheckIn(ITransaction*, IDataClass*, const std::string&, const std::string&, int32_t, int32_t,
                       const std::string&) override {
    Unimplemented("DocumentCheckIn");
  }
  // Returns rows, unlike DocumentCheckIn and DocumentUndoCheckOut, so it must go through
  // Unanswered to have a value to return.
  RefPtr<IData> DocumentCheckOut(ITransaction*, IDataClass*, const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {
    return Unanswered("DocumentCheckOut");
  }
  void DocumentUndoCheckOut(ITransaction*, IDataClass*, const std::string&, const std::string&) override {
    Unimplemented("DocumentUndoCheckOut");
  }
  void DocumentFinalize(ITransaction*, IDataClass*, const std::string&, const TStringArray&) override {
    Unimplemented("DocumentFinalize");
  }
  void DocumentPack(ITransaction*, IDataClass*, const std::string&, const TStringArray&) override {
    Unimplemented("DocumentPack");
  }
  TDataArray DocumentVersionsRead(ITransaction*, IDataClass*, IStorage*, const std::string&) override {
    return Unanswered("DocumentVersionsRead");
  }
  RefPtr<IData> FilesRead(ITransaction*, IDataClass*, IStorage*, const std::string&) override {
    return Unanswered("FilesRead");
  }
  RefPtr<IData> FileVersionsRead(ITransaction*, IDataClass*, IStorage*, const std::string&) override {
    return Unanswered("FileVersionsRead");
  }
  // The two non-const strings and the flags are passed by reference but never assigned. With a
  // noting double the caller reads back its own values, so it must initialize them first.
  void FileRetrieve(ITransaction*, IDataClass*, IStorage*, const std::string&, std::string&, bool, std::string&, bool,
                    TDocumentFileFlags&) override {
    Unimplemented("FileRetrieve");
  }
  // Neither string pointer is followed, so both may be null, and the texts behind them stay as
  // they were.
  void AppRun(const std::string&, const std::string&, const std::string&, const std::string&, bool, std::string*,
              std::string*) override {
    Unimplemented("AppRun");
  }
  void ResetAppRunners() override { Unimplemented("ResetAppRunners"); }
  void RemarkAdd(ITransaction*, IDataClass*, const std::string&, TDateTime, const std::string&) override {
    Unimplemented("RemarkAdd");
  }
  void RemarkDelete(ITransaction*, IDataClass*, const std::string&, TDateTime) override {
    Unimplemented("RemarkDelete");
  }
  RefPtr<IData> RemarksRead(ITransaction*, IDataClass*, IStorage*, const std::string&) override {
    return Unanswered("RemarksRead");
  }
  void SettingsUpdate(const std::string&, const Variant&) override { Unimplemented("SettingsUpdate"); }
  void SettingsDelete(const std::string&) override { Unimplemented("SettingsDelete"); }
  RefPtr<IData> SettingsRead() override { return Unanswered("SettingsRead"); }
  TDateTime GetLastRequestAt() override { return Unanswered("GetLastRequestAt"); }
  // The time is discarded: GetLastRequestAt does not answer it afterwards.
  void SetLastRequestAt(TDateTime) override { Unimplemented("SetLastRequestAt"); }
  RefPtr<IRecordLockInfos> GetLockedRecords() override { return Unanswered("GetLockedRecords"); }
  RefPtr<ILoggedUsers> GetLoggedUsers() override { return Unanswered("GetLoggedUsers"); }
  // The message is neither read nor retained, so the stub does not keep it alive after the call.
  void PostServerMessage(int64_t, const std::string&, const std::string&, IServerMessage*, bool) override {
    Unimplemented("PostServerMessage");
  }
  void ServerRestart() override { Unimplemented("ServerRestart"); }
  void SchedulerRecheck() override { Unimplemented("SchedulerRecheck"); }
  // Code that subscribes to session events needs a double that overrides this, since the empty
  // answer is a null dispatcher.
  RefPtr<ISessionEventDispatcher> GetEventDispatcher() override { return Unanswered("GetEventDispatcher"); }

protected:
  // Every operation that the double does not override calls this with its name.
  virtual void Unimplemented(const char* operation) { RaiseNotImplemented(*this, "ISession", operation); }

private:
  // Being private, this serves only the methods above; a double changes the behaviour through
  // Unimplemented. The operation names are string literals, so a double that notes them may keep
  // the pointers.
  TEmptyAnswer Unanswered(const char* operation) {
    // The call is virtual and comes first, so an exception from it prevents any answer, and a
    // noting double has recorded the name before the caller goes on.
    Unimplemented(operation);
    // Reached only when an override of Unimplemented returns. The result type is still open here:
    // the return statement of the calling method fixes it, for example as bool in RecordsLock,
    // which yields false.
    return {};
  }
};

}  // namespace velmoran::test
