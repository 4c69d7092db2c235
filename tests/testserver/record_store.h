// The test server's records per class. The record store answers:
//  - "/record/add", "/record/edit" and "/record/delete" change the records of "CLS" by
//    "ID" with the name/value pairs of "fields" (an edit merges them); adding a record
//    that exists, or editing or deleting one that does not, is an error, and so is a "tid"
//    that names no open transaction (testserver/transaction_store.h). Each needs its right
//    on the class ("c" to add, "w" to edit, "d" to delete; every right unless SetRights
//    named the class): a missing right is refused with "You do not have '<right>' right
//    granted on <class>" and changes nothing. A change within a transaction is undone by
//    its rollback.
//  - "/record/get" answers the record of "CLS" and "ID" (or none) and "/record/read" every
//    record of "CLS", each as one data frame made by the row encoder; a row view given to
//    AnswerWith shapes each row as it is sent (the stored row stays as it is). A read whose
//    "condition" only joins equalities (or "like" patterns: "%" any run, "_" one character)
//    of a field and one value with "and" answers the records that match them all; any other condition is not evaluated (every record).
//    The rows come in the order of the read's "sort" (testserver/row_order.h).
//    A row whose field "$STORAGE" names a storage lives in that archive storage: a read
//    answers the working rows (those without it) in its first frame and, with
//    "includeArchive" true, the rows of each archive storage in a frame of their own; a read
//    whose "storage" names an archive storage answers only that storage's rows. The row
//    encoder names each frame after its rows' storage (testserver/row_frames.h).
// Other stores change records through Change, within the same transactions, and add undo
// steps of their own to a transaction with OnRollback.
// Not synchronised: the server calls it under its own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testserver/store.h"

namespace velmoran::testserver {

class TransactionStore;

// One stored record: field names with their values as compact JSON, "ID" first.
using StoredRow = std::vector<std::pair<std::string, std::string>>;
// The field's value as compact JSON; empty when the row has no such field.
std::string RowField(const StoredRow& row, const std::string& name);
// The fixture field of a row that lives in an archive storage: the storage's name.
inline constexpr const char kRowStorage[] = "$STORAGE";
// The archive storage the row lives in; empty for a working row.
std::string RowStorage(const StoredRow& row);
// Turns rows into the bytes of one data frame.
using RowEncoder = std::function<std::string(const std::vector<StoredRow>& rows)>;
// A stored row as a read answers it; an empty row leaves the row out of the answer.
using RowView = std::function<StoredRow(const StoredRow& row)>;

class RecordStore : public Store {
public:
  // The record changes join the transactions of `transactions`.
  explicit RecordStore(TransactionStore& transactions) : fTransactions(transactions) {}

  // Whether the path is one of the record requests.
  static bool IsRecordPath(const std::string& path);
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;
  // The answer with each row that a read sends shaped by `view`.
  StoreAnswer AnswerWith(const RequestRecord& request, const RowView& view);

  // Adds (right 'c'), edits ('w': the fields are merged) or deletes ('d') the record `id`
  // of `cls` in the transaction `tid` (0: none), with the checks of the record requests.
  StoreAnswer Change(char right, const std::string& cls, const std::string& id, const StoredRow& fields,
                     int64_t tid);
  // The error for a `tid` that names no open transaction; nothing for 0 (no transaction)
  // and an open one (TransactionStore::Check).
  std::optional<StoreAnswer> CheckTransaction(int64_t tid) const;
  // A step that a rollback of `tid` carries out, in reverse order with the record changes;
  // nothing for tid 0 (TransactionStore::OnRollback).
  void OnRollback(int64_t tid, std::function<void()> undo);

  void SetRowEncoder(RowEncoder encoder) { fEncoder = std::move(encoder); }
  // The rows as one data frame of the row encoder (empty without one).
  std::string Encode(const std::vector<StoredRow>& rows) const;
  std::optional<StoredRow> Record(const std::string& cls, const std::string& id) const;
  // Every record of the class, by id.
  std::vector<StoredRow> Rows(const std::string& cls) const;
  void Put(const std::string& cls, StoredRow row);
  // Sets one field of a stored record, outside any transaction's undo; false when there is
  // no such record.
  bool SetField(const std::string& cls, const std::string& id, const std::string& name, std::string json);
  // The rights of the logged user on a class, as right codes ("cw": add and edit only).
  void SetRights(const std::string& cls, const std::string& rights) { fRights[cls] = rights; }

private:
  using Table = std::map<std::string, StoredRow>;  // by id
  StoreAnswer Read(const RequestRecord& request, const RowView& view);

  TransactionStore& fTransactions;
  std::map<std::string, Table> fClasses;
  std::map<std::string, std::string> fRights;  // by class; a class not named has every right
  RowEncoder fEncoder;
};

}  // namespace velmoran::testserver
