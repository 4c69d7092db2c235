/*
 * Plugs the application classes into the record layer, which knows them only through a set of
 * functions in the session options. Two of the functions build a record or a list, and two
 * recognise them by their dynamic type. The options have to be filled before a session built from
 * them creates application records.
 */
#include "client/application/app/application_record_classes.h"

#include "client/application/app/application.h"
#include "client/application/app/applications.h"
#include "client/records/classes/data_record_class.h"
#include "client/records/contracts/record_session.h"
#include "client/records/record/system_record_classes.h"
#include "client/session/roles/caches_and_settings.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Applications need the session's caches and settings; every session of the program has them.
TSessionCachesAndSettings* ApplicationSession(TRecordSession* session) {
  // A cross cast from the record session to another role of the same object; a session without
  // that role stops at the assertion instead of yielding a null pointer.
  auto* own = dynamic_cast<TSessionCachesAndSettings*>(session);
  VELMORAN_ASSERT(own != nullptr, "Cannot create an application record without the session's caches!");
  return own;
}

}  // namespace

void AddApplicationRecordClasses(TRecordSessionOptions& options) {
  // Starts from the system's set for this kind, so members not replaced below keep their values.
  TSystemRecordClasses classes = SystemRecordClasses(TSystemRecordKind::Application);
  classes.Record = [](TRecordSession* session, IDataClass* dataClass, IRecordList* records) {
    return RefPtr<TDataRecord>(New<TApplication>(ApplicationSession(session), dataClass, records));
  };
  classes.Records = [](TRecordSession* session, IDataClass* dataClass, const TRights& denied) {
    RefPtr<TApplications> list(New<TApplications>(ApplicationSession(session), dataClass));
    // The denied rights are set before the list leaves the function, so no caller gets the list
    // without them.
    list->SetDataDenyRights(denied);
    return RefPtr<TDataRecords>(list.get());
  };
  classes.IsRecord = [](TDataRecord* record) { return dynamic_cast<TApplication*>(record) != nullptr; };
  classes.IsRecords = [](TDataRecords* list) { return dynamic_cast<TApplications*>(list) != nullptr; };
  options.ApplicationClasses = classes;
}

}  // namespace velmoran
