// The native classes that the records and record lists of a data class are built as.
//
// Every data class names the class of its records (TDataRecordClass) and of its record lists
// (TDataRecordsClass): plain TDataRecord and TDataRecords unless the session gave the class
// another when it made its script context (TDataClass::SetDataRecordClass); the session does
// so for the system classes by name, through their kinds
// (client/records/record/system_record_classes.h). The class of classes lists its records as
// lists of classes (NewDataClassRecords).
#pragma once

#include "client/records/contracts/record_session.h"
#include "common/base/smart_pointer.h"
#include "common/model/rights.h"

namespace velmoran {

class IDataClass;
class IRecordList;
class TDataRecord;
class TDataRecords;

// The plain classes.
RefPtr<TDataRecord> NewPlainDataRecord(TRecordSession* session, IDataClass* dataClass, IRecordList* records);
RefPtr<TDataRecords> NewPlainDataRecords(TRecordSession* session, IDataClass* dataClass,
                                         const TRights& dataDenyRights);

// A record or record list of the data class, made as the class's own (TDataClass); plain for a
// class that is no TDataClass. The session is the maker's.
RefPtr<TDataRecord> NewDataRecordOf(TRecordSession* session, IDataClass* dataClass, IRecordList* records);
RefPtr<TDataRecords> NewDataRecordsOf(TRecordSession* session, IDataClass* dataClass,
                                      const TRights& dataDenyRights = TRights());

// A list of classes (TDataClasses, not the session's) whose records withhold the rights: the
// record lists of the class of classes.
RefPtr<TDataRecords> NewDataClassRecords(TRecordSession* session, IDataClass* dataClass,
                                         const TRights& dataDenyRights);

}  // namespace velmoran
