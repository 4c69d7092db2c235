/*
 * Registers two script functions that run an SQL statement or a named procedure and hand the
 * resulting records back to script. Both take the same path: the parameters are checked and
 * copied, the calling context gives the session, a transaction is chosen, and the session's login
 * state runs the text over the storages. The helpers keep no state between calls, so both lists
 * are built anew for each one.
 */
#include "client/script_api/query/sql_functions.h"

#include <string>
#include <vector>

#include "client/binding/engine/type_helper.h"
#include "client/binding/engine/v8_engine.h"
#include "client/binding/handles/script_handles.h"
#include "client/marshalling/class_template_of.h"
#include "client/marshalling/global_function_template.h"
#include "client/marshalling/script_calls.h"
#include "client/records/contracts/record_session.h"
#include "client/records/list/data_records.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/session_sql.h"
#include "common/base/var_utils.h"
#include "common/contracts/transaction_contract.h"
#include "common/model/parameters.h"
#include "common/query/storage_interface.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// The storage objects of an array, in order; nothing for any other value.
TStorageArray StoragesOf(const Variant& value) {
  TStorageArray storages;
  // Skips an element that is not a storage object and keeps the order of the rest: [a, "x", b]
  // gives [a, b].
  auto take = [&](const Variant& element) {
    if (RefPtr<IStorage> storage = TTypeHelper::VariantAsInterface<IStorage>(element)) storages.push_back(storage);
  };
  if (value.IsArray()) {
    for (size_t i = 0; i < value.ArrayCount(); ++i) take(value.Element(i));
    return storages;
  }
  // A script array arrives as its object: a storage object itself has no "length".
  auto* array = TTypeHelper::VariantAsObject<Tv8JsObject>(value);
  // Neither a native array nor a script object: the empty list goes on to the session, with no
  // error raised here.
  if (!array) return storages;
  const Variant length = Tv8ObjectHelper::Get<Variant>(array, "length");
  for (int32_t i = 0; VarHasValue(length) && i < V2Int(length, 0); ++i)
    take(Tv8ObjectHelper::Get<Variant>(array, std::to_string(i)));
  return storages;
}

// The Parameter objects after the statement, in order. A value of any other kind has no
// name to travel under: it is refused, never left out.
RefPtr<TParameters> ParametersOf(const char* function, const std::vector<Variant>& values) {
  RefPtr<TParameters> parameters(New<TParameters>());
  for (size_t i = 0; i < values.size(); ++i) {
    auto* parameter = TTypeHelper::VariantAsObject<TParameter>(values[i]);
    // Script counts arguments from 1, and the storages and the statement are the first two, so
    // values[0] is reported as argument 3.
    if (!parameter)
      RaiseScriptRefusal(std::string(function) + "(): argument " + std::to_string(i + 3) +
                      " is not a Parameter. Wrap the value in a Parameter: new Parameter(name, value).");
    parameters->Add(parameter->GetName(), parameter->GetValue(), parameter->GetKind());
  }
  return parameters;
}

// The scope transaction comes first, so the call joins the work the session has under way; one is
// acquired only without it. The caller must hold the reference while the SQL runs.
RefPtr<ITransaction> TransactionOf(TSessionCachesAndSettings& session) {
  RefPtr<ITransaction> transaction = session.ScopeTransaction();
  return transaction ? transaction : session.RecordGateway().op()->AcquireTransaction();
}

}  // namespace

void RegisterExecuteSQLFunction(Tv8Engine& engine) {
  engine.Function<RefPtr<TDataRecords>, Variant, std::string, TRest<Variant>>(
      "executeSQL",
      [](Tv8Context* context, const Variant& storages, const std::string& sql, const std::vector<Variant>& params) {
        // Done first, so that a wrong argument is refused before a transaction is acquired.
        RefPtr<TParameters> parameters = ParametersOf("executeSQL", params);
        auto& session = ScriptRole<TSessionCachesAndSettings>(context);
        RefPtr<ITransaction> transaction = TransactionOf(session);
        // The session gets plain pointers; the two local references keep the parameters and the
        // transaction alive through the call.
        return session.LoginState().ExecuteSQL(StoragesOf(storages), sql, parameters.get(), transaction.get());
      },
      "");
}

void RegisterExecuteSQLProcedureFunction(Tv8Engine& engine) {
  engine.Function<RefPtr<TDataRecords>, Variant, std::string, TRest<Variant>>(
      "executeSQLProcedure",
      [](Tv8Context* context, const Variant& storages, const std::string& procedure,
         const std::vector<Variant>& params) {
        // Same order as in executeSQL; the name given here serves the refusal's text.
        RefPtr<TParameters> parameters = ParametersOf("executeSQLProcedure", params);
        auto& session = ScriptRole<TSessionCachesAndSettings>(context);
        RefPtr<ITransaction> transaction = TransactionOf(session);
        return session.LoginState().ExecuteSQLProcedure(StoragesOf(storages), procedure, parameters.get(),
                                                        transaction.get());
      },
      "");
}

}  // namespace velmoran
