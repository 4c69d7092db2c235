// The transaction contract: a server transaction of one session (ITransaction) and the
// session's list of open transactions (ITransactions).
//
// A transaction counts how deeply it is started. Only the outermost Start reaches the
// server and enters the session's open transactions; only the outermost Commit or
// Rollback ends it there and takes it off the list. Inner levels only count, so code that
// opens its own level inside a caller's (a record saving its details) leaves the decision
// to the outermost caller. An inner Rollback marks the transaction rollback-only: the
// outermost Commit then rolls back on the server and raises ETransactionRolledBack, so
// work that inner code rolled back is never committed (TTransactionNesting implements
// these rules for every ITransaction).
//
// Threads: ITransactions is safe to call from several threads; a single ITransaction is
// not synchronised and is used by one caller at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/contracts/interfaces_ahead.h"
#include "common/contracts/storage_array.h"
#include "common/base/types.h"
#include "common/contracts/transaction_nesting.h"
#include "common/base/variant.h"

namespace velmoran {

class IParameters;

class ITransaction : public virtual IBaseInterface {
public:
  // The server's transaction identifier; 0 until started.
  virtual int64_t ID() = 0;
  // The identifier as decimal text.
  virtual std::string Name() = 0;
  // True while the nesting level is above 0.
  virtual bool InTransaction() = 0;
  virtual void Start() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;

  // A new, empty query bound to this transaction and its session (no storages, no table,
  // security checks on).
  virtual RefPtr<IQuery> Query() = 0;
  virtual RefPtr<IQuery> Query(const TStorageArray& storages, const std::string& tableName,
                               const std::string& alias, bool checkSecurity) = 0;
  virtual RefPtr<IQuery> Query(const TStorageArray& storages, IDataClass* dataClass,
                               const std::string& alias, bool checkSecurity) = 0;

  // Run inside this transaction through the session's ExecuteSQLProcedure / ExecuteSQL.
  // The pair overloads turn the pairs into parameters in their order. SQL texts travel as
  // given; values travel only as bound parameters.
  virtual RefPtr<IData> ExecuteProcedure(const TStorageArray& storages, const std::string& procedureName,
                                         IParameters* parameters) = 0;
  virtual RefPtr<IData> ExecuteProcedure(const TStorageArray& storages, const std::string& procedureName,
                                         const std::vector<TParameterRec>& parameters) = 0;
  virtual RefPtr<IData> ExecuteSQL(const TStorageArray& storages, const std::string& sql,
                                   IParameters* parameters) = 0;
  virtual RefPtr<IData> ExecuteSQL(const TStorageArray& storages, const std::string& sql,
                                   const std::vector<TParameterRec>& parameters) = 0;

  // A new schema object bound to this transaction, its session, the storage and the class.
  virtual RefPtr<ISchema> Schema(IStorage* storage, IDataClass* dataClass) = 0;
};

class ITransactions : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  // The transaction at a position; an index outside the list raises the list's range error.
  virtual RefPtr<ITransaction> Get(int32_t index) = 0;
  // The first transaction whose ID equals id; empty when none.
  virtual RefPtr<ITransaction> GetByID(int64_t id) = 0;
  virtual void Append(ITransaction* transaction) = 0;
  // Removes the transaction when present.
  virtual void Remove(ITransaction* transaction) = 0;
};

}  // namespace velmoran
