// The record operations of the client object and its cache switches.
#include <type_traits>

#include "client/application/app/application.h"
#include "client/records/classes/data_classes.h"
#include "client/records/contracts/record_session.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/session_roles.h"
#include "common/services/cache.h"
#include "programs/velmoran_command/orv_client.h"

namespace velmoran {

namespace {

// One text for both cases, because UserClass searches only the classes the user may read and
// cannot tell a missing class from a forbidden one.
constexpr const char* kUnknownClass = "Data Class %s either does not exist, or you have insufficient rights";

// The class of that name among the logged user's classes.
IDataClass* UserClass(TSessionRoles& session, const std::string& className, const char* noUser, const char* method,
                      const char* unknownMethod) {
  // The login is checked before the class list is asked for. The two method names let the errors
  // differ: NewDataRecords reports "Client.New" when nobody is logged in but "CreateRecords" for
  // an unknown class.
  if (!session.LoginState().IsLoggedIn()) throw EClientError("TOrvClient", method, -1, esError, noUser);
  // Only the classes the user may read: a class the user may not read is not found.
  TDataClasses* classes = session.RecordGateway().GetUserDataClasses();
  // A session without a class list is treated like an unknown class.
  TDataClass* dataClass = classes ? classes->GetByName(className) : nullptr;
  if (!dataClass)
    throw EClientError("TOrvClient", unknownMethod, -1, esError, Format(kUnknownClass, {Variant(className)}));
  return AsDataClassInterface(dataClass);
}

// The role of the session that a record of the kind is made with: an application keeps the
// session's caches and settings, every other record its record gateway.
template <class R>
auto* MadeWith(TSessionRoles& session) {
  // It has to be "if constexpr": the branches return pointers to different roles, and auto* can
  // deduce only one type per instantiation.
  if constexpr (std::is_same_v<R, TApplication>)
    return &session.CachesAndSettings();
  else
    return &session.RecordGateway();
}

}  // namespace

// Reads the row first and builds the object only when there is one, so a missing record costs no
// construction. The login is not checked here; on the way by class name UserClass has done it.
template <class R>
TSmartPointer<R> TOrvClient::Get(IDataClass* dataClass, bool searchArchive, const std::string& id,
                                 ITransaction* transaction) {
  VELMORAN_ASSERT(dataClass != nullptr, "Cannot call GetDataRecord with no Data Class specitied!");
  RefPtr<IData> data = Roles().LoginState().op()->RecordRead(transaction, dataClass, searchArchive, id);
  // No data and data without rows both mean "no such record" and give an empty pointer, not an
  // error.
  if (!data || data->GetRecordsCount() < 1) return {};
  RefPtr<R> record(New<R>(MadeWith<R>(Roles()), dataClass, nullptr));
  if (transaction) record->SetTransaction(transaction);
  // Defaults go in before Load, so that the stored values have the last word; the other way round
  // the defaults could replace what the server sent.
  record->InitDefaultValues();
  record->Load(data.get(), 0);
  // The local reference still holds the record while the returned pointer takes its own, so the
  // object survives the handover.
  return TSmartPointer<R>(record.get());
}

// The template's body is visible only in this unit, so other units can link just the kinds
// instantiated here. A further record kind needs its own line, and MadeWith would give it the
// record gateway.
template TSmartPointer<TDataRecord> TOrvClient::Get<TDataRecord>(IDataClass*, bool, const std::string&,
                                                                 ITransaction*);
template TSmartPointer<TApplication> TOrvClient::Get<TApplication>(IDataClass*, bool, const std::string&,
                                                                   ITransaction*);

TSmartPointer<TDataRecord> TOrvClient::NewDataRecord(const std::string& className, ITransaction* transaction) {
  return NewDataRecord(UserClass(Roles(), className, "Cannot create a record with no user is logger in!",
                                 "Client.New", "Client.New"),
                       transaction);
}

// Same steps as Get without the read and the Load, so the record starts with its defaults alone.
TSmartPointer<TDataRecord> TOrvClient::NewDataRecord(IDataClass* dataClass, ITransaction* transaction) {
  VELMORAN_ASSERT(dataClass != nullptr, "Cannot create TDataRecord with no Data Class specitied!");
  RefPtr<TDataRecord> record(New<TDataRecord>(&Roles().RecordGateway(), dataClass, nullptr));
  if (transaction) record->SetTransaction(transaction);
  record->InitDefaultValues();
  return TSmartPointer<TDataRecord>(record.get());
}

TSmartPointer<TDataRecords> TOrvClient::NewDataRecords(const std::string& className, bool searchArchive,
                                                       ITransaction* transaction) {
  return NewDataRecords(UserClass(Roles(), className, "Cannot create a record with no logged in user!",
                                  "Client.New", "CreateRecords"),
                        searchArchive, transaction);
}

TSmartPointer<TDataRecords> TOrvClient::NewDataRecords(IDataClass* dataClass, bool searchArchive,
                                                       ITransaction* transaction) {
  // A null class raises EClientError here, while NewDataRecord with a null class raises an
  // assertion.
  if (!dataClass)
    throw EClientError("TOrvClient", "CreateRecords", -1, esError, "Cannot create TDataRecords with unknown Data Class!");
  RefPtr<TDataRecords> records(New<TDataRecords>(&Roles().RecordGateway(), dataClass, searchArchive));
  if (transaction) records->SetTransaction(transaction);
  return TSmartPointer<TDataRecords>(records.get());
}

TSmartPointer<TDataRecord> TOrvClient::GetDataRecord(const std::string& className, const std::string& id,
                                                     bool searchArchive, ITransaction* transaction) {
  return GetDataRecord(UserClass(Roles(), className, "Cannot retrieve a record with no user is logger in!",
                                 "Client.Get", "Client.Get"),
                       id, searchArchive, transaction);
}

TSmartPointer<TDataRecord> TOrvClient::GetDataRecord(IDataClass* dataClass, const std::string& id, bool searchArchive,
                                                     ITransaction* transaction) {
  // Get takes searchArchive before id, the reverse of this method's order.
  return Get<TDataRecord>(dataClass, searchArchive, id, transaction);
}

// The caller knows the storage but not the class, so the row is read first and names its class
// itself. The record is then filled from that same row, without a second read.
TSmartPointer<TDataRecord> TOrvClient::GetDataRecord(IStorage* storage, const std::string& id,
                                                     ITransaction* transaction) {
  RefPtr<IData> data = Roles().LoginState().op()->RecordRead(transaction, storage, id);
  if (!data || data->GetRecordsCount() < 1) return {};
  const std::string className = data->GetValueByName(0, "CLS").AsString();
  // Looks in GetDataClasses, not in the user's classes that UserClass searches. A class name not
  // found here raises an assertion, not EClientError.
  TDataClasses* classes = Roles().RecordGateway().GetDataClasses();
  TDataClass* dataClass = classes ? classes->GetByName(className) : nullptr;
  VELMORAN_ASSERT(dataClass != nullptr, "Cannot create TDataRecord with no Data Class specitied!");
  RefPtr<TDataRecord> record(New<TDataRecord>(&Roles().RecordGateway(), AsDataClassInterface(dataClass), nullptr));
  if (transaction) record->SetTransaction(transaction);
  record->InitDefaultValues();
  record->Load(data.get(), 0);
  return TSmartPointer<TDataRecord>(record.get());
}

TSmartPointer<TDataRecords> TOrvClient::FromArray(const std::vector<RefPtr<TDataRecord>>& records) {
  // The first entry decides: {null, A} gives an empty result, while {A, null, B} gives a list of A
  // and B, as later nulls are skipped.
  if (records.empty() || !records.front()) return {};
  // The list takes the class of the first record; the classes of the others are not compared with
  // it.
  RefPtr<TDataRecords> list(
      New<TDataRecords>(&Roles().RecordGateway(), AsDataClassInterface(records.front()->DataClass()), false));
  list->ClearCache(true);
  for (const RefPtr<TDataRecord>& record : records)
    if (record) list->Append(record.get(), false, false, true);
  return TSmartPointer<TDataRecords>(list.get());
}

// The client keeps no switch of its own: this and the two methods below go straight to the common
// cache service, not to the session.
bool TOrvClient::EnableCache() const { return Cache().Enabled(); }
void TOrvClient::SetEnableCache(bool value) { Cache().SetEnabled(value); }
void TOrvClient::ClearCache() { Cache().Clear(); }

}  // namespace velmoran
