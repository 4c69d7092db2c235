#include "client/script_api/global/global_functions.h"

#include "client/script_api/query/sql_functions.h"

namespace velmoran {

void RegisterGlobalFunctions(Tv8Engine& engine) {
  // In order: sendMessage, executeSQL, executeSQLProcedure, restartServer, endSession,
  // runAppOnServer, schedulerCheck.
  RegisterSQLFunctions(engine);
}

}  // namespace velmoran
