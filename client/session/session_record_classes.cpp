// TSession: the logged user's list of data classes and the native classes of the records of
// its system classes.
#include <optional>
#include <string>

#include "client/records/classes/data_classes.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_record_class.h"
#include "client/records/grantees/grantee.h"
#include "client/records/record/system_record_classes.h"
#include "client/session/session.h"

namespace velmoran {

TDataClasses* TSession::GetUserDataClasses() { return fLoggedUser ? fLoggedUser->GetDataClasses() : nullptr; }

TDataClasses* TSession::BuiltUserDataClasses() { return fLoggedUser ? fLoggedUser->BuiltDataClasses() : nullptr; }

void TSession::JSSetSystemRecordClasses() {
  fAppDataClassPosition.store(-1);
  TDataClasses* classes = GetUserDataClasses();
  if (!classes) return;
  for (int32_t k = 0; k < classes->Count(); ++k) {
    TDataClass* dataClass = classes->Get(k);
    if (!dataClass) continue;
    const std::optional<TSystemRecordKind> kind = SystemRecordKindOf(dataClass->GetName());
    if (!kind) continue;
    // The script list of applications reads the class at this position of the same list.
    if (*kind == TSystemRecordKind::Application) fAppDataClassPosition.store(k);
    const TSystemRecordClasses own = SystemRecordClasses(*kind, RecordOptions());
    dataClass->SetDataRecordClass(own.Record);
    dataClass->SetDataRecordsClass(own.Records);
  }
}

}  // namespace velmoran
