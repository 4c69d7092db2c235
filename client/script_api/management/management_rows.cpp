#include "client/script_api/management/management_rows.h"

namespace velmoran {

std::vector<TScriptClassRow> ManagementClassRows() {
  return {
      {"Management", "", kStandIn, nullptr},
      {"Storages", "", kStandIn, nullptr},
      {"Storage", "", kStandIn, nullptr},
      {"DataStorage", "", kStandIn, nullptr},
      {"FileStorage", "", kStandIn, nullptr},
  };
}

}  // namespace velmoran
