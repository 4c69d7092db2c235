// The shape of the native classes that a data class's records and record lists are built as
// (client/records/classes/data_record_class.h): a record factory, a list factory, the names
// the messages give them and the checks that tell a record or list of theirs.
#pragma once

#include "common/base/smart_pointer.h"

namespace velmoran {

class IDataClass;
class IRecordList;
class TDataRecord;
class TDataRecords;
class TRecordSession;
struct TRights;

// Makes a record of the class: the session, the data class and the owning list (null: none).
using TDataRecordClass = RefPtr<TDataRecord> (*)(TRecordSession* session, IDataClass* dataClass,
                                                 IRecordList* records);
// Makes a record list of the class, not opened, without the archive, whose records withhold
// the rights.
using TDataRecordsClass = RefPtr<TDataRecords> (*)(TRecordSession* session, IDataClass* dataClass,
                                                   const TRights& dataDenyRights);

struct TSystemRecordClasses {
  // The native class names, as the messages name them ("TApplication", "TApplications").
  const char* RecordName = "";
  const char* RecordsName = "";
  TDataRecordClass Record = nullptr;
  TDataRecordsClass Records = nullptr;
  bool (*IsRecord)(TDataRecord* record) = nullptr;
  bool (*IsRecords)(TDataRecords* records) = nullptr;
};

}  // namespace velmoran
