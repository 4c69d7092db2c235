// The change log of records. A data class that logs changes keeps one row per add, edit or
// delete of its records in its log class (a system class named "LOG$..."): who made the
// change (USR), when (DAT, UTC), its label (LABEL), its kind (ACTION), the changed record
// (RCLS, RID), the changed attributes (RATTRS, the text form of a log attribute list) and
// the master change it was made under (MID).
//
// TLogChange is one row; TLogChanges is the log of one record (the rows whose RID is the
// record's ID) or the detail changes of one change (the rows whose MID is the change's ID).
// A list of a record or change reads at most its 15 newest rows, newest first; a list of the
// log class alone reads as any record list.
//
// Ownership: counted. A row keeps its parsed attributes and its detail-change list once
// made; a list does not count the record or change it was made for, which outlive it (the
// record keeps its change log, a change its detail changes).
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "common/model/attributes.h"
#include "common/model/grantee_interfaces.h"

namespace velmoran {

class TLogChanges;

class TLogChange : public TDataRecord {
public:
  TLogChange(TRecordSession* session, IDataClass* logClass, IRecordList* records);
  ~TLogChange() override;

  // The name of the log class that entries made by scripts go to.
  static constexpr const char* kDefaultLogClass = "LOG$DEFAULT";
  // The session's default log class; a session without it raises EClientError.
  static TDataClass* DefaultLogClass(TRecordSession* session);

  RefPtr<TRecord> CreateRecord() override;

  // The session's user named by USR; null when there is none.
  RefPtr<IUser> ChangedBy();
  // DAT; the empty date when DAT is empty.
  TDateTime ChangeTime() const;
  std::string Label() const;
  std::string ChangeAction() const;
  std::string DataDataClass() const;
  std::string DataID() const;
  // RATTRS parsed on first use and kept. A text that cannot be parsed raises the parser's
  // error and keeps nothing, so that the next call parses again.
  ILogAttributes* ChangedAttributes();
  // The changes made under this one, read on first use and kept.
  TLogChanges* DetailChanges();

private:
  std::string Text(const char* field) const;

  RefPtr<TLogAttributes> fAttributes;
  RefPtr<TLogChanges> fDetailChanges;
};

class TLogChanges : public TDataRecords {
public:
  // The log of the record, in its class's log class (without the archive).
  TLogChanges(TRecordSession* session, TDataRecord* record);
  // The detail changes of the change, in the change's own class (without the archive).
  TLogChanges(TRecordSession* session, TLogChange* change);
  // Any rows of the log class (a query's or a relation's list): no row limit of its own; its
  // records withhold the rights.
  TLogChanges(TRecordSession* session, IDataClass* logClass, const TRights& dataDenyRights);

  // Every list reads at most this many rows.
  static constexpr int32_t kMaxChanges = 15;

  TLogChange* Get(int32_t index) const { return TRecords::Get<TLogChange>(index); }
  TDataRecord* Record() const noexcept { return fRecord; }
  TLogChange* LogChange() const noexcept { return fLogChange; }

  RefPtr<TRecord> CreateRecord() override;
  // A new list of the same record, or of the same change.
  RefPtr<TRecords> CreateRecords() override;
  // The rows naming the record (RID) or the change (MID), newest first; nothing of its own
  // for a list of the log class alone.
  void BeforeOpen(RefPtr<ICondition>& condition, RefPtr<ISorting>& sorting) override;

private:
  TDataRecord* fRecord = nullptr;     // not counted
  TLogChange* fLogChange = nullptr;   // not counted
};

}  // namespace velmoran
