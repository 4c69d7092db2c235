// A recording fake of the session that data records talk to. Every request (those of its op(),
// TFakeRecordRequests, and those the session adapts) and every transaction step is written to
// one log, in order, as the request path followed by its
// parameters in the order the request sends them:
//
//   /transaction/start tid=1
//   /record/edit tid=1 CLS=NOTE ID=n1 unlock=true fields{OUSR='u',MUSR='u',MDAT=<date>}
//   /transaction/commit tid=1
//
// The class requests are logged as
//
//   /dataclass/add tid=0 ID=c1 fields{NAME='NOTE',...} definition layout SCRIPT changedFields=-
//   /dataclass/edit tid=0 ID=c1 unlock=false fields{...} VER=v1 definition layout SCRIPT changedFields=-
//   /dataclass/delete tid=0 ID=c1 NAME=NOTE changedFields=-
//   /dataclass/metadata tid=0 ID=c1 MDAT=<date>
//   /dataclass/savescript tid=0 ID=c1 SCRIPT='the script'
//   /record/read tid=0 CLS=SYS$CLASS storage=- includeArchive=false maxRecordsCount=0
//     condition=<its text or -> sort=<its text or -> security=false
//   /record/read tid=0 CLS=SYS$DATA storage=Main ID=r1          (one record by ID)
//
// (stream arguments by name when given, the files as " files"); the texts of the last
// class add or edit are kept in ClassTexts. RecordsRead answers with the next entry of
// ReadResults (none left: no data); DataClassGetMetadata with Metadata.
//
// Values are written as 'text', numbers, true/false, null, - (no value), <date> for a date
// and <hash> for a non-empty RHASH (both depend on the clock). A change-log entry is
// written as changedFields{NAME='new'<'old',...} (its label and ids are left out), a
// request without one as changedFields=-.
//
// Refusals: Refuse(path, text[, class[, record ID]]) makes the next request of that path
// (and of that data class and record, when named) raise the server's structured error
// (EServerError) with that text after it is logged. One thread at a time.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "client/records/contracts/object_localization.h"
#include "client/records/contracts/record_session.h"
#include "common/base/interfaced_object.h"
#include "common/contracts/transaction_nesting.h"
#include "common/query/query_interfaces.h"  // IQuery, handed out by Query()
#include "common/query/schema_interfaces.h"
#include "support/fake_data_class.h"
#include "support/record_session_stub.h"
#include "support/session_stub.h"
#include "support/transaction_without_work.h"

namespace velmoran {
class TDataClass;
}  // namespace velmoran

namespace velmoran::test {

class TFakeRecordSession;

// The translations of one object: each text id with its translation; an id without one
// answers itself.
class TFakeObjectLocalization : public TInterfacedObject, public IObjectLocalization {
public:
  explicit TFakeObjectLocalization(std::map<std::string, std::string> texts) : fTexts(std::move(texts)) {}
  std::string Get(const std::string& text) override {
    const auto found = fTexts.find(text);
    return found == fTexts.end() ? text : found->second;
  }

private:
  std::map<std::string, std::string> fTexts;
};

// A transaction whose steps go to the session's log (identifiers from 1 up, per session).
class TFakeLogTransaction : public TTransactionWithoutWork {
public:
  explicit TFakeLogTransaction(TFakeRecordSession* session) : fSession(session) {}
  int64_t ID() override { return fID; }
  std::string Name() override { return std::to_string(fID); }
  bool InTransaction() override { return fNesting.InTransaction(); }
  void Start() override;
  void Commit() override;
  void Rollback() override;

private:
  TFakeRecordSession* fSession;  // not counted: the session outlives its transactions
  TTransactionNesting fNesting;
  int64_t fID = 0;
};

// The communication session of the fake (its op()): the requests records send as they are,
// written to the fake's log; the server's time is 0.
class TFakeRecordRequests : public TSessionStub {
public:
  explicit TFakeRecordRequests(TFakeRecordSession* session) : fSession(session) {}

  TDateTime ServerTime() override { return 0; }
  RefPtr<ITransaction> AcquireTransaction() override;
  TDataArray RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage, bool searchArchive,
                         ICondition* condition, ISorting* sorting, int32_t maxRecords, bool checkSecurity) override;
  RefPtr<IData> RecordRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                           const std::string& id) override;
  void RecordAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes,
                 ILogAttributes* changeLog) override;
  void RecordEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes,
                  bool unlockRecord, ILogAttributes* changeLog) override;
  void RecordDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id, bool unlockRecord,
                    ILogAttributes* changeLog) override;
  void RecordReplace(ITransaction* transaction, IDataClass* dataClass, const std::string& id, const std::string& newID,
                     bool takeOverDetails) override;
  void DocumentAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes,
                   IFileTransfer* fileTransfer, bool checkIn, ILogAttributes* changeLog) override;
  void DocumentEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                    const std::string& versionID, IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn,
                    bool unlockRecord, ILogAttributes* changeLog) override;
  void DocumentDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id, bool unlockRecord,
                      ILogAttributes* changeLog) override;
  RefPtr<IClassMetadatas> DataClassGetMetadata(ITransaction* transaction, IDataClass* dataClass,
                                               TDateTime modifiedAfter) override;

