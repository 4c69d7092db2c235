// TDataClass: its working and archive storages.
#include "client/records/classes/data_class.h"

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
    if (s->GetDataClassID() == id && s->GetType() == type && s->GetActive()) list->AppendStorage(s);
  }
  return list;
}

RefPtr<TDataClassStorages> TDataClass::GetWorkingStorages() {
  if (!fWorkingStorages) fWorkingStorages = ClassStorages("W");
  return fWorkingStorages;
}

RefPtr<TDataClassStorages> TDataClass::GetArchiveStorages() {
  if (!fArchiveStorages) fArchiveStorages = ClassStorages("A");
  return fArchiveStorages;
}

RefPtr<IStorage> TDataClass::GetPrimaryStorage() {
  RefPtr<TDataClassStorages> working = GetWorkingStorages();
  return working->Count() ? working->GetStorage(0) : nullptr;
}

}  // namespace velmoran
