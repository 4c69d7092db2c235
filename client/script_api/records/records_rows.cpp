/*
 * Describes the script classes of records as plain data: a row ties a script name and its base to
 * a native type and to the function that adds the members. Those functions are only pointed to
 * here, not called.
 */
#include "client/script_api/records/records_rows.h"

#include "client/records/grantees/grantees.h"
#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "client/script_api/records/class_field_js.h"
#include "client/script_api/records/record_data_js.h"
#include "client/script_api/records/data_class_js.h"
#include "client/script_api/records/grantee_js.h"
#include "client/script_api/records/log_change_js.h"
#include "client/script_api/records/record_field_js.h"
#include "client/script_api/records/record_js.h"
#include "client/script_api/records/records_js.h"
#include "client/records/list/data_records_array.h"
#include "client/script_api/records/right_js.h"
#include "client/script_api/session/note_js.h"

namespace velmoran {

std::vector<TScriptClassRow> RecordClassRows() {
  // An empty second column means that the class extends no other script class. Bases do not come
  // first: `__grantee` and `__grantees` stand before `__record` and `__records`, so a base has to
  // be found by its name, not by its position. The native type in a row must be the one its
  // function registers, as TDataRecords is for `__records`.
  return {
      {"__grantee", "__record", &kNative<TGrantee>, &RegisterGranteeChain},
      {"__grantees", "__records", &kNative<TGrantees>, &RegisterGranteesChain},
      {"__class", "", &kNative<TDataClassJS>, &RegisterDataClassChain},
      {"__field", "", &kNative<TClassFieldJS>, &RegisterClassFieldChain},
      {"__record_row", "", &kNative<TDataRowJS>, &RegisterRecordRowChain},
      {"__record_data", "", &kNative<TData>, &RegisterRecordDataChain},
      {"__record", "", &kNative<TDataRecord>, &RegisterRecordChain},
      {"__records", "", &kNative<TDataRecords>, &RegisterRecordsChain},
      {"__record_array", "", &kNative<TDataRecordsArray>, &RegisterRecordArrayChain},
      {"__record_field", "", &kNative<TDataRecordFieldJS>, &RegisterRecordFieldChain},
      {"__log", "__record", &kNative<TLogChange>, &RegisterLogChangeChain},
      {"__logs", "__records", &kNative<TLogChanges>, &RegisterLogChangesChain},
      {"Right", "", &kNative<TRightJS>, &RegisterRightChain},
      {"__recordRight", "", &kNative<TDataRecordRightJS>, &RegisterRecordRightChain},
  };
}

}  // namespace velmoran