protected:
  TFakeRecordSession* fSession;  // not counted: the fake holds this
};

class TFakeRecordSession : public TRecordSessionStub {
public:
  TFakeRecordSession();
  ~TFakeRecordSession() override;

  // --- Test controls
  // What the session's records take from the program (the definitions folder, the draw steps).
  TRecordSessionOptions& Options() noexcept { return fRecordOptions; }
  const std::vector<std::string>& Log() const noexcept { return fLog; }
  void ClearLog() { fLog.clear(); }
  // The next request of that path (and class) is logged and then refused with the text.
  void Refuse(const std::string& path, const std::string& text, const std::string& className = {},
              const std::string& recordID = {}) {
    fRefusals.push_back({path, className, text, recordID});
  }
  // The logged user (null: nobody logged in).
  RefPtr<TFakeGrantee> User;
  // What GetDataClasses, GetUserDataClasses and IsDeveloperMode answer.
  TDataClasses* DataClasses = nullptr;      // not owned
  TDataClasses* UserDataClasses = nullptr;  // not owned
  bool DeveloperMode = false;
  // The class of classes GetChickenEggDataClass answers (not owned); unset, the session
  // builds its own from "$class.def" on first use and keeps it.
  TDataClass* ChickenEgg = nullptr;
  // The session's translations by object; empty: the session reads none (every object
  // then has none). With any, an object without an entry has an empty table.
  std::map<std::string, std::map<std::string, std::string>> Translations;
  // The answers of RecordsRead, one entry per call, oldest first.
  std::deque<TDataArray> ReadResults;
  // The answers of RecordRead (one record by ID), one entry per call, oldest first.
  std::deque<RefPtr<IData>> RecordReadResults;
  // The answer of DataClassGetMetadata.
  RefPtr<IClassMetadatas> Metadata;
  // The stream texts of the last class add or edit (empty when a stream was not given).
  struct TClassTexts {
    std::string Definition, Layout, Script;
  } ClassTexts;

  // --- TRecordSession
  RefPtr<IGrantee> GetLoggedUser() override { return User; }
  TDataClasses* GetDataClasses() override { return DataClasses; }
  TDataClasses* GetUserDataClasses() override { return UserDataClasses; }
  TDataClass* GetChickenEggDataClass() override;
  bool IsDeveloperMode() override { return DeveloperMode; }
  RefPtr<IObjectLocalization> GetObjectLocalization(const std::string& object) override {
    if (Translations.empty()) return nullptr;
    const auto found = Translations.find(object);
    return New<TFakeObjectLocalization>(found == Translations.end() ? std::map<std::string, std::string>{}
                                                                    : found->second);
  }
  void DataClassAdd(ITransaction* transaction, const std::string& dataClassID, IParameters* attributes,
                    TClassDefinition* definition, const std::string& attributesLayout, const std::string& script,
                    IFileTransfer* fileTransfer, ILogAttributes* changeLog) override;
  void DataClassEdit(ITransaction* transaction, const std::string& dataClassID, const std::string& dataClassVersionID,
                     IParameters* attributes, TClassDefinition* definition, const std::string& attributesLayout,
                     const std::string& script, IFileTransfer* fileTransfer, bool unlockRecord,
                     ILogAttributes* changeLog) override;
  void DataClassDelete(ITransaction* transaction, IDataClass* dataClass, ILogAttributes* changeLog) override;
  void DataClassSaveScript(ITransaction* transaction, IDataClass* dataClass, const std::string& script) override;

  // Used by the transactions.
  int64_t NextTransactionID() { return ++fLastTransactionID; }
  void Request(const std::string& path, ITransaction* transaction, IDataClass* dataClass, const std::string& params);

  // The text of one value, of a parameter list, and of a change-log entry as logged.
  static std::string ValueText(const std::string& name, const Variant& value);
  static std::string FieldsText(IParameters* attributes);
  static std::string ChangeLogText(ILogAttributes* changeLog);

private:
  // The names of the class texts sent (the definition when given), and the kept texts of a
  // class add or edit.
  std::string ClassStreams(TClassDefinition* definition, const std::string& attributesLayout,
                           const std::string& script);

  std::vector<std::string> fLog;
  struct TRefusal {
    std::string Path, ClassName, Text, RecordID;
  };
  std::vector<TRefusal> fRefusals;
  int64_t fLastTransactionID = 0;
  RefPtr<TDataClass> fOwnChickenEgg;
};

// Makes the class record one as the server gave it: ID, NAME (also its label and script
// name), FLAGS and, when given, BASE stored silently; the record stored.
void StoreClassValues(TDataClass& c, const std::string& id, const std::string& name, int32_t flags,
                      const std::string& base);

// A stored class record of the session's class of classes named name (also its label and
// script name), with the flags and an empty definition to which the caller adds fields
// before the class's records are made.
RefPtr<TDataClass> NewTestClass(TRecordSession& session, const std::string& name, uint32_t flags);

}  // namespace velmoran::test
