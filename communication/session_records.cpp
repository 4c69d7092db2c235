// TClientSession: reading and writing records, and their remarks.
#include "communication/session_socket.h"

#include "common/model/attributes.h"
#include "common/model/condition.h"
#include "common/model/data_interface.h"
#include "common/model/sorting.h"
#include "communication/request_catalogue.h"

namespace velmoran {

// The three RecordRead overloads each have an operation of their own, because they send different
// sets of values. This one identifies the record by storage and id, without a class.
RefPtr<IData> TClientSession::RecordRead(ITransaction* transaction, IStorage* storage, const std::string& id) {
  TCatalogueCall call(*fSocketConnection, TCatalogueOp::RecordReadFromStorage, transaction);
  call.Run({Variant(RequiredName(storage, "RecordRead")), Variant(id)});
  return call.FirstData();
}

// Here the storage is mandatory: its name goes through RequiredName, not through OptionalName as
// in RecordsRead and RemarksRead.
RefPtr<IData> TClientSession::RecordRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                         const std::string& id) {
  TCatalogueCall call(*fSocketConnection, TCatalogueOp::RecordReadOfClass, transaction);
  // A braced list is evaluated from left to right, so the class is checked before the storage.
  // Both checks name the same operation, RecordRead.
  call.Run({Variant(RequiredName(dataClass, "RecordRead")), Variant(RequiredName(storage, "RecordRead")), Variant(id)});
  return call.FirstData();
}

// Takes a switch for searching the archive where the previous overload takes a storage. Pointers
// convert to bool implicitly, so an argument that is a pointer to some type unrelated to IStorage
// would silently select this overload.
RefPtr<IData> TClientSession::RecordRead(ITransaction* transaction, IDataClass* dataClass, bool searchArchive,
                                         const std::string& id) {
  TCatalogueCall call(*fSocketConnection, TCatalogueOp::RecordReadSearchArchive, transaction);
  call.Run({Variant(RequiredName(dataClass, "RecordRead")), Variant(searchArchive), Variant(id)});
  return call.FirstData();
}

// Returns the whole answer as an array, unlike the RecordRead overloads, which return one data
// object.
TDataArray TClientSession::RecordsRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                       bool searchArchive, ICondition* condition, ISorting* sorting,
                                       int32_t maxRecords, bool checkSecurity) {
  TCatalogueCall call(*fSocketConnection, TCatalogueOp::RecordsRead, transaction);
  // maxRecords is sent ahead of the condition and the sorting although it follows them in the
  // parameter list. It is forwarded unchanged, so zero or a negative number reaches the server as
  // given. Condition and sorting are not checked for null here before being handed to ObjectParam.
  call.Run({Variant(RequiredName(dataClass, "RecordsRead")), OptionalName(storage),
            Variant(searchArchive), Variant(maxRecords), ObjectParam(condition), ObjectParam(sorting),
            Variant(checkSecurity)});
  return call.EveryData();
}

void TClientSession::RecordAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                               IParameters* attributes, ILogAttributes* changeLog) {
  // The statement ends once Run returns; no id or data is taken from the answer, so the caller has
  // to know the new record's id beforehand and pass it in.
  TCatalogueCall(*fSocketConnection, TCatalogueOp::RecordAdd, transaction)
      .Run({Variant(RequiredName(dataClass, "RecordAdd")), Variant(id), ObjectParam(attributes),
            ObjectParam(changeLog)});
}

void TClientSession::RecordEdit(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                IParameters* attributes, bool unlockRecord, ILogAttributes* changeLog) {
  // unlockRecord travels before the attributes, the reverse of the parameter order. DocumentEdit
  // places its own unlock switch after them, so the two lists cannot be interchanged.
  TCatalogueCall(*fSocketConnection, TCatalogueOp::RecordEdit, transaction)
      .Run({Variant(RequiredName(dataClass, "RecordEdit")), Variant(id), Variant(unlockRecord),
            ObjectParam(attributes), ObjectParam(changeLog)});
}

void TClientSession::RecordDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                  bool unlockRecord, ILogAttributes* changeLog) {
  // The same four values in the same order as DocumentDelete, but under the record operation.
  TCatalogueCall(*fSocketConnection, TCatalogueOp::RecordDelete, transaction)
      .Run({Variant(RequiredName(dataClass, "RecordDelete")), Variant(id), Variant(unlockRecord),
            ObjectParam(changeLog)});
}

// The existing id comes first and its replacement second. Both are strings, so exchanging them
// compiles and would replace the wrong record.
void TClientSession::RecordReplace(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                   const std::string& newID, bool takeOverDetails) {
  TCatalogueCall(*fSocketConnection, TCatalogueOp::RecordReplace, transaction)
      .Run({Variant(RequiredName(dataClass, "RecordReplace")), Variant(id), Variant(newID), Variant(takeOverDetails)});
}

// The access date is supplied by the caller; no clock is read here.
void TClientSession::RecordMarkAsRead(ITransaction* transaction, IDataClass* dataClass, const std::string& id,
                                      TDateTime accessDate) {
  // Dates are wrapped with Variant::FromDate, as in the remark methods, and not with the plain
  // constructor used for the other values.
  TCatalogueCall(*fSocketConnection, TCatalogueOp::RecordMarkAsRead, transaction)
      .Run({Variant(RequiredName(dataClass, "RecordMarkAsRead")), Variant(id), Variant::FromDate(accessDate)});
}

void TClientSession::RecordFinalize(ITransaction* transaction, IDataClass* dataClass, const std::string& id) {
  TCatalogueCall(*fSocketConnection, TCatalogueOp::RecordFinalize, transaction)
      .Run({Variant(RequiredName(dataClass, "RecordFinalize")), Variant(id)});
}

// The date matters beyond display: RemarkDelete uses it to pick the remark, so a caller that wants
// to delete the remark later must keep it.
void TClientSession::RemarkAdd(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID,
                               TDateTime date, const std::string& remark) {
  TCatalogueCall(*fSocketConnection, TCatalogueOp::RemarkAdd, transaction)
      .Run({Variant(RequiredName(dataClass, "RemarkAdd")), Variant(recordID), Variant::FromDate(date),
            Variant(remark)});
}

// No remark id or text is sent. Within a record the date is all that tells one remark from
// another, so it must be the date the remark is stored under.
void TClientSession::RemarkDelete(ITransaction* transaction, IDataClass* dataClass, const std::string& recordID,
                                  TDateTime date) {
  TCatalogueCall(*fSocketConnection, TCatalogueOp::RemarkDelete, transaction)
      .Run({Variant(RequiredName(dataClass, "RemarkDelete")), Variant(recordID), Variant::FromDate(date)});
}

// The storage may be left out, but the class may not. The remarks come back as one data object,
// not as an array as in RecordsRead.
RefPtr<IData> TClientSession::RemarksRead(ITransaction* transaction, IDataClass* dataClass, IStorage* storage,
                                          const std::string& recordID) {
  TCatalogueCall call(*fSocketConnection, TCatalogueOp::RemarksRead, transaction);
  return call
      .Run({Variant(RequiredName(dataClass, "RemarksRead")), OptionalName(storage), Variant(recordID)})
      .FirstData();
}

}  // namespace velmoran
