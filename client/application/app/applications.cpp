/*
 * Reads application records into a typed list and translates their labels as they arrive.
 * Construction settles the data class, loading goes through the base list first, and the new rows
 * are then localised in place. Lookups also go through the base list and cast the result to the
 * application type.
 */
#include "client/application/app/applications.h"

#include "client/records/classes/data_class.h"
#include "client/session/roles/caches_and_settings.h"
#include "common/services/environment.h"

namespace velmoran {

namespace {

// An explicit class wins; the session is asked only when none is given.
IDataClass* DataClassOrApps(TSessionCachesAndSettings* session, IDataClass* dataClass) {
  return dataClass ? dataClass : session->GetAppDataClass().get();
}

// The types whose labels are shown to users: applications, folders and web applications.
bool HasLocalizedLabel(const std::string& type) { return type == "A" || type == "C" || type == "W"; }

}  // namespace

TApplications::TApplications(TSessionCachesAndSettings* session, IDataClass* dataClass, bool /*searchArchive*/)
    : TDataRecords(RecordGatewayOf(session), DataClassOrApps(session, dataClass), false), fSession(session) {
  Options()->ForceAllFieldsUpdate = true;
}

void TApplications::Assign(TRecords* source) {
  // The cast of a null source is null too, so it is refused here as well, with "nil" in the
  // message.
  if (!dynamic_cast<TApplications*>(source))
    throw Exception((source ? source->ClassName() : std::string("nil")) + " cannot be assigned to TApplications");
  TDataRecords::Assign(source);
}

RefPtr<TRecord> TApplications::CreateRecord() { return New<TApplication>(fSession, DataClass(), this); }

RefPtr<TRecords> TApplications::CreateRecords() { return New<TApplications>(fSession, DataClass(), false); }

// Null when the id is not found or the record is of another type.
TApplication* TApplications::GetByID(const std::string& id) const {
  return dynamic_cast<TApplication*>(TDataRecords::GetByID(Variant(id)));
}

TApplication* TApplications::GetByName(const std::string& name) const {
  return Find<TApplication>("NAME", Variant(name), false);
}

TApplication* TApplications::First() const { return TDataRecords::First<TApplication>(); }

TApplication* TApplications::Get(int32_t index) const { return TDataRecords::Get<TApplication>(index); }

void TApplications::Load(IData* data) {
  // Rows from earlier loads are left out below. With 20 rows present and 10 more loaded, only
  // indexes 20 to 29 are translated, so a translated label is not looked up again as if it were a
  // key.
  const int32_t loadedFrom = Count();
  TDataRecords::Load(data);
  RefPtr<IObjectLocalization> localization = DataClass()->Localization();
  if (!localization) return;
  for (int32_t i = loadedFrom; i < Count(); ++i) {
    TApplication* app = Get(i);
    // -1 stands for a missing record or for a load without the LABEL field; both are skipped.
    const int32_t label = app ? app->IndexOfField("LABEL") : -1;
    if (label < 0 || !HasLocalizedLabel(app->GetType())) continue;
    // Straight into the value: the record does not count as changed.
    app->InternalSetValueByIndex(label, Variant(localization->Get(app->GetLabel())), false);
  }
}

std::string TApplications::CacheDir() { return Environment().AppsRootDir(); }

}  // namespace velmoran
