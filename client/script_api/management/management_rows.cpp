/*
 * Lists the management script classes as rows joining a script name, a native type and a register
 * function. Each name must match the one that function passes to ScriptClassOf, so a rename has to
 * touch both places.
 */
#include "client/script_api/management/management_rows.h"

#include "client/records/storages/data_class_storages.h"
#include "client/records/storages/storage_views.h"
#include "client/script_api/management/management_js.h"
#include "client/script_api/management/storages_js.h"

namespace velmoran {

std::vector<TScriptClassRow> ManagementClassRows() {
  return {
      {"Management", "", &kNative<TManagementJS>, &RegisterManagementChain},
      {"Storages", "", &kNative<TDataClassStorages>, &RegisterStoragesChain},
      {"Storage", "", &kNative<TDataClassStorage>, &RegisterStorageChain},
      {"DataStorage", "", &kNative<TDataStorage>, &RegisterDataStorageChain},
      {"FileStorage", "", &kNative<TFileStorage>, &RegisterFileStorageChain},
  };
}

}  // namespace velmoran
