/*
 * Supplies the one row that ties the script class Velmoran to its native type.
 */
#include "client/script_api/global/global_rows.h"

#include "client/script_api/global/velmoran_js.h"

namespace velmoran {

std::vector<TScriptClassRow> GlobalClassRows() {
  return {
      {"Velmoran", "", &kNative<TVelmoranJS>, &RegisterVelmoranChain},
  };
}

}  // namespace velmoran
