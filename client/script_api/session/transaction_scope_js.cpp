/*
 * Gives scripts a transaction object: construction calls Open with the caches-and-settings role of
 * the calling context, and commit and rollback pass straight through to the native object. No
 * state is kept here, so what a repeated call does is up to TTransactionScopeJS.
 */
#include "client/script_api/session/transaction_scope_js.h"

#include <string>

#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/chain/script_role.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/script_objects/transaction_scope.h"

namespace velmoran {

void RegisterTransactionScopeChain(Tv8Engine& engine) {
  ScriptClassOf<TTransactionScopeJS>(engine, "TransactionScope")
      .New([](Tv8Context* context, const std::string&, void*) -> TTransactionScopeJS* {
        return TTransactionScopeJS::Open(ScriptRole<TSessionCachesAndSettings>(context));
      })
      .Function<void>(
          "commit", [](Tv8Context*, TTransactionScopeJS* scope) { scope->Commit(); }, "commit(): void")
      .Function<void>(
          "rollback", [](Tv8Context*, TTransactionScopeJS* scope) { scope->Rollback(); }, "rollback(): void");
}

}  // namespace velmoran
