// TClientSession: the session's transactions and the SQL statements and stored procedures
// run in them.
#include "communication/session_socket.h"

#include "communication/request_catalogue.h"
#include "communication/transaction.h"

namespace velmoran {

RefPtr<ITransactions> TClientSession::Transactions() { return fTransactions; }

RefPtr<ITransaction> TClientSession::AcquireTransaction() {
  return RefPtr<ITransaction>(New<TTransaction>(this));
}

namespace {

// Output values of the statement come back in "params" and replace the caller's list.
RefPtr<IData> RunSQL(TSocketClientConnection& connection, TCatalogueOp op, ITransaction* transaction,
                     const TStorageArray& storages, const std::string& text, IParameters* parameters) {
  TCatalogueCall call(connection, op, transaction);
  call.Run({GetStorageNames(storages, CatalogueRow(op).operation), Variant(text), ObjectParam(parameters)});
  if (parameters && call.Has("params")) parameters->FromString(call.Result("params").AsString());
  return call.FirstData();
}

}  // namespace

RefPtr<IData> TClientSession::ExecuteSQL(ITransaction* transaction, const TStorageArray& storages,
                                         const std::string& sql, IParameters* parameters) {
  return RunSQL(*fSocketConnection, TCatalogueOp::ExecuteSQL, transaction, storages, sql, parameters);
}

RefPtr<IData> TClientSession::ExecuteSQLProcedure(ITransaction* transaction, const TStorageArray& storages,
                                                  const std::string& procedureName, IParameters* parameters) {
  return RunSQL(*fSocketConnection, TCatalogueOp::ExecuteSQLProcedure, transaction, storages, procedureName,
                parameters);
}

}  // namespace velmoran
