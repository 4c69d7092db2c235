// The native classes that the records and record lists of a data class are built as.
//
// Every data class names the class of its records (TDataRecordClass) and of its record lists
// (TDataRecordsClass): plain TDataRecord and TDataRecords unless the session gave the class
// another when it made its script context (TDataClass::SetDataRecordClass). The session does
// so for the system classes by name, through the kinds below:
//
//   "SYS$APP"                       applications      TApplication / TApplications
//   "SYS$CLASS"                     data classes      TDataClass / TDataClasses
//   "SYS$GRANTEE", "SYS$DSGRANTEE"  grantees          TGrantee / TGrantees
//   "LOG$..."                       change logs       TLogChange / TLogChanges
//
// The application classes belong to a later layer, which installs them
// (SetSystemRecordClasses); until it does, the application kind builds plain records. Each
// kind also answers whether a native record or list is one of its own (a descendant
// included), which names the kind in the messages of the script class lookup.
//
// Threads: the kinds are installed once, before the first session logs in, and only read
// afterwards.
#pragma once

#include <optional>
#include <string>

#include "common/base/smart_pointer.h"
#include "common/model/rights.h"

namespace velmoran {

class IDataClass;
class IRecordList;
class TDataRecord;
class TDataRecords;
class TRecordSession;

// Makes a record of the class: the session, the data class and the owning list (null: none).
using TDataRecordClass = RefPtr<TDataRecord> (*)(TRecordSession* session, IDataClass* dataClass,
                                                 IRecordList* records);
// Makes a record list of the class, not opened, without the archive, whose records withhold
// the rights.
using TDataRecordsClass = RefPtr<TDataRecords> (*)(TRecordSession* session, IDataClass* dataClass,
                                                   const TRights& dataDenyRights);

// The plain classes.
RefPtr<TDataRecord> NewPlainDataRecord(TRecordSession* session, IDataClass* dataClass, IRecordList* records);
RefPtr<TDataRecords> NewPlainDataRecords(TRecordSession* session, IDataClass* dataClass,
                                         const TRights& dataDenyRights);

// A record or record list of the data class, made as the class's own (TDataClass); plain for a
// class that is no TDataClass. The session is the maker's.
RefPtr<TDataRecord> NewDataRecordOf(TRecordSession* session, IDataClass* dataClass, IRecordList* records);
RefPtr<TDataRecords> NewDataRecordsOf(TRecordSession* session, IDataClass* dataClass,
                                      const TRights& dataDenyRights = TRights());

// LogChange stays last: the count of kinds is taken from it.
enum class TSystemRecordKind { Application, DataClass, Grantee, LogChange };

struct TSystemRecordClasses {
  // The native class names, as the messages name them ("TApplication", "TApplications").
  const char* RecordName = "";
  const char* RecordsName = "";
  TDataRecordClass Record = nullptr;
  TDataRecordsClass Records = nullptr;
  bool (*IsRecord)(TDataRecord* record) = nullptr;
  bool (*IsRecords)(TDataRecords* records) = nullptr;
};

// The classes of the kind: the installed ones, else the records layer's own (the plain
// classes for applications).
TSystemRecordClasses SystemRecordClasses(TSystemRecordKind kind);
// Installs the classes of a kind (the application layer its own).
void SetSystemRecordClasses(TSystemRecordKind kind, const TSystemRecordClasses& classes);
// The native class a record or list shows in messages, by the first kind it belongs to in the
// order applications, grantees; "DataRecord" for any other record (a change-log row is a
// data record first). Lists in the order applications, grantees, change logs; "DataRecords"
// for any other list.
std::string RecordKindName(TDataRecord* record);
std::string RecordsKindName(TDataRecords* records);
// The kind of a system class by its name (with case); none for any other class.
std::optional<TSystemRecordKind> SystemRecordKindOf(const std::string& className);

}  // namespace velmoran
