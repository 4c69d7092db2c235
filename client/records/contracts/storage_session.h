// What storage records need of the session: the server's storages and the attachments of
// data classes to them are read, saved and deleted through it, and it checks the logged
// user's right to manage storages.
#pragma once

#include <string>

#include "common/base/base_interface.h"
#include "common/base/types.h"
#include "common/contracts/session_contract.h"
#include "common/contracts/storage_settings.h"
#include "common/model/data_class_interface.h"
#include "common/model/data_interface.h"
#include "common/query/schema_interfaces.h"
#include "common/query/storage_interface.h"

namespace velmoran {

class TDataClassStorages;

class IStorageSession {
public:
  virtual ~IStorageSession() = default;
  // The session's kept lists: all storages, and the attachments of every data class.
  virtual RefPtr<TDataClassStorages> GetStorages() = 0;
  virtual RefPtr<TDataClassStorages> GetDataClassStorages() = 0;
  // Raises the access-denied error when the logged user may not manage storages ("s").
  virtual void CheckStorageRight() = 0;
  // All storages; the attachments of one data class, or of every class for null.
  virtual RefPtr<IData> StoragesRead() = 0;
  virtual RefPtr<IData> ClassStoragesRead(IDataClass* dataClass) = 0;
  virtual void StorageAdd(const TStorageSettings& settings) = 0;
  virtual void StorageEdit(const TStorageSettings& settings) = 0;
  virtual void StorageDelete(const std::string& id) = 0;
  virtual bool StorageTestDataStorageConnection(const std::string& id) = 0;
  virtual bool StorageTestFileStorageConnection(const std::string& id) = 0;
  virtual bool StorageBackupDataStorage(const std::string& id, const std::string& path) = 0;
  virtual bool StorageBackupFileStorage(const std::string& id, const std::string& path) = 0;
  virtual RefPtr<ISchemaVerifies> DataClassStorageAttach(IDataClass* dataClass, IStorage* storage, bool createSchema,
                                                         bool active) = 0;
  virtual void DataClassStorageUpdate(IDataClass* dataClass, IStorage* storage, bool active) = 0;
  virtual void DataClassStorageDetach(IDataClass* dataClass, IStorage* storage, bool deleteSchema) = 0;
  // The server's session that the structure requests of a class's storages go to; null when
  // the session reaches no server.
  virtual ISession* StructureSession() { return nullptr; }
};

}  // namespace velmoran
