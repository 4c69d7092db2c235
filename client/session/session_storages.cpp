// TSession: its list of all storages, its list of the attachments of data classes, and the
// right to manage storages (the storage requests are the communication session's, op()).
#include "client/records/storages/data_class_storages.h"
#include "client/session/session.h"

namespace velmoran {

RefPtr<TDataClassStorages> TSession::GetStorages() { return List<TSessionStorages>(); }

RefPtr<TDataClassStorages> TSession::GetDataClassStorages() { return List<TSessionClassStorages>(); }

// The right to manage storages is the logged user's right "s".
void TSession::CheckStorageRight() {
  RefPtr<IGrantee> user = GetLoggedUser();
  if (auto* record = dynamic_cast<TRecord*>(user.get())) record->CheckRight("s", false);
}

}  // namespace velmoran
