// What the data record tests share: a data class of notes (ID, CLS, STATUS, CUSR, OUSR,
// MUSR, CDAT, MDAT, RHASH, NAME, AMOUNT, MEMO) with chosen flags, a recording session, a
// data record list that stands in for the real one (transaction, master, withheld rights,
// saving switch), stored and new records, and a subscriber that logs the permanent events.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/records/contracts/access_denied.h"
#include "client/records/core/data_class_flags.h"
#include "client/records/core/data_record.h"
#include "client/records/relations/data_record_detail_relations.h"
#include "common/base/date_time.h"
#include "common/model/records.h"
#include "support/class_model_helpers.h"
#include "support/fake_record_session.h"
#include "support/record_event_recorder.h"

namespace velmoran::test {

// A data record list as far as its records ask: every answer is a settable member.
// ApplyChanges deletes its deleted records on the server and saves its changed ones with
// Saving on, as the real list does.
class TTestDataRecords : public TRecords, public virtual IDataRecordList {
public:
  TTestDataRecords(TRecordSession* session, TDataClass* dataClass);
  ~TTestDataRecords() override;

  RefPtr<TRecords> CreateRecords() override;
  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "DATA"; }
  std::string KeyField() const override { return "ID"; }

  // A master-dependent list answers its master's transaction.
  RefPtr<ITransaction> GetTransaction() override {
    if (MasterDependent && Master) return Master->GetTransaction();
    return Transaction;
  }
  TDataRecordsOptions* GetOptions() override { return Options.get(); }
  bool Saving() override { return fSaving; }
  bool IsMasterDependent() override { return MasterDependent; }
  TDataRecord* GetMasterRecord() override { return Master; }
  void DoEditMaster() override {
    EditMasterCalls++;
    if (MasterDependent && Master && !Master->IsEditing()) Master->TRecord::Edit();
  }
  TRights DataDenyRights() override { return DenyRights; }
  bool DisableSecurity() override { return SecurityOff; }
  bool IsChanged() override { return DeletedCount() > 0 || IsChangedLocally(); }
  bool IsModified() override { return DeletedCount() > 0 || IsModifiedLocally(); }
  bool IsChangedLocally() override {
    for (int32_t k = 0; k < Count(); ++k)
      if (Get(k)->IsChanged()) return true;
    return false;
  }
  bool IsModifiedLocally() override {
    for (int32_t k = 0; k < Count(); ++k)
      if (Get(k)->IsModified()) return true;
    return false;
  }
  void ApplyChanges() override {
    fSaving = true;
    try {
      for (int32_t k = 0; k < DeletedCount(); ++k) GetDeleted<TDataRecord>(k)->DeleteRecord();
      ClearDeleted();
      for (int32_t k = 0; k < Count(); ++k)
        if (Get(k)->IsChanged()) Get(k)->Save();
    } catch (...) {
      fSaving = false;
      throw;
    }
    fSaving = false;
  }

  RefPtr<ITransaction> Transaction;
  RefPtr<TDataRecordsOptions> Options;
  bool MasterDependent = false;
  TDataRecord* Master = nullptr;
  TRights DenyRights;
  bool SecurityOff = false;
  int32_t EditMasterCalls = 0;

private:
  TRecordSession* fSession;
  RefPtr<TDataClass> fDataClass;
  bool fSaving = false;
};

// The notes class: system fields, then NAME (caption), AMOUNT (integer) and MEMO; the
// document flag adds the version fields, the monitored flag the access fields.
RefPtr<TDataClass> NotesClass(TRecordSession& session, uint32_t flags, const std::string& name = "NOTE");

inline uint32_t Flags(std::initializer_list<TDataClassFlag> bits) {
  uint32_t flags = 0;
  for (TDataClassFlag b : bits) flags |= DataClassFlag(b);
  return flags;
}

// The values of a stored record as the server gave them.
void FillStored(TDataRecord& r, const std::string& id);

// Subscribes to a record or list and logs the permanent events besides the base ones.
class TPermanentRecorder : public testing::TEventRecorder,
                           public virtual IOnBeforePermanentAdd,
                           public virtual IOnAfterPermanentAdd,
                           public virtual IOnBeforePermanentChange,
                           public virtual IOnAfterPermanentChange,
                           public virtual IOnBeforePermanentDelete,
                           public virtual IOnAfterPermanentDelete {
public:
  TPermanentRecorder(std::string name, testing::EventLog* log) : TEventRecorder(name, log), fName(name), fLog(log) {}
  void OnBeforePermanentAdd(TDataRecord*) override { Write("BeforePermanentAdd"); }
  void OnAfterPermanentAdd(TDataRecord*) override { Write("AfterPermanentAdd"); }
  void OnBeforePermanentChange(TDataRecord*) override { Write("BeforePermanentChange"); }
  void OnAfterPermanentChange(TDataRecord*) override { Write("AfterPermanentChange"); }
  void OnBeforePermanentDelete(TDataRecord*) override { Write("BeforePermanentDelete"); }
  void OnAfterPermanentDelete(TDataRecord*) override { Write("AfterPermanentDelete"); }

private:
  void Write(const std::string& event) {
    if (OnEvent) OnEvent(event);
    fLog->push_back(fName + ":" + event);
  }
  std::string fName;
  testing::EventLog* fLog;
};

// The class's own ACL (the rights the logged user holds on the class), evaluated anew.
void SetClassAcl(TDataClass& c, const std::string& acl);

// A session, a class and a list, with helpers for records in the list.
struct DataRecordsFixture {
  explicit DataRecordsFixture(uint32_t flags);
  ~DataRecordsFixture();
  // A stored record (status unmodified) appended to the list.
  RefPtr<TDataRecord> Stored(const std::string& id);
  // A new record added to the list (status new, in edit), with its ID set.
  RefPtr<TDataRecord> Added(const std::string& id);

  // Another class of the test whose ACL grants the logged user every right.
  RefPtr<TDataClass> Granted(RefPtr<TDataClass> c);

  TFakeRecordSession session;
  RefPtr<TDataClass> dataClass;
  RefPtr<TTestDataRecords> list;
};

// A master of a class with details, with one new line in its master-dependent list.
struct MasterFixture : DataRecordsFixture {
  MasterFixture();
  ~MasterFixture();
  void Attach(TDataRecord& master);
  RefPtr<TDataClass> lines;
  RefPtr<TTestDataRecords> details;
  RefPtr<TDataRecord> line;
};

}  // namespace velmoran::test
