// The notes users attach to a data record: TRemarks, the list of one record's notes, read
// with "/record/remark/read" when opened, and TRemark, one note (ID, DAT the creation time in
// UTC, CUSR the creating user, NOTE the text as its UTF-8 bytes). The fields come from
// "remarks.fields" next to the program, read once per process. A list's cache folder is its
// record's folder + "Remarks/", a note's the list's + its ID + "/".
//
// A new note is sent with "/record/remark/add" when it is saved; a stored note cannot be
// changed: editing it raises "A stored note cannot be changed." before anything changes.
// Only the user who created a note may delete it ("You can delete only the notes you
// created!"); the server knows a note by its record and its date.
//
// Ownership: counted; a list and its notes know their data record (not counted: the record
// outlives them).
//
// Threads: one thread at a time.
#pragma once

#include <string>

#include "client/records/contracts/record_part.h"
#include "common/model/record.h"
#include "common/model/records.h"

namespace velmoran {

class IGrantee;
class TDataRecord;
class TSessionTypedLists;
class TRemarks;

inline constexpr const char* kRemarkFieldsFile = "remarks.fields";

class TRemark : public TRecord, public virtual IRecordPart {
public:
  TRemark(TSessionTypedLists* session, TClassFields* fields, TRemarks* records, TDataRecord* dataRecord);

  std::string ObjectType() const override { return "REMARK"; }
  std::string KeyField() const override { return "ID"; }
  RefPtr<TRecord> CreateRecord() override;

  // NOTE as text; it is stored as the text's UTF-8 bytes (a byte array; a stored text reads
  // as it is).
  std::string GetRemarkAsText() const;
  void SetRemarkAsText(const std::string& text);
  TDateTime GetRemarkDate() const;
  std::string GetCreatorID() const;
  // The creating user of the session's users; null when the session has no such user.
  RefPtr<IGrantee> GetCreator();
  TDataRecord* DataRecord() const noexcept { return fDataRecord; }
  // The record went while the note lived on: it forgets it (client/records/contracts/record_part.h);
  // saving or deleting it then raises.
  void RecordGone() noexcept override;
  // The list's folder + the note's ID (confined below it); the cache root's without a record.
  std::string CacheDir() override;

protected:
  void BeforeEdit() override;
  void BeforeSave(bool& allowSave) override;
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override;

private:
  friend class TRemarks;  // gives a new note its creator, the logged user
  TSessionTypedLists& OwnSession() const;

  TDataRecord* fDataRecord;  // not counted; null once RecordGone
  bool fRecordGone = false;
  RefPtr<IGrantee> fCreator;
};

class TRemarks : public TRecords, public virtual IRecordPart {
public:
  TRemarks(TSessionTypedLists* session, TDataRecord* dataRecord);

  std::string ObjectType() const override { return "REMARK"; }
  std::string KeyField() const override { return "ID"; }
  RefPtr<TRecords> CreateRecords() override;
  RefPtr<TRecord> CreateRecord() override;
  // Only a list of notes is accepted.
  void Assign(TRecords* source) override;
  // Reads the record's notes once.
  void Open() override;
  TRemark* GetRemark(int32_t index) const { return Get<TRemark>(index); }
  TDataRecord* DataRecord() const noexcept { return fDataRecord; }
  // The record went while the list lived on: the list and its notes forget it; opening it
  // again raises.
  void RecordGone() noexcept override;
  // The record's folder + "Remarks/"; the cache root's without a record.
  std::string CacheDir() override;

protected:
  // ID, DAT (now, UTC), CUSR the logged user's ID, NOTE the empty text.
  void AfterAdd(TRecord* record) override;

private:
  TSessionTypedLists* fOwner;          // not counted
  TDataRecord* fDataRecord;  // not counted; null once RecordGone
  bool fRecordGone = false;
};

}  // namespace velmoran
