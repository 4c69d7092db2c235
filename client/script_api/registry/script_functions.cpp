/*
 * Registers the global script functions on an engine by walking a fixed table of names and
 * registration functions. The name in a row only labels it: the name scripts see is the one the
 * registration function itself passes to the engine, so both must be changed together.
 */
#include "client/script_api/registry/script_functions.h"

#include "client/script_api/query/sql_functions.h"
#include "client/script_api/session/session_functions.h"

namespace velmoran {

const std::vector<TScriptFunctionRow>& ScriptFunctionTable() {
  static const std::vector<TScriptFunctionRow> kFunctions = {
      {"sendMessage", &RegisterSendMessageFunction},
      {"executeSQL", &RegisterExecuteSQLFunction},
      {"executeSQLProcedure", &RegisterExecuteSQLProcedureFunction},
      {"restartServer", &RegisterRestartServerFunction},
      {"endSession", &RegisterEndSessionFunction},
      {"runAppOnServer", &RegisterRunAppOnServerFunction},
      {"schedulerCheck", &RegisterSchedulerCheckFunction},
  };
  return kFunctions;
}

void RegisterScriptFunctions(Tv8Engine& engine) {
  for (const TScriptFunctionRow& row : ScriptFunctionTable())
    if (row.registration) row.registration(engine);
}

}  // namespace velmoran
