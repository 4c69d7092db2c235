#include "client/records/storages/storage_views.h"

#include "client/records/storages/data_class_storage.h"
#include "common/base/var_utils.h"
#include "common/services/crypto.h"

namespace velmoran {

// ---- database ----

std::string TDataStorage::Get(const char* field) {
  return fDataClassStorage->IsClassStorage() ? std::string() : fDataClassStorage->Text(field);
}
void TDataStorage::Set(const char* field, const std::string& value) {
  if (!fDataClassStorage->IsClassStorage()) fDataClassStorage->SetText(field, value);
}
std::string TDataStorage::GetName() { return fDataClassStorage->Text("DSNAME"); }
void TDataStorage::SetPassword(const std::string& value) { Set("DSPWD", CryptPassword(value)); }
std::string TDataStorage::GetPassword() {
  const std::string stored = Get("DSPWD");
  return stored.empty() ? std::string() : DecryptPassword(stored);
}
bool TDataStorage::GetUTC() {
  return fDataClassStorage->IsClassStorage() || V2Bool(fDataClassStorage->GetValueByName("DSUTC"));
}
void TDataStorage::SetUTC(bool value) {
  if (!fDataClassStorage->IsClassStorage()) fDataClassStorage->SetValueByName("DSUTC", Variant(value));
}
bool TDataStorage::TestConnection() {
  return fDataClassStorage->Requests().StorageTestDataStorageConnection(fDataClassStorage->GetID());
}
bool TDataStorage::Backup(const std::string& path) {
  return fDataClassStorage->Requests().StorageBackupDataStorage(fDataClassStorage->GetID(), path);
}
void TDataStorage::Save() { fDataClassStorage->Save(); }

// ---- file store ----

std::string TFileStorage::Get(const char* field) {
  return fDataClassStorage->IsClassStorage() ? std::string() : fDataClassStorage->Text(field);
}
void TFileStorage::Set(const char* field, const std::string& value) {
  if (!fDataClassStorage->IsClassStorage()) fDataClassStorage->SetText(field, value);
}
std::string TFileStorage::GetName() { return fDataClassStorage->Text("FSNAME"); }
void TFileStorage::SetPassword(const std::string& value) { Set("FSPWD", CryptPassword(value)); }
std::string TFileStorage::GetPassword() {
  const std::string stored = Get("FSPWD");
  return stored.empty() ? std::string() : DecryptPassword(stored);
}
void TFileStorage::FileArchive(const std::string&, std::string&) {
  throw Exception("FileStorage.FileArchive cannot be used on the client side!");
}
void TFileStorage::FileRetrieve(const std::string&, std::string&) {
  throw Exception("FileStorage.FileRetrieve cannot be used on the client side!");
}
void TFileStorage::FileDelete(const std::string&) {
  throw Exception("FileStorage.FileDelete cannot be used on the client side!");
}
bool TFileStorage::TestConnection() {
  return fDataClassStorage->Requests().StorageTestFileStorageConnection(fDataClassStorage->GetID());
}
bool TFileStorage::Backup(const std::string& path) {
  return fDataClassStorage->Requests().StorageBackupFileStorage(fDataClassStorage->GetID(), path);
}
void TFileStorage::Save() { fDataClassStorage->Save(); }

}  // namespace velmoran
