// TClientSession: the session's transactions and the SQL statements and stored procedures
// run in them.
#include "communication/session_socket.h"

namespace velmoran {

RefPtr<ITransactions> TClientSession::Transactions() { NotSupported("Transactions"); }
RefPtr<ITransaction> TClientSession::AcquireTransaction() { NotSupported("AcquireTransaction"); }
RefPtr<IData> TClientSession::ExecuteSQL(ITransaction*, const TStorageArray&, const std::string&, IParameters*) { NotSupported("ExecuteSQL"); }
RefPtr<IData> TClientSession::ExecuteSQLProcedure(ITransaction*, const TStorageArray&, const std::string&, IParameters*) { NotSupported("ExecuteSQLProcedure"); }

}  // namespace velmoran
