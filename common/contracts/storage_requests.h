// IStorageRequests: the session's requests of SQL, storages and schemas (a group of ISession,
// common/contracts/session_contract.h). SQL texts travel to the server as given; values travel
// only as bound parameters.
//
// Every request follows the conventions of the session contract: an argument named
// transaction may be null (no transaction); messages arguments are optional; a request
// without a result raises the server's structured error on failure; rows are an empty set
// when the server sends none. Threads: any (the session serialises each request).
#pragma once

#include <string>

#include "common/base/base_interface.h"
#include "common/base/smart_pointer.h"
#include "common/base/types.h"
#include "common/contracts/interfaces_ahead.h"
#include "common/contracts/schema_kinds.h"
#include "common/contracts/storage_array.h"

namespace velmoran {

class IParameters;
class ITransaction;
struct TStorageSettings;

class IStorageRequests : public virtual IBaseInterface {
public:
  virtual RefPtr<IData> ExecuteSQL(ITransaction* transaction, const TStorageArray& storages, const std::string& sql,
                                   IParameters* parameters) = 0;
  virtual RefPtr<IData> ExecuteSQLProcedure(ITransaction* transaction, const TStorageArray& storages,
                                            const std::string& procedureName, IParameters* parameters) = 0;
  virtual RefPtr<IData> StoragesRead() = 0;
  virtual RefPtr<IData> StoragesRead(const std::string& dataClassID) = 0;
  // The twenty values of a storage (its own, its data storage's, its file storage's) travel as
  // one TStorageSettings, in the order the server receives them.
  virtual void StorageAdd(const TStorageSettings& storage) = 0;
  virtual void StorageEdit(const TStorageSettings& storage) = 0;
  virtual void StorageDelete(const std::string& id) = 0;
  virtual bool StorageTestFileStorageConnection(const std::string& storageID) = 0;
  virtual bool StorageTestDataStorageConnection(const std::string& storageID) = 0;
  virtual bool StorageBackupDataStorage(const std::string& id, const std::string& targetPath) = 0;
  virtual bool StorageBackupFileStorage(const std::string& id, const std::string& targetPath) = 0;
  // Null when the server sent no findings.
  virtual RefPtr<ISchemaVerifies> DataClassStorageAttach(IDataClass* dataClass, IStorage* storage, bool createSchema,
                                                         bool active, TStringArray* messages) = 0;
  virtual bool DataClassStorageDetach(IDataClass* dataClass, IStorage* storage, bool deleteSchema,
                                      TStringArray* messages) = 0;
  virtual RefPtr<ISchemaVerifies> DataClassStorageCreate(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds,
                                                         TStringArray* messages) = 0;
  virtual std::string DataClassStorageCreateDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) = 0;
  virtual std::string DataClassStorageAlterDDL(IDataClass* dataClass, IStorage* storage, TSchemaKinds kinds) = 0;
  virtual void DataClassStorageUpdate(IDataClass* dataClass, IStorage* storage, bool active) = 0;
  virtual RefPtr<ISchemaVerifies> DataClassSchemaAlter(IDataClass* dataClass, IStorage* storage,
                                                       const TStringArray& fieldNames, const TStringArray& indexNames,
                                                       TStringArray* messages) = 0;
  virtual RefPtr<ISchemaVerifies> DataClassSchemaDrop(IDataClass* dataClass, IStorage* storage,
                                                      const TStringArray& fieldNames, const TStringArray& indexNames,
                                                      TStringArray* messages) = 0;
  virtual RefPtr<ISchemaVerifies> DataClassSchemaRebuild(IDataClass* dataClass, IStorage* storage,
                                                         const TStringArray& fieldNames, const TStringArray& indexNames,
                                                         TStringArray* messages) = 0;
  virtual RefPtr<ISchemaVerifies> DataClassStorageVerify(IDataClass* dataClass, IStorage* storage) = 0;
  virtual void DataClassDocumentSchema(IDataClass* dataClass, IStorage* storage) = 0;
  virtual void DataClassAccessSchema(IDataClass* dataClass, IStorage* storage) = 0;
};

}  // namespace velmoran
