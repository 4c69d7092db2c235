// The global script functions executeSQL and executeSQLProcedure: storages (an array whose
// storage objects are taken in order; anything else gives none), the statement or procedure
// name, then Parameter objects (copied into a new parameter list). They run in the session's
// scope transaction, or a newly acquired one, through the session's typed SQL
// (client/session/session_sql.h) and answer its read-only record list.
//
// Threads: the context's thread.
#pragma once

namespace velmoran {

class Tv8Engine;

// Rows of the table of global functions (client/script_api/registry/script_functions.h).
void RegisterExecuteSQLFunction(Tv8Engine& engine);
void RegisterExecuteSQLProcedureFunction(Tv8Engine& engine);

}  // namespace velmoran
