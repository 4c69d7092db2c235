// The client object's session operations: the lists, files, searches and transactions it
// hands out beside the records.
#include "client/application/app/application_cache.h"
#include "client/documents/new_file.h"
#include "programs/velmoran_command/orv_client.h"

namespace velmoran {

std::string TOrvClient::CheckForOpenedSessions() {
  return fSession->op() ? fSession->op()->CheckForOpenedSessions() : std::string();
}

RefPtr<ITransactions> TOrvClient::Transactions() {
  return fSession->op() ? fSession->op()->Transactions() : nullptr;
}

RefPtr<TSearch> TOrvClient::CreateSearch() {
  TUser* user = fSession->LoggedUser();
  return user ? user->CreateSearch() : nullptr;
}

RefPtr<TDocumentFile> TOrvClient::NewFile() { return RefPtr<TDocumentFile>(velmoran::NewFile(*fSession)); }

std::vector<RefPtr<IApplication>> TOrvClient::ApplicationInstances() {
  return velmoran::ApplicationInstances(fSession.get());
}

}  // namespace velmoran
