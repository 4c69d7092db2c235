// A recording fake of the session that data records talk to. Every request and every
// transaction step is written to one log, in order, as the request path followed by its
// parameters in the order the request sends them:
//
//   /transaction/start tid=1
//   /record/edit tid=1 CLS=NOTE ID=n1 unlock=true fields{OUSR='u',MUSR='u',MDAT=<date>}
//   /transaction/commit tid=1
//
// Values are written as 'text', numbers, true/false, null, - (no value), <date> for a date
// and <hash> for a non-empty RHASH (both depend on the clock). A change-log entry is
// written as changedFields{NAME='new'<'old',...} (its label and ids are left out), a
// request without one as changedFields=-.
//
// Refusals: Refuse(path, text[, class]) makes the next request of that path (and of that
// data class, when one is named) raise the server's structured error (EServerError) with
// that text after it is logged. One thread at a time.
#pragma once

#include <string>
#include <vector>

#include "client/records/record_session.h"
#include "common/base/interfaced_object.h"
#include "common/contracts/transaction_nesting.h"
#include "common/query/query_interfaces.h"  // IQuery, handed out by Query()
#include "support/fake_data_class.h"

namespace velmoran::test {

class TFakeRecordSession;

// A transaction whose steps go to the session's log (identifiers from 1 up, per session).
class TFakeLogTransaction : public TInterfacedObject, public virtual ITransaction {
public:
  explicit TFakeLogTransaction(TFakeRecordSession* session) : fSession(session) {}
  int64_t ID() override { return fID; }
  std::string Name() override { return std::to_string(fID); }
  bool InTransaction() override { return fNesting.InTransaction(); }
  void Start() override;
  void Commit() override;
  void Rollback() override;
  RefPtr<IQuery> Query() override { return nullptr; }
  RefPtr<IQuery> Query(const TStorageArray&, const std::string&, const std::string&, bool) override { return nullptr; }
  RefPtr<IQuery> Query(const TStorageArray&, IDataClass*, const std::string&, bool) override { return nullptr; }
  RefPtr<IData> ExecuteProcedure(const TStorageArray&, const std::string&, IParameters*) override { return nullptr; }
  RefPtr<IData> ExecuteProcedure(const TStorageArray&, const std::string&,
                                 const std::vector<TParameterRec>&) override {
    return nullptr;
  }
  RefPtr<IData> ExecuteSQL(const TStorageArray&, const std::string&, IParameters*) override { return nullptr; }
  RefPtr<IData> ExecuteSQL(const TStorageArray&, const std::string&, const std::vector<TParameterRec>&) override {
    return nullptr;
  }
  RefPtr<ISchema> Schema(IStorage*, IDataClass*) override { return nullptr; }

private:
  TFakeRecordSession* fSession;  // not counted: the session outlives its transactions
  TTransactionNesting fNesting;
  int64_t fID = 0;
};

class TFakeRecordSession : public TRecordSession {
public:
  TFakeRecordSession();

  // --- Test controls
  const std::vector<std::string>& Log() const noexcept { return fLog; }
  void ClearLog() { fLog.clear(); }
  // The next request of that path (and class) is logged and then refused with the text.
  void Refuse(const std::string& path, const std::string& text, const std::string& className = {}) {
    fRefusals.push_back({path, className, text});
  }
  // The logged user (null: nobody logged in).
  RefPtr<TFakeGrantee> User;

  // --- TRecordSession
  RefPtr<ITransaction> AcquireTransaction() override;
  RefPtr<IGrantee> GetLoggedUser() override { return User; }
  void RecordAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes,
                 ILogAttributes* changeLog) override;
  void RecordEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes,
                  bool unlockRecord, ILogAttributes* changeLog) override;
  void RecordDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id, bool unlockRecord,
                    ILogAttributes* changeLog) override;
  void RecordReplace(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                     const std::string& newID, bool takeOverDetails) override;
  void DocumentAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id, IParameters* attributes,
                   IFileTransfer* fileTransfer, bool checkIn, ILogAttributes* changeLog) override;
  void DocumentEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                    const std::string& versionID, IParameters* attributes, IFileTransfer* fileTransfer, bool checkIn,
                    bool unlockRecord, ILogAttributes* changeLog) override;
  void DocumentDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id, bool unlockRecord,
                      ILogAttributes* changeLog) override;

  // Used by the transactions.
  int64_t NextTransactionID() { return ++fLastTransactionID; }
  void Request(const std::string& path, ITransaction* transaction, IDataClass* dataClass, const std::string& params);

  // The text of one value, of a parameter list, and of a change-log entry as logged.
  static std::string ValueText(const std::string& name, const Variant& value);
  static std::string FieldsText(IParameters* attributes);
  static std::string ChangeLogText(ILogAttributes* changeLog);

private:
  std::vector<std::string> fLog;
  struct TRefusal {
    std::string Path, ClassName, Text;
  };
  std::vector<TRefusal> fRefusals;
  int64_t fLastTransactionID = 0;
};

}  // namespace velmoran::test
