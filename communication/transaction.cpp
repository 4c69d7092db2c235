/*
 * Turns transaction, query and schema operations into catalogue calls on the session's connection,
 * with the transaction passed to each call. SQL and procedures go through the session instead,
 * again with the transaction. A start takes the id from the server's answer and joins the
 * session's list, and Leave takes the transaction off it. Query and schema objects hold on to
 * their transaction and reach the connection through it. Reads send the query as a nested object,
 * while data changes and ReadSQLs send its text.
 */
#include "communication/transaction.h"

#include <memory>

#include "common/base/format.h"
#include "common/model/parameters.h"
#include "communication/session_socket.h"
#include "platform/exception.h"

namespace velmoran {

// ---- TTransaction --------------------------------------------------------------------------------

void TTransaction::ServerStart() {
  // The current fID goes out and the id in the answer replaces it. The transaction joins the
  // session's list only afterwards, so if the call or reading its result throws, the list stays as
  // it was.
  TCatalogueCall call(fSession->Connection(), TCatalogueOp::TransactionStart, this);
  call.Run({Variant(fID.load())});
  fID.store(call.Result("transactionId").AsInt64());
  fSession->Transactions()->Append(this);
}

// The request has no parameters of its own; the call gets the transaction as `this`. The session's
// list is not touched here, because Leave is handed to fNesting as a separate step.
void TTransaction::ServerEnd(bool commit) {
  TCatalogueCall(fSession->Connection(), commit ? TCatalogueOp::TransactionCommit : TCatalogueOp::TransactionRollback,
                 this)
      .Run({});
}

void TTransaction::Leave() { fSession->Transactions()->Remove(this); }

void TTransaction::Start() {
  fNesting.Start([this] { ServerStart(); });
}

// Both endings are handed over, so fNesting is able to finish a commit with a server rollback;
// Rollback below offers it no commit.
void TTransaction::Commit() {
  fNesting.Commit([this] { ServerEnd(true); }, [this] { ServerEnd(false); }, [this] { Leave(); });
}

void TTransaction::Rollback() {
  fNesting.Rollback([this] { ServerEnd(false); }, [this] { Leave(); });
}

namespace {

RefPtr<TParameters> ToParameters(const std::vector<TParameterRec>& records) {
  RefPtr<TParameters> params(New<TParameters>());
  for (const TParameterRec& r : records) params->Add(r.Name, r.Value);
  return params;
}

}  // namespace

RefPtr<IQuery> TTransaction::Query() { return Query(TStorageArray(), std::string(), std::string(), true); }

RefPtr<IQuery> TTransaction::Query(const TStorageArray& storages, const std::string& tableName,
                                   const std::string& alias, bool checkSecurity) {
  return RefPtr<IQuery>(New<TTransactionQuery>(this, storages, tableName, alias, checkSecurity));
}

RefPtr<IQuery> TTransaction::Query(const TStorageArray& storages, IDataClass* dataClass, const std::string& alias,
                                   bool checkSecurity) {
  return RefPtr<IQuery>(New<TTransactionQuery>(this, storages, dataClass, alias, checkSecurity));
}

RefPtr<ISchema> TTransaction::Schema(IStorage* storage, IDataClass* dataClass) {
  return RefPtr<ISchema>(New<TTransactionSchema>(this, storage, dataClass));
}

RefPtr<IData> TTransaction::ExecuteProcedure(const TStorageArray& storages, const std::string& procedureName,
                                             IParameters* parameters) {
  return fSession->ExecuteSQLProcedure(this, storages, procedureName, parameters);
}

RefPtr<IData> TTransaction::ExecuteProcedure(const TStorageArray& storages, const std::string& procedureName,
                                             const std::vector<TParameterRec>& parameters) {
  // The temporary RefPtr lives until the end of the full expression, so the raw pointer stays
  // valid for the whole call. The ExecuteSQL overload for records relies on the same.
  return ExecuteProcedure(storages, procedureName, ToParameters(parameters).get());
}

RefPtr<IData> TTransaction::ExecuteSQL(const TStorageArray& storages, const std::string& sql,
                                       IParameters* parameters) {
  return fSession->ExecuteSQL(this, storages, sql, parameters);
}

RefPtr<IData> TTransaction::ExecuteSQL(const TStorageArray& storages, const std::string& sql,
                                       const std::vector<TParameterRec>& parameters) {
  return ExecuteSQL(storages, sql, ToParameters(parameters).get());
}

// ---- TTransactionQuery -----------------------------------------------------------------------------

TTransactionQuery::TTransactionQuery(TTransaction* transaction, const TQueryStorageArray& storages,
                                     const std::string& table, const std::string& alias, bool checkSecurity)
    : TQuery(transaction->Session(), storages, table, alias, checkSecurity), fTransaction(transaction) {}

TTransactionQuery::TTransactionQuery(TTransaction* transaction, const TQueryStorageArray& storages,
                                     IDataClass* dataClass, const std::string& alias, bool checkSecurity)
    : TQuery(transaction->Session(), storages, dataClass, alias, checkSecurity), fTransaction(transaction) {}

// Leaves the TQuery part default-constructed, without the session; PrepareReadDataMany starts its
// copy this way and then fills it with FromString.
TTransactionQuery::TTransactionQuery(TTransaction* transaction) : fTransaction(transaction) {}

namespace {

// The query itself travels as its nested JSON object.
Variant QueryObject(TQuery* query) { return ObjectParam(static_cast<IQuery*>(query)); }

}  // namespace

bool TTransactionQuery::Exists() {
  TCatalogueCall call(fTransaction->Session()->Connection(), TCatalogueOp::QueryExists, fTransaction.get());
  call.Run({QueryObject(this), GetStorageNames(Storages(), "Exists"), Variant(false)});
  // An answer without "exists" falls back to false.
  return call.Result("exists", Variant(false)).AsBoolean();
}

RefPtr<IData> TTransactionQuery::ReadData() {
  TCatalogueCall call(fTransaction->Session()->Connection(), TCatalogueOp::QueryReadData, fTransaction.get());
  call.Run({QueryObject(this), GetStorageNames(Storages(), "ReadData"), Variant(false)});
  return call.FirstData();
}

// Works from its arguments alone, so a prepared read can call it without the query it came from.
// ReadData sends false as the last parameter and takes the first data; this sends true and takes
// all of it.
TQueryDataArray TTransactionQuery::SendReadDataMany(TTransaction* transaction, const Variant& query,
                                                    const Variant& storages) {
  TCatalogueCall call(transaction->Session()->Connection(), TCatalogueOp::QueryReadDataMany, transaction);
  call.Run({query, storages, Variant(true)});
  return call.EveryData();
}

TQueryDataArray TTransactionQuery::ReadDataMany() {
  return SendReadDataMany(fTransaction.get(), QueryObject(this), GetStorageNames(Storages(), "ReadDataMany"));
}

std::function<TQueryDataArray()> TTransactionQuery::PrepareReadDataMany() {
  // The copy is read from the query's text, which the query's object gives the server
  // unchanged (the text is the object's JSON with the request's own options).
  RefPtr<TTransactionQuery> copy(New<TTransactionQuery>(fTransaction.get()));
  copy->FromString(ToString(), Storages());
  // The names are collected now, so a later change to this query's storages does not reach the
  // prepared read. Copies of the returned function share this one Variant.
  auto storages = std::make_shared<const Variant>(GetStorageNames(Storages(), "ReadDataMany"));
  // Nothing here captures `this`: the function holds its own references to the transaction and the
  // copy, so it can run after this query is gone. Each run sends a new request.
  return [transaction = fTransaction, copy, storages] {
    return SendReadDataMany(transaction.get(), QueryObject(copy.get()), *storages);
  };
}

// Throws at the first storage whose type is not "W", naming it and the operation; an empty list
// passes.
void TTransactionQuery::CheckWorkingStorages(const TQueryStorageArray& storages, const std::string& operation) {
  for (const auto& storage : storages) {
    const std::string name = RequiredName(storage.get(), operation);
    const TStorageType type = storage->GetType();
    if (type != "W")
      throw Exception(Format("%s is %s storage. %s operation can be performed only on working storage.",
                             {Variant("'" + name + "'"), Variant(StorageTypeToStr(type)),
                              Variant("'" + operation + "'")}));
  }
}

// The right is checked only when the query has a root data class, the storages in either case.
// Both checks come before the call, so if one throws, nothing is sent. For UpdateData the right is
// "w", and "Update" is the operation named in a storage error.
void TTransactionQuery::Change(const char* right, const char* operation, TCatalogueOp op) {
  if (RefPtr<IDataClass> root = RootDataClass()) root->CheckRight(right, false);
  CheckWorkingStorages(Storages(), operation);
  TCatalogueCall call(fTransaction->Session()->Connection(), op, fTransaction.get());
  call.Run({Variant(ToString()), GetStorageNames(Storages(), operation)});
}

void TTransactionQuery::InsertData() { Change("c", "Insert", TCatalogueOp::QueryInsertData); }
void TTransactionQuery::UpdateData() { Change("w", "Update", TCatalogueOp::QueryUpdateData); }
void TTransactionQuery::DeleteData() { Change("d", "Delete", TCatalogueOp::QueryDeleteData); }

TSQLs TTransactionQuery::ReadSQLs() {
  TCatalogueCall call(fTransaction->Session()->Connection(), TCatalogueOp::QueryReadSQLs, fTransaction.get());
  call.Run({Variant(ToString()), GetStorageNames(Storages(), "ReadSQLs"), Variant(true)});
  // The select arrives as a single text, while inserts, updates and deletes arrive as arrays and
  // go through TextArrayResult.
  TSQLs sqls;
  sqls.SelectSQL(call.Result("sqls_select").AsString());
  sqls.InsertSQLs(TextArrayResult(call.Result("sqls_inserts")));
  sqls.UpdateSQLs(TextArrayResult(call.Result("sqls_updates")));
  sqls.DeleteSQLs(TextArrayResult(call.Result("sqls_deletes")));
  return sqls;
}

// ---- TTransactionSchema ----------------------------------------------------------------------------

TTransactionSchema::TTransactionSchema(TTransaction* transaction, IStorage* storage, IDataClass* dataClass)
    : TSchema(transaction ? transaction->Session() : nullptr, (RequiredName(storage, "Schema"), storage),
              (RequiredName(dataClass, "Schema"), dataClass)),
      fTransaction(transaction) {}

// One schema request: the storage, the class and, but for the read, the schema's text; the
// "SCHDATA" the server answers (empty when it sends none; a write reads nothing back).
std::string TTransactionSchema::Post(TCatalogueOp op) {
  TCatalogueCall call(fTransaction->Session()->Connection(), op, fTransaction.get());
  const Variant storage(Storage()->GetName()), cls(DataClass()->GetName());
  if (op == TCatalogueOp::SchemaRead)
    call.Run({storage, cls});
  else
    call.Run({storage, cls, Variant(SaveToString())});
  return op == TCatalogueOp::SchemaWrite ? std::string() : call.Result("SCHDATA").AsString();
}

// An empty answer clears the table list, so tables from an earlier read do not linger, and
// LoadFromString is not given an empty text.
void TTransactionSchema::Read() {
  const std::string text = Post(TCatalogueOp::SchemaRead);
  if (text.empty())
    TableList()->Clear();
  else
    LoadFromString(text);
}

// Sends the schema as it stands in memory, including changes not yet written, and returns the
// answer without loading it, so the table list here is not replaced.
std::string TTransactionSchema::DDL() { return Post(TCatalogueOp::SchemaDDL); }

void TTransactionSchema::Write() { Post(TCatalogueOp::SchemaWrite); }

}  // namespace velmoran
