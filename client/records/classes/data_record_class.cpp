/*
 * Makers of records and record lists in two shared signatures, so that a data class can hold one
 * of each; the two "Of" makers ask the class at run time for the maker it holds and call that, or
 * the plain one.
 */
#include "client/records/classes/data_record_class.h"

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"

namespace velmoran {

RefPtr<TDataRecord> NewPlainDataRecord(TRecordSession* session, IDataClass* dataClass, IRecordList* records) {
  return RefPtr<TDataRecord>(New<TDataRecord>(session, dataClass, records));
}

RefPtr<TDataRecords> NewPlainDataRecords(TRecordSession* session, IDataClass* dataClass,
                                         const TRights& dataDenyRights) {
  return RefPtr<TDataRecords>(New<TDataRecords>(session, dataClass, dataDenyRights));
}

RefPtr<TDataRecord> NewDataRecordOf(TRecordSession* session, IDataClass* dataClass, IRecordList* records) {
  auto* own = dynamic_cast<TDataClass*>(dataClass);
  // The conditional picks a maker first and the trailing argument list then calls it. A null
  // dataClass also ends at the plain maker, since dynamic_cast of null gives null.
  return (own ? own->DataRecordClass() : &NewPlainDataRecord)(session, dataClass, records);
}

RefPtr<TDataRecords> NewDataRecordsOf(TRecordSession* session, IDataClass* dataClass,
                                      const TRights& dataDenyRights) {
  auto* own = dynamic_cast<TDataClass*>(dataClass);
  return (own ? own->DataRecordsClass() : &NewPlainDataRecords)(session, dataClass, dataDenyRights);
}

// The class argument is ignored: the list is built from the session alone, and the denied rights
// are set before a caller can see it.
RefPtr<TDataRecords> NewDataClassRecords(TRecordSession* session, IDataClass*, const TRights& dataDenyRights) {
  RefPtr<TDataClasses> list(New<TDataClasses>(session, false));
  list->SetDataDenyRights(dataDenyRights);
  return RefPtr<TDataRecords>(list.get());
}

}  // namespace velmoran
