/*
 * Resolves a storage name against one data class, trying the primary storage before the archives.
 */
#include "client/records/record/record_storage.h"

#include "client/records/classes/data_class.h"
#include "client/records/storages/data_class_storages.h"
#include "platform/ascii_text.h"

namespace velmoran {

RefPtr<IStorage> StorageOfSource(TDataClass& dataClass, const std::string& source) {
  RefPtr<IStorage> primary = dataClass.GetPrimaryStorage();
  // An empty name ends here even when there is no primary: the result is then null and the
  // archives are not searched.
  if (source.empty() || (primary && AsciiSameText(primary->GetName(), source))) return primary;
  RefPtr<TDataClassStorages> archives = dataClass.GetArchiveStorages();
  for (int32_t k = 0; archives && k < archives->Count(); ++k)
    if (RefPtr<IStorage> storage(archives->GetObject(k)); AsciiSameText(storage->GetName(), source)) return storage;
  return nullptr;
}

}  // namespace velmoran
