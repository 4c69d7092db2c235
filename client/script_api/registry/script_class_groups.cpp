/*
 * Gathers the row functions of the ten script class groups into one list that is built at the
 * first call and shared from then on. It holds function pointers, so a group's rows are made only
 * when a caller runs its function.
 */
#include "client/script_api/registry/script_class_groups.h"

#include "client/script_api/apps/apps_rows.h"
#include "client/script_api/attributes/attributes_rows.h"
#include "client/script_api/documents/documents_rows.h"
#include "client/script_api/global/global_rows.h"
#include "client/script_api/management/management_rows.h"
#include "client/script_api/query/query_rows.h"
#include "client/script_api/records/records_rows.h"
#include "client/script_api/session/session_rows.h"
#include "client/script_api/system/system_rows.h"
#include "client/script_api/ui/ui_rows.h"

namespace velmoran {

const std::vector<TScriptClassGroup>& ScriptClassGroups() {
  // The order here decides neither class order nor chain order: MakeRegistry looks rows up by name
  // and arranges them by its two order lists.
  static const std::vector<TScriptClassGroup> kGroups = {
      {"global", &GlobalClassRows},
      {"session", &SessionClassRows},
      {"records", &RecordClassRows},
      {"query", &QueryClassRows},
      {"attributes", &AttributeClassRows},
      {"documents", &DocumentClassRows},
      {"apps", &AppClassRows},
      {"ui", &UIClassRows},
      {"system", &SystemClassRows},
      {"management", &ManagementClassRows},
  };
  return kGroups;
}

}  // namespace velmoran
