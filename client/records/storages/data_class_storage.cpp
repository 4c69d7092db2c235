/*
 * Wraps one storage record whose typed getters and setters read and write named fields of the
 * underlying record. The flag fIsClassStorage, taken from the owning list, decides whether the
 * class-specific fields are used or fixed answers are given in their place. A separate pointer,
 * fDataClass, decides where saving and deleting go: with a class they become attach, update or
 * detach requests, without one they become add, edit or delete requests for the storage itself.
 * Edit, Delete and both Before hooks check the storage right before anything else happens.
 */
#include "client/records/storages/data_class_storage.h"

#include "client/records/storages/data_class_storages.h"
#include "client/records/storages/storage_views.h"
#include "common/base/string_helpers.h"
#include "common/base/var_utils.h"
#include "common/services/environment.h"

namespace velmoran {

// The kind of record is fixed here from the list; a record made without a list counts as a plain
// storage. SetDataClass can change the class later but leaves this flag as it is.
TDataClassStorage::TDataClassStorage(TSessionBase* session, TClassFields* fields, TDataClassStorages* records,
                                     IDataClass* dataClass)
    : TRecord(session, fields, records),
      fOwner(records),
      fDataClass(dataClass),
      fIsClassStorage(records && records->IsClassStorages()) {}

IStorageSession& TDataClassStorage::StorageSession() const { return StorageSessionOf(Session()); }

ISession& TDataClassStorage::Requests() const { return StorageRequestsOf(Session()); }

std::string TDataClassStorage::Text(const char* field) const { return V2Str(GetValueByName(field)); }
void TDataClassStorage::SetText(const char* field, const std::string& value) { SetValueByName(field, Variant(value)); }

std::string TDataClassStorage::GetID() { return V2Guid(GetValueByName("ID")); }
std::string TDataClassStorage::GetName() { return Text("NAME"); }
void TDataClassStorage::SetName(const std::string& value) { SetText("NAME", value); }
std::string TDataClassStorage::GetLabel() { return Text("LABEL"); }
void TDataClassStorage::SetLabel(const std::string& value) { SetText("LABEL", value); }
std::string TDataClassStorage::GetDescripiton() { return fIsClassStorage ? std::string() : Text("DESCRIPTION"); }
void TDataClassStorage::SetDescripiton(const std::string& value) { SetText("DESCRIPTION", value); }

// A type is compared by its first character only, so a stored "Archive" reads as "A"; an empty
// field gives an empty type.
TStorageType TDataClassStorage::GetType() { return Text("TYP").substr(0, 1); }

void TDataClassStorage::SetType(const TStorageType& value) {
  if (!IsNew()) throw Exception("It is not allowed to change existing Storage's type!");
  SetText("TYP", value.substr(0, 1));
}

// A non-empty option text always ends with a comma: "a=1" comes back as "a=1,", while "a=1," and
// an empty text stay unchanged. BeforeSave sends this form.
std::string TDataClassStorage::GetOptions() {
  std::string options = Text("OPT");
  if (!options.empty() && options.back() != ',') options += ',';
  return options;
}
void TDataClassStorage::SetOptions(const std::string& value) { SetText("OPT", value); }

TDateTime TDataClassStorage::GetArchivalPeriodStart() { return V2Date(GetValueByName("APS")); }
TDateTime TDataClassStorage::GetArchivalPeriodEnd() { return V2Date(GetValueByName("APE")); }

// The type must already be "A" when a period is set, so SetType has to come first on a new archive
// storage.
void TDataClassStorage::SetArchivalPeriodStart(TDateTime value) {
  if (GetType() != "A") throw Exception("Archive Period is valid only for 'Archive' storage type!");
  SetValueByName("APS", Variant(static_cast<double>(value)));
}
void TDataClassStorage::SetArchivalPeriodEnd(TDateTime value) {
  if (GetType() != "A") throw Exception("Archive Period is valid only for 'Archive' storage type!");
  SetValueByName("APE", Variant(static_cast<double>(value)));
}

// A plain storage has no active flag of its own: it reads as active, and SetActive leaves it
// untouched.
bool TDataClassStorage::GetActive() { return !fIsClassStorage || V2Bool(GetValueByName("ACTV")); }
void TDataClassStorage::SetActive(bool value) {
  if (fIsClassStorage) SetText("ACTV", value ? "T" : "F");
}

// States "V" and "O" both count as operational, whereas GetIsValid accepts "V" alone. A plain
// storage reports an empty state and so is not operational.
bool TDataClassStorage::GetIsOperational() {
  const std::string state = GetStructureVerifyState();
  return state == "V" || state == "O";
}

// The view is built on the first call and kept, so later calls return the same object;
// GetFileStorage works the same way.
RefPtr<IDataStorage> TDataClassStorage::GetDataStorage() {
  if (!fDataStorage) fDataStorage = RefPtr<IDataStorage>(New<TDataStorage>(this));
  return fDataStorage;
}
RefPtr<IFileStorage> TDataClassStorage::GetFileStorage() {
  if (!fFileStorage) fFileStorage = RefPtr<IFileStorage>(New<TFileStorage>(this));
  return fFileStorage;
}

bool TDataClassStorage::GetReadonly() { return !GetIsSystem() && V2Bool(GetValueByName("READONLY")); }

// Read-only and grantee replication exclude each other, so turning read-only on clears REPLG.
// Turning it off again does not bring replication back; that takes a call of
// SetReplicateGrantees(true).
void TDataClassStorage::SetReadonly(bool value) {
  if (value && GetIsSystem()) throw Exception("System storage cannot be read-only!");
  SetText("READONLY", value ? "T" : "F");
  if (value) SetText("REPLG", "F");
}

// The system storage replicates whatever REPLG holds, since GetReadonly is false for it; for
// others, read-only wins over the field.
bool TDataClassStorage::GetReplicateGrantees() {
  if (GetReadonly()) return false;
  return GetIsSystem() || V2Bool(GetValueByName("REPLG"));
}

void TDataClassStorage::SetReplicateGrantees(bool value) {
  if (!value && GetIsSystem())
    throw Exception(
        "It is not allowed to disable grantees replication (record's security support) on the system storage!");
  if (value && GetReadonly()) throw Exception("We cannot replicate grantees on a read-only storage!");
  SetText("REPLG", value ? "T" : "F");
}

// A plain storage has no class field, so it answers with the system storage's ID.
std::string TDataClassStorage::GetDataClassID() {
  return fIsClassStorage ? V2Guid(GetValueByName("CLS")) : std::string(SystemStorageID);
}
std::string TDataClassStorage::GetStructureVerifyState() { return fIsClassStorage ? Text("STATE") : std::string(); }
std::string TDataClassStorage::GetStructureVerifyDescription() {
  return fIsClassStorage ? Text("VERIFY") : std::string();
}

// The right is checked before the base call, so a refused user never gets the record into editing.
void TDataClassStorage::Edit() {
  StorageSession().CheckStorageRight();
  TRecord::Edit();
}

void TDataClassStorage::Delete() {
  StorageSession().CheckStorageRight();
  TRecord::Delete();
}

// The directory follows the current name, adjusted for the file system, so renaming a storage
// moves it to another cache directory.
std::string TDataClassStorage::CacheDir() {
  return Environment().CacheRootDir() + "Storages/" + AdjustForFileSystem(GetName()) + "/";
}

// A null source passes the type check and is left to the base class.
void TDataClassStorage::Assign(TRecord* source) {
  if (source && !dynamic_cast<TDataClassStorage*>(source))
    throw Exception(std::string(source->ClassName()) + " cannot be assigned to TDataClassStorage");
  TRecord::Assign(source);
}

// The new record shares this one's field definitions, list and data class, so it is of the same
// kind.
RefPtr<TRecord> TDataClassStorage::CreateRecord() {
  return RefPtr<TRecord>(New<TDataClassStorage>(Session(), __Fields(), fOwner, fDataClass));
}

void TDataClassStorage::BeforeSave(bool& allowSave) {
  StorageSession().CheckStorageRight();
  ISession& session = Requests();
  TRecord::BeforeSave(allowSave);
  if (!allowSave) return;
  // For an attachment only the link between class and storage is sent, with the active flag; the
  // connection settings below are not part of that request.
  if (fDataClass) {
    if (IsNew())
      session.DataClassStorageAttach(fDataClass, this, false, GetActive(), nullptr);
    else if (IsModified())
      session.DataClassStorageUpdate(fDataClass, this, GetActive());
    return;
  }
  // An unchanged existing storage sends nothing.
  if (!IsNew() && !IsModified()) return;
  TStorageSettings s;
  s.ID = GetID();
  s.Type = GetType();
  s.Name = GetName();
  s.Label = GetLabel();
  s.Description = GetDescripiton();
  s.ReplicateGrantees = GetReplicateGrantees();
  s.ReadOnly = GetReadonly();
  s.Options = GetOptions();
  RefPtr<IDataStorage> data = GetDataStorage();
  s.DataName = data->GetName();
  s.DataHost = data->GetHostName();
  s.DataUser = data->GetUserName();
  // Both passwords are read from the raw fields, while the other connection settings come through
  // the two views.
  s.DataPassword = Text("DSPWD");
  s.DataCharset = data->GetCharset();
  s.DataUTC = data->GetUTC();
  s.DataDriver = data->GetDriver();
  RefPtr<IFileStorage> file = GetFileStorage();
  s.FileName = file->GetName();
  s.FileHost = file->GetHostName();
  s.FileUser = file->GetUserName();
  s.FilePassword = Text("FSPWD");
  s.FileDriver = file->GetDriver();
  if (IsNew())
    session.StorageAdd(s);
  else
    session.StorageEdit(s);
}

void TDataClassStorage::BeforeDelete(bool& allowDelete, bool& keepDeleted) {
  StorageSession().CheckStorageRight();
  ISession& session = Requests();
  TRecord::BeforeDelete(allowDelete, keepDeleted);
  // A new record has not been saved, so removing it needs no request; a veto from the base class
  // also stops here.
  if (!allowDelete || IsNew()) return;
  if (fDataClass)
    session.DataClassStorageDetach(fDataClass, this, true, nullptr);
  else
    session.StorageDelete(GetID());
}

}  // namespace velmoran
