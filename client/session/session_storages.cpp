// TSession: its list of all storages, its list of the attachments of data classes, and the
// requests of storage records, passed to the communication session.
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

RefPtr<IData> TSession::StoragesRead() { return fOp->StoragesRead(); }
RefPtr<IData> TSession::ClassStoragesRead(IDataClass* dataClass) { return StoragesRead(dataClass); }

void TSession::StorageAdd(const TStorageSettings& settings) { fOp->StorageAdd(settings); }
void TSession::StorageEdit(const TStorageSettings& settings) { fOp->StorageEdit(settings); }
void TSession::StorageDelete(const std::string& id) { fOp->StorageDelete(id); }
bool TSession::StorageTestDataStorageConnection(const std::string& id) {
  return fOp->StorageTestDataStorageConnection(id);
}
bool TSession::StorageTestFileStorageConnection(const std::string& id) {
  return fOp->StorageTestFileStorageConnection(id);
}
bool TSession::StorageBackupDataStorage(const std::string& id, const std::string& path) {
  return fOp->StorageBackupDataStorage(id, path);
}
bool TSession::StorageBackupFileStorage(const std::string& id, const std::string& path) {
  return fOp->StorageBackupFileStorage(id, path);
}
RefPtr<ISchemaVerifies> TSession::DataClassStorageAttach(IDataClass* dataClass, IStorage* storage, bool createSchema,
                                                         bool active) {
  return fOp->DataClassStorageAttach(dataClass, storage, createSchema, active, nullptr);
}
void TSession::DataClassStorageUpdate(IDataClass* dataClass, IStorage* storage, bool active) {
  fOp->DataClassStorageUpdate(dataClass, storage, active);
}
void TSession::DataClassStorageDetach(IDataClass* dataClass, IStorage* storage, bool deleteSchema) {
  fOp->DataClassStorageDetach(dataClass, storage, deleteSchema, nullptr);
}

}  // namespace velmoran
