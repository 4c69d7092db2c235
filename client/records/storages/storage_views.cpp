/*
 * Presents one storage record as a database view and a file-store view. Neither view keeps values
 * of its own: getters and setters go to the record's fields, mostly through Setting and
 * SetSetting, which decide whether the record carries settings at all. Connection tests and
 * backups are sent as requests that name the record by its ID.
 */
#include "client/records/storages/storage_views.h"

#include "client/records/storages/data_class_storage.h"
#include "common/base/var_utils.h"
#include "common/services/crypto.h"

namespace velmoran {

namespace {

// A record that belongs to a data class (an attachment in a data class's list) carries no
// connection settings of its own; an attachment of the session's list, which has no class,
// carries them like any storage.
bool CarriesSettings(const TDataClassStorage& record) noexcept { return record.DataClass() == nullptr; }

// Nothing is read from the record when it has a class, so a value present in the field still
// answers as empty.
std::string Setting(const TDataClassStorage& record, const char* field) {
  return CarriesSettings(record) ? record.Text(field) : std::string();
}

void SetSetting(TDataClassStorage& record, const char* field, const std::string& value) {
  if (CarriesSettings(record)) record.SetText(field, value);
}

}  // namespace

// ---- database ----

std::string TDataStorage::Get(const char* field) { return Setting(*fDataClassStorage, field); }
void TDataStorage::Set(const char* field, const std::string& value) { SetSetting(*fDataClassStorage, field, value); }
// Read straight from the record, past the Get filter, so an attachment with a class still shows
// its name. SetName goes through Set and has no effect there.
std::string TDataStorage::GetName() { return fDataClassStorage->Text("DSNAME"); }
void TDataStorage::SetPassword(const std::string& value) { Set("DSPWD", CryptPassword(value)); }
std::string TDataStorage::GetPassword() {
  const std::string stored = Get("DSPWD");
  // Empty means no password or a record without settings, and it is answered without calling
  // DecryptPassword.
  return stored.empty() ? std::string() : DecryptPassword(stored);
}
bool TDataStorage::GetUTC() {
  // The test comes first, so DSUTC is not read for a record with a class.
  return !CarriesSettings(*fDataClassStorage) || V2Bool(fDataClassStorage->GetValueByName("DSUTC"));
}
void TDataStorage::SetUTC(bool value) {
  if (CarriesSettings(*fDataClassStorage)) fDataClassStorage->SetValueByName("DSUTC", Variant(value));
}
bool TDataStorage::TestConnection() {
  // The request carries only the ID, so settings changed in the record but not yet saved are not
  // part of it.
  return fDataClassStorage->Requests().StorageTestDataStorageConnection(fDataClassStorage->GetID());
}
bool TDataStorage::Backup(const std::string& path) {
  return fDataClassStorage->Requests().StorageBackupDataStorage(fDataClassStorage->GetID(), path);
}
void TDataStorage::Save() { fDataClassStorage->Save(); }

// ---- file store ----

std::string TFileStorage::Get(const char* field) { return Setting(*fDataClassStorage, field); }
void TFileStorage::Set(const char* field, const std::string& value) { SetSetting(*fDataClassStorage, field, value); }
std::string TFileStorage::GetName() { return fDataClassStorage->Text("FSNAME"); }
void TFileStorage::SetPassword(const std::string& value) { Set("FSPWD", CryptPassword(value)); }
std::string TFileStorage::GetPassword() {
  const std::string stored = Get("FSPWD");
  return stored.empty() ? std::string() : DecryptPassword(stored);
}
void TFileStorage::FileArchive(const std::string&, std::string&) {
  // Moving files is refused at once here, and the output argument is left as it was.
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
