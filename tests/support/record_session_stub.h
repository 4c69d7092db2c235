// TRecordSessionStub: the base of the test doubles of what records ask of the session
// (TRecordSession). Each operation that the contract leaves to its implementation lands in
// Unimplemented with its name, which raises "TRecordSession.<name> is not implemented by
// <class>"; a double overrides only what it answers or records, so a new request of the
// contract changes this base and no double.
#pragma once

#include <string>

#include "client/records/contracts/record_session.h"
#include "common/contracts/session_contract.h"
#include "common/model/data_interface.h"
#include "support/not_implemented.h"

namespace velmoran::test {

class TRecordSessionStub : public TRecordSession {
public:
  RefPtr<ITransaction> AcquireTransaction() override { return Unanswered("AcquireTransaction"); }
  RefPtr<IGrantee> GetLoggedUser() override { return Unanswered("GetLoggedUser"); }
  TDataClasses* GetDataClasses() override { return Unanswered("GetDataClasses"); }
  TDataClass* GetChickenEggDataClass() override { return Unanswered("GetChickenEggDataClass"); }
  TDataArray RecordsRead(ITransaction*, IDataClass*, IStorage*, bool, ICondition*, ISorting*, int32_t, bool) override {
    return Unanswered("RecordsRead");
  }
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
  RefPtr<IData> RecordGet(ITransaction*, IDataClass*, const std::string&) override { return Unanswered("RecordGet"); }
  RefPtr<IData> RecordRead(ITransaction*, IDataClass*, IStorage*, const std::string&) override {
    return Unanswered("RecordRead");
  }
  void RecordMarkAsRead(ITransaction*, IDataClass*, const std::string&, TDateTime) override {
    Unimplemented("RecordMarkAsRead");
  }
  void RecordFinalize(ITransaction*, IDataClass*, const std::string&) override { Unimplemented("RecordFinalize"); }
  void DocumentFinalize(ITransaction*, IDataClass*, const std::string&, const TStringArray&) override {
    Unimplemented("DocumentFinalize");
  }
  RefPtr<IData> DocumentCheckOut(ITransaction*, IDataClass*, const std::string&, const std::string&, const std::string&,
                                 const std::string&) override {
    return Unanswered("DocumentCheckOut");
  }
  void DocumentCheckIn(ITransaction*, IDataClass*, const std::string&, const std::string&, int32_t, int32_t,
                       const std::string&) override {
    Unimplemented("DocumentCheckIn");
  }
  void DocumentUndoCheckOut(ITransaction*, IDataClass*, const std::string&, const std::string&) override {
    Unimplemented("DocumentUndoCheckOut");
  }
  void DocumentPack(ITransaction*, IDataClass*, const std::string&, const TStringArray&) override {
    Unimplemented("DocumentPack");
  }
  TDataArray DocumentVersionsRead(ITransaction*, IDataClass*, IStorage*, const std::string&) override {
    return Unanswered("DocumentVersionsRead");
  }
  bool RecordsLock(IRecordLockInfos*) override { return Unanswered("RecordsLock"); }
  bool RecordsUnlock(bool, IRecordLockInfos*) override { return Unanswered("RecordsUnlock"); }
  void DocumentAdd(ITransaction*, IDataClass*, const std::string&, IParameters*, IFileTransfer*, bool,
                   ILogAttributes*) override {
    Unimplemented("DocumentAdd");
  }
  void DocumentEdit(ITransaction*, IDataClass*, const std::string&, const std::string&, IParameters*, IFileTransfer*,
                    bool, bool, ILogAttributes*) override {
    Unimplemented("DocumentEdit");
  }
  void DocumentDelete(ITransaction*, IDataClass*, const std::string&, bool, ILogAttributes*) override {
    Unimplemented("DocumentDelete");
  }
  void DataClassAdd(ITransaction*, const std::string&, IParameters*, TStream*, TStream*, TStream*, IFileTransfer*,
                    ILogAttributes*) override {
    Unimplemented("DataClassAdd");
  }
  void DataClassEdit(ITransaction*, const std::string&, const std::string&, IParameters*, TStream*, TStream*, TStream*,
                     IFileTransfer*, bool, ILogAttributes*) override {
    Unimplemented("DataClassEdit");
  }
  void DataClassDelete(ITransaction*, const std::string&, const std::string&, ILogAttributes*) override {
    Unimplemented("DataClassDelete");
  }
  RefPtr<IClassMetadatas> DataClassGetMetadata(ITransaction*, IDataClass*, TDateTime) override {
    return Unanswered("DataClassGetMetadata");
  }
  void DataClassSaveScript(ITransaction*, IDataClass*, const std::string&) override {
    Unimplemented("DataClassSaveScript");
  }
  RefPtr<IData> GranteesRead(int16_t) override { return Unanswered("GranteesRead"); }
  void GranteeAdd(const TGranteeValues&) override { Unimplemented("GranteeAdd"); }
  void GranteeEdit(const TGranteeValues&) override { Unimplemented("GranteeEdit"); }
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
  void GranteeChangePassword(const std::string&, const std::string&, const std::string&) override {
    Unimplemented("GranteeChangePassword");
  }
  void GranteeResetPassword(const std::string&, const std::string&) override { Unimplemented("GranteeResetPassword"); }
  void GranteeChangeLanguage(const std::string&, const std::string&) override {
    Unimplemented("GranteeChangeLanguage");
  }
  void SearchAdd(const std::string&, IParameters*, TSearchQueries*) override { Unimplemented("SearchAdd"); }
  void SearchEdit(const std::string&, IParameters*, TSearchQueries*) override { Unimplemented("SearchEdit"); }
  void SearchDelete(const std::string&) override { Unimplemented("SearchDelete"); }
  void SearchGetDefinition(const std::string&, TSearchQueries*) override { Unimplemented("SearchGetDefinition"); }
  void SearchSetDefinition(const std::string&, TSearchQueries*) override { Unimplemented("SearchSetDefinition"); }
  void RightsOnObjectGrant(IDataClass*, const std::string&, const std::string&, const std::string&) override {
    Unimplemented("RightsOnObjectGrant");
  }
  void RightsOnObjectRevoke(IDataClass*, const std::string&, const std::string&, const std::string&) override {
    Unimplemented("RightsOnObjectRevoke");
  }

protected:
  // Every operation that the double does not override calls this with its name.
  virtual void Unimplemented(const char* operation) { RaiseNotImplemented(*this, "TRecordSession", operation); }

private:
  TEmptyAnswer Unanswered(const char* operation) {
    Unimplemented(operation);
    return {};
  }
};

}  // namespace velmoran::test
