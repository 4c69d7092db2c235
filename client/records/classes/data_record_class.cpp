#include "client/records/classes/data_record_class.h"

#include <array>
#include <mutex>

#include "client/records/change_log/log_changes.h"
#include "client/records/classes/data_classes.h"
#include "client/records/grantees/grantees.h"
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
  return (own ? own->DataRecordClass() : &NewPlainDataRecord)(session, dataClass, records);
}

RefPtr<TDataRecords> NewDataRecordsOf(TRecordSession* session, IDataClass* dataClass,
                                      const TRights& dataDenyRights) {
  auto* own = dynamic_cast<TDataClass*>(dataClass);
  return (own ? own->DataRecordsClass() : &NewPlainDataRecords)(session, dataClass, dataDenyRights);
}

namespace {

// A list of the kind's class T over the data class, whose records withhold the rights.
template <class T>
RefPtr<TDataRecords> WithDenyRights(RefPtr<T> list, const TRights& dataDenyRights) {
  list->SetDataDenyRights(dataDenyRights);
  return RefPtr<TDataRecords>(list.get());
}

TSystemRecordClasses OwnClasses(TSystemRecordKind kind) {
  TSystemRecordClasses classes;
  switch (kind) {
    case TSystemRecordKind::Application:
      classes.RecordName = "TApplication";
      classes.RecordsName = "TApplications";
      break;
    case TSystemRecordKind::DataClass:
      classes.RecordName = "TDataClass";
      classes.RecordsName = "TDataClasses";
      classes.Record = [](TRecordSession* session, IDataClass* dataClass, IRecordList* records) {
        return RefPtr<TDataRecord>(New<TDataClass>(session, dataClass, records));
      };
      // A list of classes holds the session list's class objects (TDataClasses).
      classes.Records = [](TRecordSession* session, IDataClass*, const TRights& denied) {
        return WithDenyRights(RefPtr<TDataClasses>(New<TDataClasses>(session, false)), denied);
      };
      classes.IsRecord = [](TDataRecord* record) { return dynamic_cast<TDataClass*>(record) != nullptr; };
      classes.IsRecords = [](TDataRecords* list) { return dynamic_cast<TDataClasses*>(list) != nullptr; };
      break;
    case TSystemRecordKind::Grantee:
      classes.RecordName = "TGrantee";
      classes.RecordsName = "TGrantees";
      classes.Record = [](TRecordSession* session, IDataClass* dataClass, IRecordList* records) {
        return RefPtr<TDataRecord>(New<TGrantee>(session, dataClass, records));
      };
      classes.Records = [](TRecordSession* session, IDataClass* dataClass, const TRights& denied) {
        return WithDenyRights(RefPtr<TGrantees>(New<TGrantees>(session, dataClass)), denied);
      };
      classes.IsRecord = [](TDataRecord* record) { return dynamic_cast<TGrantee*>(record) != nullptr; };
      classes.IsRecords = [](TDataRecords* list) { return dynamic_cast<TGrantees*>(list) != nullptr; };
      break;
    case TSystemRecordKind::LogChange:
      classes.RecordName = "TLogChange";
      classes.RecordsName = "TLogChanges";
      classes.Record = [](TRecordSession* session, IDataClass* dataClass, IRecordList* records) {
        return RefPtr<TDataRecord>(New<TLogChange>(session, dataClass, records));
      };
      classes.Records = [](TRecordSession* session, IDataClass* dataClass, const TRights& denied) {
        return RefPtr<TDataRecords>(New<TLogChanges>(session, dataClass, denied));
      };
      classes.IsRecord = [](TDataRecord* record) { return dynamic_cast<TLogChange*>(record) != nullptr; };
      classes.IsRecords = [](TDataRecords* list) { return dynamic_cast<TLogChanges*>(list) != nullptr; };
      break;
  }
  return classes;
}

constexpr size_t kKinds = 4;

struct TInstalled {
  std::mutex lock;
  std::array<std::optional<TSystemRecordClasses>, kKinds> classes;
};

TInstalled& Installed() {
  static TInstalled installed;
  return installed;
}

}  // namespace

TSystemRecordClasses SystemRecordClasses(TSystemRecordKind kind) {
  TInstalled& installed = Installed();
  {
    std::lock_guard<std::mutex> guard(installed.lock);
    if (const auto& own = installed.classes[static_cast<size_t>(kind)]) return *own;
  }
  return OwnClasses(kind);
}

void SetSystemRecordClasses(TSystemRecordKind kind, const TSystemRecordClasses& classes) {
  TInstalled& installed = Installed();
  std::lock_guard<std::mutex> guard(installed.lock);
  installed.classes[static_cast<size_t>(kind)] = classes;
}

std::string RecordKindName(TDataRecord* record) {
  for (const TSystemRecordKind kind : {TSystemRecordKind::Application, TSystemRecordKind::Grantee}) {
    const TSystemRecordClasses classes = SystemRecordClasses(kind);
    if (classes.IsRecord && classes.IsRecord(record)) return classes.RecordName;
  }
  return "DataRecord";
}

std::string RecordsKindName(TDataRecords* records) {
  for (const TSystemRecordKind kind :
       {TSystemRecordKind::Application, TSystemRecordKind::Grantee, TSystemRecordKind::LogChange}) {
    const TSystemRecordClasses classes = SystemRecordClasses(kind);
    if (classes.IsRecords && classes.IsRecords(records)) return classes.RecordsName;
  }
  return "DataRecords";
}

std::optional<TSystemRecordKind> SystemRecordKindOf(const std::string& className) {
  if (className == "SYS$APP") return TSystemRecordKind::Application;
  if (className == "SYS$CLASS") return TSystemRecordKind::DataClass;
  if (className == "SYS$GRANTEE" || className == "SYS$DSGRANTEE") return TSystemRecordKind::Grantee;
  if (className.compare(0, 4, "LOG$") == 0) return TSystemRecordKind::LogChange;
  return std::nullopt;
}

}  // namespace velmoran
