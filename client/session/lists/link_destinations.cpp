/*
 * Backs two record lists with typed rows: where links lead, and the templates for new files. Each
 * list hooks BeforeOpen to add its sorting, and the link list its filter as well, before the rows
 * are read. The getters take their text from the record's fields at each call, so they follow a
 * changed value; the icon of a template is the one object kept beside its field. Look-ups by name,
 * source class or label scan the loaded rows and do not open the list, so it must be opened first.
 */
#include "client/session/lists/link_destinations.h"

#include "client/records/contracts/record_session.h"
#include "client/session/roles/script_host.h"
#include "common/base/var_utils.h"
#include "common/services/cache.h"

namespace velmoran {

namespace {

// Shared by the getters of both record types, so that they all convert a field's value to text in
// the same way.
std::string TextOf(const TRecord* record, const char* field) { return V2Str(record->GetValueByName(field)); }

}  // namespace

// --- TLinkDestination

TLinkDestination::TLinkDestination(TRecordSession* session, IDataClass* dataClass, IRecordList* records)
    : TDataRecord(session, dataClass, records) {}

RefPtr<TRecord> TLinkDestination::CreateRecord() {
  // A record made from another record is given no list; the list's own CreateRecord passes itself
  // instead.
  return RefPtr<TRecord>(New<TLinkDestination>(RecordSession(), AsDataClassInterface(DataClass()), nullptr));
}

std::string TLinkDestination::GetName() const { return TextOf(this, "NAME"); }
std::string TLinkDestination::GetSourceClassName() const { return TextOf(this, "SCLS"); }
std::string TLinkDestination::GetDestinationClassName() const { return TextOf(this, "TCLS"); }
std::string TLinkDestination::GetDestinationDetailClassName() const { return TextOf(this, "TDCLS"); }
std::string TLinkDestination::GetDestinationFieldName() const { return TextOf(this, "TFIELD"); }
std::string TLinkDestination::GetDestinationSearch() const { return TextOf(this, "TSRC"); }

// --- TLinkDestinations

TLinkDestinations::TLinkDestinations(TRecordSession* session, IDataClass* ofDataClass)
    : TLinkDestinations(session, RequireSessionDataClass(session, kLinkDestinationClass, "TLinkDestinations"),
                        ofDataClass) {}

TLinkDestinations::TLinkDestinations(TRecordSession* session, IDataClass* dataClass, IDataClass* ofDataClass)
    : TDataRecords(session, dataClass, false), fOfDataClass(ofDataClass) {}

RefPtr<TRecord> TLinkDestinations::CreateRecord() {
  return RefPtr<TRecord>(New<TLinkDestination>(RecordSession(), AsDataClassInterface(DataClass()), this));
}

RefPtr<TRecords> TLinkDestinations::CreateRecords() {
  // The source class is handed on, so that a list made from this one reads with the same filter.
  return RefPtr<TRecords>(
      New<TLinkDestinations>(RecordSession(), AsDataClassInterface(DataClass()), fOfDataClass.get()));
}

void TLinkDestinations::BeforeOpen(RefPtr<ICondition>& condition, RefPtr<ISorting>& sorting) {
  // The base call comes first: condition and sorting are used below without a null check, so both
  // must be set when it returns.
  TDataRecords::BeforeOpen(condition, sorting);
  // With a source class named "Order" only rows whose SCLS equals "Order" are read; without a
  // source class no condition is added and rows of every class come in.
  if (fOfDataClass) condition->Where("SCLS", TConditionOperator::coEqual, Variant(fOfDataClass->GetName()));
  sorting->Add("NAME", "asc");
}

TLinkDestination* TLinkDestinations::GetByName(const std::string& name) const {
  // Names may repeat; the first row in list order is answered.
  for (int32_t i = 0; i < Count(); ++i)
    if (TLinkDestination* d = Get(i); d && d->GetName() == name) return d;
  return nullptr;
}

TLinkDestination* TLinkDestinations::GetBySourceClassName(const std::string& className) const {
  for (int32_t i = 0; i < Count(); ++i) {
    TLinkDestination* d = Get(i);
    if (!d) continue;
    // The raw value is kept rather than its text, because an empty className has to match a null
    // or empty SCLS, while any other name is compared with the text.
    const Variant source = d->GetValueByName("SCLS");
    if (className.empty() ? (source.IsNull() || source.IsEmpty()) : V2Str(source) == className) return d;
  }
  return nullptr;
}

// --- TNewFileTemplate

TNewFileTemplate::TNewFileTemplate(TRecordSession* session, IDataClass* dataClass, IRecordList* records)
    : TDataRecord(session, dataClass, records) {}

RefPtr<TRecord> TNewFileTemplate::CreateRecord() {
  return RefPtr<TRecord>(New<TNewFileTemplate>(RecordSession(), AsDataClassInterface(DataClass()), nullptr));
}

std::string TNewFileTemplate::GetName() const { return TextOf(this, "NAME"); }
void TNewFileTemplate::SetName(const std::string& value) { SetValueByName("NAME", Variant(value)); }
std::string TNewFileTemplate::GetFileTypeLabel() const { return TextOf(this, "TYP"); }
void TNewFileTemplate::SetFileTypeLabel(const std::string& value) { SetValueByName("TYP", Variant(value)); }

RefPtr<IIcon> TNewFileTemplate::GetIcon() {
  // The look-up runs only while no icon is kept. If the session is not a script host, has no icon
  // list or knows no such icon, fIcon stays null and the next call tries again.
  if (!fIcon)
    if (auto* session = dynamic_cast<TSessionScriptHost*>(RecordSession()))
      if (RefPtr<IIconList> icons = session->RecordGateway().GetIcons()) fIcon = icons->GetByName(TextOf(this, "ICON"));
  return fIcon;
}

void TNewFileTemplate::SetIcon(IIcon* icon) {
  // The kept icon and the ICON field change together here, so that GetIcon answers the new icon
  // without a search.
  fIcon = icon;
  SetValueByName("ICON", icon ? Variant(icon->Name()) : Variant());
}

// --- TNewFileTemplates

TNewFileTemplates::TNewFileTemplates(TRecordSession* session)
    : TNewFileTemplates(session, RequireSessionDataClass(session, kNewFileTemplateClass, "TNewFileTemplates")) {}

TNewFileTemplates::TNewFileTemplates(TRecordSession* session, IDataClass* dataClass)
    : TDataRecords(session, dataClass, false) {
  // Set in the constructor that the other one delegates to and CreateRecords uses, so every list
  // of templates has both settings before it can be opened.
  SetDisableSecurity(true);
  Options()->ForceAllFieldsUpdate = true;
}

RefPtr<TRecord> TNewFileTemplates::CreateRecord() {
  return RefPtr<TRecord>(New<TNewFileTemplate>(RecordSession(), AsDataClassInterface(DataClass()), this));
}

RefPtr<TRecords> TNewFileTemplates::CreateRecords() {
  return RefPtr<TRecords>(New<TNewFileTemplates>(RecordSession(), AsDataClassInterface(DataClass())));
}

void TNewFileTemplates::BeforeOpen(RefPtr<ICondition>& condition, RefPtr<ISorting>& sorting) {
  TDataRecords::BeforeOpen(condition, sorting);
  // Added after the base call, which must leave sorting set.
  sorting->Add("TYP", "asc");
}

// Called by CompleteSessionList in the header once the list is open, with the list's cache folder.
void TNewFileTemplates::ExcludeFromCache(const std::string& folder) { Cache().Exclude(folder); }

TNewFileTemplate* TNewFileTemplates::GetByName(const std::string& name) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (TNewFileTemplate* t = Get(i); t && t->GetName() == name) return t;
  return nullptr;
}

TNewFileTemplate* TNewFileTemplates::GetByFileTypeLabel(const std::string& label) const {
  // Several templates can share a label: with labels "A", "B", "B" a search for "B" answers the
  // row at index 1.
  for (int32_t i = 0; i < Count(); ++i)
    if (TNewFileTemplate* t = Get(i); t && t->GetFileTypeLabel() == label) return t;
  return nullptr;
}

}  // namespace velmoran
