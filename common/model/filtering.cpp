/*
 * Publishes a filter's field, operator and value for serialization, registering the condition
 * operator keywords before the table is built.
 */
#include "common/model/filtering.h"

#include "common/model/condition.h"

namespace velmoran {

const TPropertyTable& TFiltering::PropertyTable() {
  RegisterConditionOperatorKeywords();
  static const TPropertyTable table(nullptr, {
      Property<&TFiltering::fField>("field"),
      Property<&TFiltering::fOperator>("operator"),
      Property<&TFiltering::fValue>("value"),
  });
  return table;
}

}  // namespace velmoran
