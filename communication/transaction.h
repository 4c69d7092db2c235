// TTransaction: a server transaction of the communication session (ITransaction): the
// server's transaction id and the nesting rules of TTransactionNesting. The outermost
// Start asks the server for an id ("/transaction/start", sending the current id as "tid"
// and "transactionId") and lists the transaction in the session's open transactions; the
// outermost Commit or Rollback ends it on the server and takes it off the list, keeping
// the id. Commit at level 0 raises ETransactionNotStarted and sends nothing; Rollback at
// level 0 does nothing; the level never goes below 0. The session lists its open
// transactions in a TTransactions (common/contracts/transaction_list.h).
//
// TTransactionQuery is the query of a transaction: the query model's TQuery, whose
// execution operations become requests carrying the transaction's id. Insert, update and
// delete first check the user's right on the query's root class and refuse storages that
// are not working storages, before anything is sent.
//
// TTransactionSchema is the schema of a data class in a storage as a transaction reads,
// turns into data-definition text and writes it. It keeps the schema's text form as the
// server sends it ("SCHDATA"); the storage and the data class are required.
//
// Threads: a transaction is used by one thread at a time; its id is atomic so that other
// threads may look it up while it starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/contracts/transaction_contract.h"
#include "common/contracts/transaction_list.h"
#include "common/contracts/transaction_nesting.h"
#include "common/query/query.h"
#include "common/query/schema.h"
#include "communication/request_catalogue.h"

namespace velmoran {

class TClientSession;

class TTransaction : public TInterfacedObject, public virtual ITransaction {
public:
  // The session is not counted: it outlives the transactions it hands out.
  explicit TTransaction(TClientSession* session) : fSession(session) {}

  int64_t ID() override { return fID.load(); }
  std::string Name() override { return std::to_string(fID.load()); }
  bool InTransaction() override { return fNesting.InTransaction(); }
  int32_t Level() const { return fNesting.Level(); }
  void Start() override;
  void Commit() override;
  void Rollback() override;

  RefPtr<IQuery> Query() override;
  RefPtr<IQuery> Query(const TStorageArray& storages, const std::string& tableName, const std::string& alias,
                       bool checkSecurity) override;
  RefPtr<IQuery> Query(const TStorageArray& storages, IDataClass* dataClass, const std::string& alias,
                       bool checkSecurity) override;
  RefPtr<IData> ExecuteProcedure(const TStorageArray& storages, const std::string& procedureName,
                                 IParameters* parameters) override;
  RefPtr<IData> ExecuteProcedure(const TStorageArray& storages, const std::string& procedureName,
                                 const std::vector<TParameterRec>& parameters) override;
  RefPtr<IData> ExecuteSQL(const TStorageArray& storages, const std::string& sql, IParameters* parameters) override;
  RefPtr<IData> ExecuteSQL(const TStorageArray& storages, const std::string& sql,
                           const std::vector<TParameterRec>& parameters) override;
  RefPtr<ISchema> Schema(IStorage* storage, IDataClass* dataClass) override;

  TClientSession* Session() const { return fSession; }

private:
  void ServerStart();
  void ServerEnd(bool commit);
  void Leave();

  TClientSession* fSession;
  TTransactionNesting fNesting;
  std::atomic<int64_t> fID{0};
};

// The query of a transaction: holds one reference to its transaction.
// Not nested as TTransaction::TQuery: inside TTransaction that name would hide the query model's TQuery.
class TTransactionQuery : public TQuery {
public:
  TTransactionQuery(TTransaction* transaction, const TQueryStorageArray& storages, const std::string& table,
                    const std::string& alias, bool checkSecurity);
  TTransactionQuery(TTransaction* transaction, const TQueryStorageArray& storages, IDataClass* dataClass,
                    const std::string& alias, bool checkSecurity);
  // An empty query of the transaction, for a copy read from another query's text (FromString).
  explicit TTransactionQuery(TTransaction* transaction);

  bool Exists() override;
  RefPtr<IData> ReadData() override;
  TQueryDataArray ReadDataMany() override;
  std::function<TQueryDataArray()> PrepareReadDataMany() override;
  void InsertData() override;
  void UpdateData() override;
  void DeleteData() override;
  TSQLs ReadSQLs() override;

  // Refuses, for an insert, update or delete (the operation's name), every storage of the
  // query that is not a working storage.
  static void CheckWorkingStorages(const TQueryStorageArray& storages, const std::string& operation);

private:
  // The read of many: the query (an object parameter) and the storages' names.
  static TQueryDataArray SendReadDataMany(TTransaction* transaction, const Variant& query, const Variant& storages);
  // The right on the root class and the working storages, then the request.
  void Change(const char* right, const char* operation, TCatalogueOp op);

  RefPtr<TTransaction> fTransaction;
};

// The schema of a transaction: a schema of the class in the storage that reads, writes and
// makes its data-definition text through the transaction, holding one reference to it.
// Not nested as TTransaction::TSchema: inside TTransaction that name would hide the schema model's TSchema.
class TTransactionSchema : public TSchema {
public:
  // Raises EArgumentException for a nil storage or data class.
  TTransactionSchema(TTransaction* transaction, IStorage* storage, IDataClass* dataClass);

  // Loads the tables from "SCHDATA" (no tables when the server sends none).
  void Read() override;
  // The data-definition text the server makes of the schema (empty when it sends none).
  std::string DDL() override;
  void Write() override;

private:
  std::string Post(TCatalogueOp op);

  RefPtr<TTransaction> fTransaction;
};

}  // namespace velmoran
