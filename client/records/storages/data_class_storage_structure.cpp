// The structure operations of a class storage: verifying, creating, altering, dropping and
// rebuilding the tables of the storage's data class there, and the statements that would
// create or alter them. Each goes to the server with the data class and this storage.
#include <string>

#include "client/records/storages/data_class_storage.h"
#include "platform/exception.h"

namespace velmoran {

ISession& TDataClassStorage::StructureSession(const char* operation) {
  // Only a storage of a data class's own list knows the class whose tables are meant.
  VELMORAN_ASSERT(fDataClass != nullptr,
                  std::string(operation) + "() is available only via DataClass.WorkingStorages/ArchiveStorages!");
  return Requests();
}

RefPtr<ISchemaVerifies> TDataClassStorage::StructureVerify() {
  return StructureSession("StructureVerify").DataClassStorageVerify(fDataClass, this);
}

void TDataClassStorage::StructureDocumentSupport() {
  StructureSession("StructureDocumentSupport").DataClassDocumentSchema(fDataClass, this);
}

void TDataClassStorage::StructureAccessSupport() {
  StructureSession("StructureAccessSupport").DataClassAccessSchema(fDataClass, this);
}

std::string TDataClassStorage::StructureCreateDDL() {
  return StructureSession("CreateDDL").DataClassStorageCreateDDL(fDataClass, this, AllSchemaKinds());
}

std::string TDataClassStorage::StructureAlterDDL() {
  return StructureSession("AlterDDL").DataClassStorageAlterDDL(fDataClass, this, AllSchemaKinds());
}

RefPtr<ISchemaVerifies> TDataClassStorage::StructureCreate(TSchemaKinds createKinds, TStringArray& messages) {
  ISession& session = StructureSession("StructureCreate");
  StorageSession().CheckStorageRight();
  return session.DataClassStorageCreate(fDataClass, this, createKinds, &messages);
}

RefPtr<ISchemaVerifies> TDataClassStorage::StructureAlter(const TStringArray& fields, const TStringArray& indices,
                                                          TStringArray& messages) {
  ISession& session = StructureSession("StructureAlter");
  StorageSession().CheckStorageRight();
  return session.DataClassSchemaAlter(fDataClass, this, fields, indices, &messages);
}

RefPtr<ISchemaVerifies> TDataClassStorage::StructureDrop(const TStringArray& fields, const TStringArray& indices,
                                                         TStringArray& messages) {
  ISession& session = StructureSession("StructureDrop");
  StorageSession().CheckStorageRight();
  return session.DataClassSchemaDrop(fDataClass, this, fields, indices, &messages);
}

RefPtr<ISchemaVerifies> TDataClassStorage::StructureRebuild(const TStringArray& fields, const TStringArray& indices,
                                                            TStringArray& messages) {
  ISession& session = StructureSession("StructureRebuild");
  StorageSession().CheckStorageRight();
  return session.DataClassSchemaRebuild(fDataClass, this, fields, indices, &messages);
}

}  // namespace velmoran
