// TDataClassStorage: one storage of the server (a record of "SYS$STORAGE") or one
// attachment of a data class to a storage (the same record with the class, its active flag
// and the state of the class's tables there). Saving and deleting go to the server through
// the session's storage requests; the database and file-store settings are reached through
// the two views of storage_views.h.
//
// Threads: one thread at a time, as every record.
#pragma once

#include <string>

#include "client/records/contracts/storage_session.h"
#include "common/contracts/session_contract.h"
#include "common/contracts/storage_settings.h"
#include "common/model/data_class_interface.h"
#include "common/model/data_interface.h"
#include "common/model/record.h"
#include "common/query/schema_interfaces.h"
#include "common/query/storage_interface.h"

namespace velmoran {

class TDataClassStorages;

class TDataClassStorage : public TRecord, public virtual IStorage {
public:
  TDataClassStorage(TSessionBase* session, TClassFields* fields, TDataClassStorages* records, IDataClass* dataClass);

  // IStorage
  std::string GetID() override;
  std::string GetName() override;
  void SetName(const std::string& value) override;
  std::string GetLabel() override;
  void SetLabel(const std::string& value) override;
  std::string GetDescripiton() override;
  void SetDescripiton(const std::string& value) override;
  TStorageType GetType() override;
  // Only a new storage takes a type (its first character).
  void SetType(const TStorageType& value) override;
  std::string GetOptions() override;
  void SetOptions(const std::string& value) override;
  TDateTime GetArchivalPeriodStart() override;
  void SetArchivalPeriodStart(TDateTime value) override;
  TDateTime GetArchivalPeriodEnd() override;
  void SetArchivalPeriodEnd(TDateTime value) override;
  bool GetActive() override;
  void SetActive(bool value) override;
  bool GetIsValid() override { return GetStructureVerifyState() == "V"; }
  bool GetIsOperational() override;
  RefPtr<IDataStorage> GetDataStorage() override;
  RefPtr<IFileStorage> GetFileStorage() override;
  bool GetReplicateGrantees() override;
  void SetReplicateGrantees(bool value) override;
  bool GetReadonly() override;
  void SetReadonly(bool value) override;
  bool GetIsSystem() override { return GetID() == SystemStorageID; }
  void Save() override { TRecord::Save(); }
  void Delete() override;
  void Edit() override;

  // --- The tables of the record's data class in this storage (data_class_storage_structure.cpp).
  // Only for a record of a data class's storage list (an assertion "<name>() is available
  // only via DataClass.WorkingStorages/ArchiveStorages!" otherwise); the ones that change
  // the tables need the right "s". messages receives the server's messages.
  RefPtr<ISchemaVerifies> StructureVerify();
  void StructureDocumentSupport();
  void StructureAccessSupport();
  // The statements that would create, respectively alter, the tables (every schema kind).
  std::string StructureCreateDDL();
  std::string StructureAlterDDL();
  RefPtr<ISchemaVerifies> StructureCreate(TSchemaKinds createKinds, TStringArray& messages);
  RefPtr<ISchemaVerifies> StructureAlter(const TStringArray& fields, const TStringArray& indices,
                                         TStringArray& messages);
  RefPtr<ISchemaVerifies> StructureDrop(const TStringArray& fields, const TStringArray& indices,
                                        TStringArray& messages);
  RefPtr<ISchemaVerifies> StructureRebuild(const TStringArray& fields, const TStringArray& indices,
                                           TStringArray& messages);

  std::string GetDataClassID();
  std::string GetStructureVerifyState();
  std::string GetStructureVerifyDescription();
  bool IsClassStorage() const noexcept { return fIsClassStorage; }
  IDataClass* DataClass() const noexcept { return fDataClass; }
  void SetDataClass(IDataClass* dataClass) { fDataClass = dataClass; }

  // Raw field access of the views.
  std::string Text(const char* field) const;
  void SetText(const char* field, const std::string& value);

  RefPtr<TRecord> CreateRecord() override;
  std::string ObjectType() const override { return "STORAGE"; }
  std::string KeyField() const override { return "ID"; }
  std::string CacheDir() override;
  void Assign(TRecord* source) override;

  IStorageSession& StorageSession() const;
  // The communication session that the storage's requests go to.
  ISession& Requests() const;

protected:
  void BeforeSave(bool& allowSave) override;
  void BeforeDelete(bool& allowDelete, bool& keepDeleted) override;

private:
  // The server's session for a structure operation of that name; see StructureVerify.
  ISession& StructureSession(const char* operation);

  TDataClassStorages* fOwner;  // not counted
  IDataClass* fDataClass;  // not counted: the class keeps its storage lists
  RefPtr<IDataStorage> fDataStorage;
  RefPtr<IFileStorage> fFileStorage;
  bool fIsClassStorage;
};

}  // namespace velmoran
