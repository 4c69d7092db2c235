/*
 * Compares the field's text row by row and stops at the first exact match; null data or no rows
 * gives false.
 */
#include "client/session/lists/user.h"

#include "common/base/var_utils.h"

namespace velmoran {

bool DataHasText(IData* data, const std::string& field, const std::string& text) {
  if (!data) return false;
  const int32_t rows = data->GetRecordsCount();
  for (int32_t r = 0; r < rows; ++r)
    if (V2Str(data->GetValueByName(r, field)) == text) return true;
  return false;
}

}  // namespace velmoran
