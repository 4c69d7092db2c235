// The native classes of the system classes' records and record lists, by kind. The session
// gives a system class the classes of its kind when it makes its script context
// (TDataClass::SetDataRecordClass); any other class keeps the plain ones
// (client/records/classes/data_record_class.h):
//
//   "SYS$APP"                       applications      TApplication / TApplications
//   "SYS$CLASS"                     data classes      TDataClass / TDataClasses
//   "SYS$GRANTEE", "SYS$DSGRANTEE"  grantees          TGrantee / TGrantees
//   "LOG$..."                       change logs       TLogChange / TLogChanges
//
// The application classes belong to a later layer, which hands them to the session through its
// record options (TRecordSessionOptions::ApplicationClasses); a session without them builds
// plain application records. Each kind also answers whether a native record or list is one of
// its own (a descendant included), which names the kind in the messages of the script class
// lookup.
#pragma once

#include <optional>
#include <string>

#include "client/records/contracts/record_session.h"

namespace velmoran {

class TDataRecord;
class TDataRecords;

enum class TSystemRecordKind { Application, DataClass, Grantee, LogChange };

// The records layer's own classes of the kind (the plain classes for applications, which keep
// only their names).
TSystemRecordClasses SystemRecordClasses(TSystemRecordKind kind);
// The classes of the kind for a session with these options: its application classes when it
// has them, else the records layer's own.
TSystemRecordClasses SystemRecordClasses(TSystemRecordKind kind, const TRecordSessionOptions& options);
// The native class a record or list shows in messages, by the first kind it belongs to in the
// order applications (as its session's options make them), grantees; "DataRecord" for any
// other record (a change-log row is a data record first). Lists in the order applications,
// grantees, change logs; "DataRecords" for any other list.
std::string RecordKindName(TDataRecord* record);
std::string RecordsKindName(TDataRecords* records);
// The kind of a system class by its name (with case); none for any other class.
std::optional<TSystemRecordKind> SystemRecordKindOf(const std::string& className);

}  // namespace velmoran
