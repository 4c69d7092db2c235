/*
 * Maps each system kind to a bundle of names, factories and type tests. A class name yields a
 * kind, and the kind yields its bundle, in which the session's options can replace the application
 * entry. The message-name lookups run the other way: they try the type tests of several kinds in
 * turn and fall back to a generic name. Any of a bundle's functions may be empty, so callers test
 * one before calling it.
 */
#include "client/records/record/system_record_classes.h"

#include "client/records/change_log/log_changes.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/classes/data_record_class.h"
#include "client/records/core/data_record.h"
#include "client/records/grantees/grantees.h"
#include "client/records/list/data_records.h"

namespace velmoran {

namespace {

// The classes of a kind whose records are Record (made over the session, the data class and
// the owning list) and whose lists are Records (made by `records`).
template <class Record, class Records>
TSystemRecordClasses KindClasses(const char* recordName, const char* recordsName, TDataRecordsClass records) {
  TSystemRecordClasses classes;
  classes.RecordName = recordName;
  classes.RecordsName = recordsName;
  classes.Record = [](TRecordSession* session, IDataClass* dataClass, IRecordList* owner) {
    return RefPtr<TDataRecord>(New<Record>(session, dataClass, owner));
  };
  classes.Records = records;
  // The cast accepts descendants of Record and yields false for a null pointer, so callers need no
  // null check of their own.
  classes.IsRecord = [](TDataRecord* record) { return dynamic_cast<Record*>(record) != nullptr; };
  classes.IsRecords = [](TDataRecords* list) { return dynamic_cast<Records*>(list) != nullptr; };
  return classes;
}

TSystemRecordClasses OwnClasses(TSystemRecordKind kind) {
  switch (kind) {
    case TSystemRecordKind::Application: {
      // Only the names are set; the factories and type tests stay empty, so the kind-name lookups
      // below pass over this bundle.
      TSystemRecordClasses classes;
      classes.RecordName = "TApplication";
      classes.RecordsName = "TApplications";
      return classes;
    }
    case TSystemRecordKind::DataClass:
      return KindClasses<TDataClass, TDataClasses>("TDataClass", "TDataClasses", &NewDataClassRecords);
    case TSystemRecordKind::Grantee:
      return KindClasses<TGrantee, TGrantees>(
          "TGrantee", "TGrantees", [](TRecordSession* session, IDataClass* dataClass, const TRights& denied) {
            // The constructor used here takes no rights, so the denied rights are set on the list
            // before it is handed out.
            RefPtr<TGrantees> list(New<TGrantees>(session, dataClass));
            list->SetDataDenyRights(denied);
            return RefPtr<TDataRecords>(list.get());
          });
    case TSystemRecordKind::LogChange:
      return KindClasses<TLogChange, TLogChanges>(
          "TLogChange", "TLogChanges", [](TRecordSession* session, IDataClass* dataClass, const TRights& denied) {
            return RefPtr<TDataRecords>(New<TLogChanges>(session, dataClass, denied));
          });
  }
  // Reached only by a value outside the enumerators; the bundle is then empty, names included.
  return {};
}

// The classes of the kind for the session that made a record or list (none: the own ones).
TSystemRecordClasses ClassesOf(TSystemRecordKind kind, TRecordSession* session) {
  return session ? SystemRecordClasses(kind, session->RecordOptions()) : OwnClasses(kind);
}

}  // namespace

TSystemRecordClasses SystemRecordClasses(TSystemRecordKind kind) { return OwnClasses(kind); }

TSystemRecordClasses SystemRecordClasses(TSystemRecordKind kind, const TRecordSessionOptions& options) {
  // The record factory alone decides: options that fill other members but leave Record empty are
  // ignored as a whole.
  if (kind == TSystemRecordKind::Application && options.ApplicationClasses.Record) return options.ApplicationClasses;
  return OwnClasses(kind);
}

std::string RecordKindName(TDataRecord* record) {
  for (const TSystemRecordKind kind : {TSystemRecordKind::Application, TSystemRecordKind::Grantee}) {
    // A null record has no session to ask, so the own classes are used; their tests fail on null
    // and the generic name results.
    const TSystemRecordClasses classes = ClassesOf(kind, record ? record->RecordSession() : nullptr);
    if (classes.IsRecord && classes.IsRecord(record)) return classes.RecordName;
  }
  return "DataRecord";
}

std::string RecordsKindName(TDataRecords* records) {
  for (const TSystemRecordKind kind :
       {TSystemRecordKind::Application, TSystemRecordKind::Grantee, TSystemRecordKind::LogChange}) {
    const TSystemRecordClasses classes = ClassesOf(kind, records ? records->RecordSession() : nullptr);
    if (classes.IsRecords && classes.IsRecords(records)) return classes.RecordsName;
  }
  return "DataRecords";
}

std::optional<TSystemRecordKind> SystemRecordKindOf(const std::string& className) {
  if (className == "SYS$APP") return TSystemRecordKind::Application;
  if (className == "SYS$CLASS") return TSystemRecordKind::DataClass;
  if (className == "SYS$GRANTEE" || className == "SYS$DSGRANTEE") return TSystemRecordKind::Grantee;
  // A prefix test: "LOG$" alone and "LOG$X" match, while "LOG" and "log$X" do not. A name shorter
  // than four characters is compared as it is, without raising.
  if (className.compare(0, 4, "LOG$") == 0) return TSystemRecordKind::LogChange;
  return std::nullopt;
}

}  // namespace velmoran
