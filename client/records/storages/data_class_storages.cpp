/*
 * Keeps a list of storage records in one of two forms, plain storages or attachments to data
 * classes, chosen at construction together with the field set. Open fills it once from the server,
 * and records made through CreateRecord take their kind and class from the list. New storages
 * enter through Add, where BeforeAdd guards and AfterAdd sets starting values; a data class's list
 * refuses that way and takes existing storages through Append instead. Lookups walk the list in
 * order.
 */
#include "client/records/storages/data_class_storages.h"

#include "client/records/storages/storage_fields.h"
#include "client/records/storages/storage_views.h"
#include "common/services/environment.h"
#include "common/services/guid.h"

namespace velmoran {


TDataClassStorages::TDataClassStorages(TSessionBase* session, bool isClassStorages, IDataClass* dataClass,
                                       TStorageType storageType)
    : TRecords(session, isClassStorages ? ClassStorageFields() : StorageFields().get()),
      fIsClassStorages(isClassStorages),
      fDataClass(dataClass),
      fDataClassStoragesType(std::move(storageType)) {}

TDataClassStorages::~TDataClassStorages() = default;

// The new list has the same kind, class and storage type but none of the records.
RefPtr<TRecords> TDataClassStorages::CreateRecords() {
  return RefPtr<TRecords>(New<TDataClassStorages>(Session(), fIsClassStorages, fDataClass, fDataClassStoragesType));
}

RefPtr<TRecord> TDataClassStorages::CreateRecord() {
  return RefPtr<TRecord>(New<TDataClassStorage>(Session(), __Fields(), this, fDataClass));
}

std::string TDataClassStorages::CacheDir() { return Environment().CacheRootDir() + "Storages/"; }

// Rows are loaded before the base class is told to open. If the server returns none, the list
// still opens, just empty.
void TDataClassStorages::Open() {
  if (IsOpened()) return;
  RefPtr<IData> rows = fIsClassStorages ? StorageSessionOf(Session()).StoragesRead(fDataClass)
                                        : StorageRequestsOf(Session()).StoragesRead();
  if (rows) Load(rows.get());
  TRecords::Open();
}

void TDataClassStorages::BeforeAdd() {
  if (fDataClass)
    throw Exception(
        "Cannot call DataClass.Storages.Add(). Use DataClass.Storages.Append( storage ) intead! To add storage use "
        "management.Storages.Add(). ");
  if (auto* session = dynamic_cast<IStorageSession*>(Session())) session->CheckStorageRight();
  TRecords::BeforeAdd();
}

// The cast holds because CreateRecord makes nothing but TDataClassStorage records.
RefPtr<IStorage> TDataClassStorages::AddStorage() {
  return RefPtr<IStorage>(static_cast<TDataClassStorage*>(TRecords::Add().get()));
}

// Gives a fresh record a new ID and starting values. SetType is allowed here only because the
// record is still new, and SetActive has an effect only in a list of attachments.
void TDataClassStorages::AfterAdd(TRecord* record) {
  TRecords::AfterAdd(record);
  auto* storage = static_cast<TDataClassStorage*>(record);
  storage->SetValueByName("ID", Variant(NewGuid()));
  storage->SetName("STORAGE");
  storage->SetLabel("Storage");
  storage->SetType(fDataClassStoragesType);
  storage->SetDescripiton("");
  storage->SetActive(true);
  RefPtr<IDataStorage> data = storage->GetDataStorage();
  data->SetName("");
  data->SetHostName("");
  data->SetUserName("");
  data->SetPassword("");
  data->SetCharset("");
  data->SetDriver("");
  RefPtr<IFileStorage> file = storage->GetFileStorage();
  file->SetName("");
  file->SetHostName("");
  file->SetUserName("");
  file->SetPassword("");
  file->SetDriver("");
}

RefPtr<IStorage> TDataClassStorages::Append(IStorage* storage) {
  if (!fDataClass)
    throw Exception(
        "TDataClassStorages.Append(const AStorage: TDataClassStorage) is only available on DataClass.Storages "
        "collection");
  auto* record = dynamic_cast<TDataClassStorage*>(storage);
  if (!record) throw Exception("Storages.Append: no storage given");
  // An existing attachment joins as the same object, not a copy. Pointing it at this list's class
  // means its later saves and deletes go out as requests for that class.
  if (record->IsClassStorage()) {
    TRecords::Append(record, false, true, true);
    record->SetDataClass(fDataClass);
    return RefPtr<IStorage>(record);
  }
  // Keeps the list's events locked while the copy is added and filled; the destructor unlocks them
  // on every way out, including an exception.
  struct TLocked {
    TDataClassStorages& list;
    explicit TLocked(TDataClassStorages& l) : list(l) { list.SetLockEvents(true); }
    ~TLocked() { list.SetLockEvents(false); }
  } locked(*this);
  RefPtr<TRecord> made = CreateRecord();
  AppendCreated(made);
  auto* copy = static_cast<TDataClassStorage*>(made.get());
  // Fields are matched by name because the two records may have different field sets and
  // positions; a field the copy lacks is skipped.
  for (int32_t i = 0; i < record->FieldCount(); ++i) {
    const int32_t at = copy->__Fields()->IndexOfName(record->__Fields()->Get(i)->GetName());
    if (at >= 0) copy->InternalSetValueByIndex(at, record->GetValueByIndex(i), false);
  }
  // Set after the copying loop so that no copied value can replace them. The state "-" is neither
  // "V" nor "O", so the new attachment is active yet not operational.
  if (fIsClassStorages) {
    copy->InternalSetValueByIndex(copy->__Fields()->IndexOfName("CLS"), Variant(fDataClass->GetID()), false);
    copy->InternalSetValueByIndex(copy->__Fields()->IndexOfName("ACTV"), Variant("T"), false);
    copy->InternalSetValueByIndex(copy->__Fields()->IndexOfName("STATE"), Variant("-"), false);
    copy->InternalSetValueByIndex(copy->__Fields()->IndexOfName("VERIFY"), Variant(""), false);
  }
  copy->SetDataClass(fDataClass);
  return RefPtr<IStorage>(copy);
}

void TDataClassStorages::Delete(IStorage* storage) {
  if (storage) storage->Delete();
}

// Returns the first exact match, or null if there is none.
RefPtr<IStorage> TDataClassStorages::GetByID(const std::string& id) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (GetObject(i)->GetID() == id) return RefPtr<IStorage>(GetObject(i));
  return nullptr;
}

