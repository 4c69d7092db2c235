/*
 * Creates the stores in the order in which they are asked and passes a request to the first one
 * that serves it. The list owns the stores, and each answering store gets a context through which
 * it can reach the others.
 */
#include "testserver/store_list.h"

#include "testserver/class_store.h"
#include "testserver/dependency_store.h"
#include "testserver/document_store.h"
#include "testserver/generator_store.h"
#include "testserver/grantee_store.h"
#include "testserver/lock_store.h"
#include "testserver/query_store.h"
#include "testserver/record_store.h"
#include "testserver/remark_store.h"
#include "testserver/search_store.h"
#include "testserver/server_services_store.h"
#include "testserver/settings_store.h"
#include "testserver/storage_store.h"
#include "testserver/transaction_store.h"
#include "testserver/version_store.h"

namespace velmoran::testserver {

StoreList::StoreList() {
  // The reference stays valid while the vector grows, because it refers to the heap object and not
  // to the vector's element.
  auto& transactions = Add<TransactionStore>();
  Add<ClassStore>();  // before the records: it answers the record requests of "SYS$CLASS"
  Add<RecordStore>(transactions);
  Add<VersionStore>();  // before the documents: it answers the file lists of archived versions
  Add<DocumentStore>();
  Add<GranteeStore>();
  Add<SettingsStore>();
  Add<StorageStore>();
  Add<SearchStore>();
  Add<DependencyStore>();
  Add<GeneratorStore>();
  Add<RemarkStore>();
  Add<ServerServicesStore>();
  Add<QueryStore>();
  Add<LockStore>();
}

std::optional<StoreAnswer> StoreList::Answer(const RequestRecord& request, const std::string& user) {
  // The context holds references and lives for this one call, so a store must not keep it.
  for (const auto& store : fStores)
    if (store->Serves(request)) return store->Answer(request, StoreContext{*this, user});
  return std::nullopt;
}

}  // namespace velmoran::testserver
