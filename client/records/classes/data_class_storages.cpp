// TDataClass: its working and archive storages.
#include "client/records/classes/data_class.h"
#include "platform/main_thread_queue.h"

namespace velmoran {

RefPtr<TDataClassStorages> TDataClass::ClassStorages(const TStorageType& type) {
  RefPtr<TDataClassStorages> list(New<TDataClassStorages>(Session(), true, this, type));
  auto* session = dynamic_cast<IStorageSession*>(Session());
  RefPtr<TDataClassStorages> all = session ? session->GetDataClassStorages() : nullptr;
  if (!all) return list;
  all->Open();
  const std::string id = GetID();
  for (int32_t i = 0; i < all->Count(); ++i) {
    TDataClassStorage* s = all->GetObject(i);
    if (s->GetDataClassID() == id && s->GetType() == type && s->GetActive()) list->Append(s);
  }
  return list;
}

TDataClassStorages* TDataClass::GetWorkingStorages() {
  // Made under the lock, whose holder may read from the server and wait for the main thread
  // meanwhile: the main thread serves it while it waits.
  TMainThreadServingLock guard(fStoragesLock);
  if (!fWorkingStorages) fWorkingStorages = ClassStorages("W");
  return fWorkingStorages.get();
}

TDataClassStorages* TDataClass::GetArchiveStorages() {
  TMainThreadServingLock guard(fStoragesLock);
  if (!fArchiveStorages) fArchiveStorages = ClassStorages("A");
  return fArchiveStorages.get();
}

RefPtr<IStorage> TDataClass::GetPrimaryStorage() {
  TDataClassStorages* working = GetWorkingStorages();
  return working->Count() ? RefPtr<IStorage>(working->GetObject(0)) : nullptr;
}

RefPtr<IStorage> TDataClass::GetStorageByName(const std::string& name) {
  if (RefPtr<IStorage> working = GetWorkingStorages()->GetByName(name)) return working;
  return GetArchiveStorages()->GetByName(name);
}

RefPtr<IStorages> TDataClass::GetStoragesByNames(const std::vector<std::string>& names) {
  RefPtr<TDataClassStorages> list(New<TDataClassStorages>(Session(), true, this, "W"));
  // The storages stand in the new list as they are; the class's own lists stay their owners.
  for (const std::string& name : names)
    if (auto* storage = dynamic_cast<TDataClassStorage*>(GetStorageByName(name).get()))
      list->Append(storage, false, true, false);
  return RefPtr<IStorages>(list.get());
}

}  // namespace velmoran