// The comparison is case-sensitive, and names may repeat: two freshly added storages are both
// called "STORAGE", and the first one is returned.
RefPtr<IStorage> TDataClassStorages::GetByName(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (GetObject(i)->GetName() == name) return RefPtr<IStorage>(GetObject(i));
  return nullptr;
}

// Pass a single character: "A" finds archive storages, "Archive" finds nothing, because GetType
// answers one character. The result keeps this list's own StoragesType, so asking a "W" list for
// "A" still gives a list marked "W".
RefPtr<IStorages> TDataClassStorages::GetByType(const TStorageType& type) {
  RefPtr<TDataClassStorages> out(
      New<TDataClassStorages>(Session(), fIsClassStorages, fDataClass, fDataClassStoragesType));
  for (int32_t i = 0; i < Count(); ++i)
    if (GetObject(i)->GetType() == type) out->TRecords::Append(GetObject(i), false, true, false);
  return RefPtr<IStorages>(out.get());
}

std::vector<RefPtr<IStorage>> TDataClassStorages::ToArray() const {
  std::vector<RefPtr<IStorage>> out;
  for (int32_t i = 0; i < Count(); ++i) out.push_back(RefPtr<IStorage>(GetObject(i)));
  return out;
}

// An empty callback throws even when the list has no records; matches keep their list order.
std::vector<RefPtr<IStorage>> TDataClassStorages::Filter(const std::function<bool(IStorage*)>& callback) const {
  if (!callback) throw EAssertionFailed("Assertion failure");
  std::vector<RefPtr<IStorage>> out;
  for (int32_t i = 0; i < Count(); ++i)
    if (callback(GetObject(i))) out.push_back(RefPtr<IStorage>(GetObject(i)));
  return out;
}

void TDataClassStorages::Assign(TRecords* source) {
  if (source && !dynamic_cast<TDataClassStorages*>(source))
    throw Exception(std::string(source->ClassName()) + " cannot be assigned to TDataClassStorages");
  TRecords::Assign(source);
}

}  // namespace velmoran
