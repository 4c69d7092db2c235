// The session's typed SQL (TSessionLoginState::ExecuteSQL<T> and ExecuteSQLProcedure<T>, and
// the bodies they share): a statement or a stored procedure run through the communication
// session, its result rows returned as a read-only, opened record list of a new temporary
// data class named "__anonymous_<key>" whose fields are the result's columns (text fields,
// script names beginning with a lower-case letter), with its script classes evaluated in the
// session's context (client/session/script_objects/temporary_data_class.h).
//
// The logged user must hold the right "sql" (unknown rights not granted); otherwise the
// access-denied error is raised and nothing is sent. A statement that returns no data gives
// null and makes no class.
//
// Threads: any thread (the asynchronous script members call it on the task pool); the
// evaluations run on the context's thread.
#pragma once

#include <string>
#include <type_traits>

#include "client/records/list/data_records.h"
#include "client/session/roles/login_state.h"
#include "common/base/smart_pointer.h"
#include "common/contracts/storage_array.h"

namespace velmoran {

class IParameters;
class ITransaction;

// The bodies of the two members, for the list class they make.
RefPtr<TDataRecords> ExecuteSQLRecords(TSessionLoginState& session, const TStorageArray& storages, const std::string& sql,
                                       IParameters* parameters, ITransaction* transaction);
RefPtr<TDataRecords> ExecuteSQLProcedureRecords(TSessionLoginState& session, const TStorageArray& storages,
                                                const std::string& procedure, IParameters* parameters,
                                                ITransaction* transaction);

template <class T>
RefPtr<T> TSessionLoginState::ExecuteSQL(const TStorageArray& storages, const std::string& sql, IParameters* parameters,
                                         ITransaction* transaction) {
  static_assert(std::is_base_of_v<T, TDataRecords>, "the rows come as a TDataRecords");
  return RefPtr<T>(ExecuteSQLRecords(*this, storages, sql, parameters, transaction).get());
}

template <class T>
RefPtr<T> TSessionLoginState::ExecuteSQLProcedure(const TStorageArray& storages, const std::string& procedure,
                                                  IParameters* parameters, ITransaction* transaction) {
  static_assert(std::is_base_of_v<T, TDataRecords>, "the rows come as a TDataRecords");
  return RefPtr<T>(ExecuteSQLProcedureRecords(*this, storages, procedure, parameters, transaction).get());
}

}  // namespace velmoran
