#include "client/script_api/session/session_rows.h"

namespace velmoran {

std::vector<TScriptClassRow> SessionClassRows() {
  return {
      {"Session", "", kStandIn, nullptr},
      {"SessionContext", "", kStandIn, nullptr},
      {"Note", "", kStandIn, nullptr},
      {"Notes", "", kStandIn, nullptr},
  };
}

}  // namespace velmoran
