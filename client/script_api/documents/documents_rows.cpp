#include "client/script_api/documents/documents_rows.h"

namespace velmoran {

std::vector<TScriptClassRow> DocumentClassRows() {
  return {
      {"DocumentFile", "", kStandIn, nullptr},
      {"DocumentFiles", "", kStandIn, nullptr},
  };
}

}  // namespace velmoran
