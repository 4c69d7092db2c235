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
  classes.IsRecord = [](TDataRecord* record) { return dynamic_cast<Record*>(record) != nullptr; };
  classes.IsRecords = [](TDataRecords* list) { return dynamic_cast<Records*>(list) != nullptr; };
  return classes;
}

TSystemRecordClasses OwnClasses(TSystemRecordKind kind) {
  switch (kind) {
    case TSystemRecordKind::Application: {
      TSystemRecordClasses classes;
      classes.RecordName = "TApplication";
      classes.RecordsName = "TApplications";
      return classes;
    }
    case TSystemRecordKind::DataClass:
      // A list of classes holds the session list's class objects (TDataClasses).
      return KindClasses<TDataClass, TDataClasses>(
          "TDataClass", "TDataClasses", [](TRecordSession* session, IDataClass*, const TRights& denied) {
            return WithDenyRights(RefPtr<TDataClasses>(New<TDataClasses>(session, false)), denied);
          });
    case TSystemRecordKind::Grantee:
      return KindClasses<TGrantee, TGrantees>(
          "TGrantee", "TGrantees", [](TRecordSession* session, IDataClass* dataClass, const TRights& denied) {
            return WithDenyRights(RefPtr<TGrantees>(New<TGrantees>(session, dataClass)), denied);
          });
    case TSystemRecordKind::LogChange:
      return KindClasses<TLogChange, TLogChanges>(
          "TLogChange", "TLogChanges", [](TRecordSession* session, IDataClass* dataClass, const TRights& denied) {
            return RefPtr<TDataRecords>(New<TLogChanges>(session, dataClass, denied));
          });
  }
  return {};
}

constexpr size_t kKinds = static_cast<size_t>(TSystemRecordKind::LogChange) + 1;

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
