// Lookup relations: the looked-up record, the selectable records and the default-value
// record of a lookup field.
#include "client/binding/handles/script_handles.h"
#include "client/records/classes/data_class.h"
#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "common/base/base_error.h"
#include "common/base/var_utils.h"
#include "common/model/lookup_definition.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

constexpr const char kDataLinkClass[] = "SYS$DATA";

// The record of the class whose field equals the value: a list of the class's own list class
// with the owner's deny rights and transaction, limited to one record whose field equals the
// value, opened; null when none came back. The record is found by its value in what came back,
// so that a list class that reads in its own way (grantees) still yields the right one.
RefPtr<TDataRecord> ReadOne(TDataRecord& owner, TDataClass& dataClass, const std::string& field,
                            const Variant& value) {
  IDataRecordList* ownerList = owner.DataRecords();
  RefPtr<TDataRecords> list =
      NewDataRecordsOf(owner.RecordSession(), &dataClass, ownerList ? ownerList->DataDenyRights() : TRights());
  list->SetTransaction(owner.GetTransaction().get());
  list->GetCondition()->Where(dataClass.GetName() + "." + field, TConditionOperator::coEqual, value, false);
  list->Options()->MaxRecordCount = 1;
  list->Open();
  return RefPtr<TDataRecord>(list->Find<TDataRecord>(field, value, false));
}

// A data link's record: read by its ID in the owner's storage; null when the owner has no
// storage or the server has no such record.
RefPtr<TDataRecord> ReadLinked(TDataRecord& owner, TDataClass& dataClass, const Variant& key) {
  RefPtr<IStorage> storage = owner.GetStorage();
  if (!storage) return nullptr;
  RefPtr<IData> data =
      owner.RecordSession()->op()->RecordRead(owner.GetTransaction().get(), &dataClass, storage.get(), V2Str(key));
  if (!data || data->GetRecordsCount() < 1) return nullptr;
  RefPtr<TDataRecord> record = NewDataRecordOf(owner.RecordSession(), &dataClass, nullptr);
  record->SetTransaction(owner.GetTransaction().get());
  record->Load(data.get(), 0);
  return record;
}

TDataClass* LookupClass(TClassField* field) {
  TClassFieldLookupDefinition* lookup = field ? field->GetLookUp() : nullptr;
  return lookup ? dynamic_cast<TDataClass*>(lookup->DataClassObject()) : nullptr;
}

// The default-value step: the record whose key is the field's default value, read once per
// field definition while one is found and cached on the definition.
TDataRecord* DefaultValueRecordOf(TDataRecord& owner, TClassField& field) {
  TClassFieldLookupDefinition* lookup = field.GetLookUp();
  if (!lookup) return nullptr;
  if (!lookup->DefaultValueRecord()) {
    TDataRecordsOptions* options = owner.OptionsOrNull();
    TDataClass* dataClass = LookupClass(&field);
    if ((options && options->DisableLookupInitilization) || !dataClass || !VarHasValue(field.GetDefaultValue()))
      return nullptr;
    if (RefPtr<TDataRecord> found = ReadOne(owner, *dataClass, lookup->GetKeyField(), field.GetDefaultValue()))
      lookup->SetDefaultValueRecord(RefPtr<IBaseInterface>(found.get()));
  }
  return dynamic_cast<TDataRecord*>(lookup->DefaultValueRecord());
}

}  // namespace

// ---- TDataRecordLookupRelation -------------------------------------------------------------

TDataRecordLookupRelation::TDataRecordLookupRelation(TDataRecord* ownerRecord) : TDataRecordRelation(ownerRecord) {
  fType = DependencyType::LookupDependency;
}

TDataRecordLookupRelation::~TDataRecordLookupRelation() = default;

bool TDataRecordLookupRelation::IsDataLink() const {
  TClassFieldLookupDefinition* lookup = fLookupField ? fLookupField->GetLookUp() : nullptr;
  return lookup && lookup->GetDataClass() == kDataLinkClass;
}

TDataRecord* TDataRecordLookupRelation::UncountedRecord() const {
  if (!fOwnerRecord) return nullptr;
  switch (fUncounted) {
    case TUncounted::Owner: return fOwnerRecord;
    case TUncounted::Master: return fOwnerRecord->MasterRecord();
    case TUncounted::None: break;
  }
  return nullptr;
}

TDataRecord* TDataRecordLookupRelation::HeldRecord() const {
  return fUncounted != TUncounted::None ? UncountedRecord() : static_cast<TDataRecord*>(fLookupRecord.get());
}

TDataRecord* TDataRecordLookupRelation::GetLookupRecord() {
  // A master the owner no longer hangs on is found anew.
  if (fUncounted != TUncounted::None && !UncountedRecord()) fUncounted = TUncounted::None;
  if (HeldRecord() || !fOwnerRecord || !fLookupField) return HeldRecord();
  const int32_t index = fOwnerRecord->IndexOfField(fLookupField->GetName());
  if (index < 0) return nullptr;
  const Variant key = fOwnerRecord->GetValueByIndex(index);
  if (!VarHasValue(key)) return nullptr;
  TClassFieldLookupDefinition* lookup = fLookupField->GetLookUp();
  TDataRecords* list = RecordsCreated() ? Records() : nullptr;
  if (list && lookup) fLookupRecord = list->Find<TDataRecord>(lookup->GetKeyField(), key, false);
  if (!fLookupRecord) {
    auto* dataClass = dynamic_cast<TDataClass*>(fDataClass.get());
    if (!dataClass || !lookup) return nullptr;
    RefPtr<TDataRecord> read = IsDataLink() ? ReadLinked(*fOwnerRecord, *dataClass, key)
                                            : ReadOne(*fOwnerRecord, *dataClass, lookup->GetKeyField(), key);
    fLookupRecord = RefPtr<TRecord>(read.get());
    if (fLookupRecord && list) list->Append(fLookupRecord.get(), false, true, false);
  }
  return HeldRecord();
}

void TDataRecordLookupRelation::SetLookupRecord(TDataRecord* value) {
  if (value == HeldRecord()) return;
  fUncounted = !value || !fOwnerRecord           ? TUncounted::None
               : value == fOwnerRecord           ? TUncounted::Owner
               : value == fOwnerRecord->MasterRecord() ? TUncounted::Master
                                                 : TUncounted::None;
  fLookupRecord = fUncounted == TUncounted::None ? value : nullptr;
  if (value && RecordsCreated())
    if (TDataRecords* list = Records(); list && !list->GetByID(Variant(value->ID())))
      list->Append(value, false, true, false);
}

// ---- TDataRecordLookupRelations ------------------------------------------------------------

TDataRecordLookupRelation* TDataRecordLookupRelations::Get(TClassField* lookupField) {
  if (!lookupField || !lookupField->IsLookup()) return nullptr;
  for (const auto& [field, relation] : fRelations)
    if (field == lookupField) return relation.get();
  return Add(lookupField);
}

TDataRecordLookupRelation* TDataRecordLookupRelations::Get(const std::string& name) {
  if (!fOwnerRecord) return nullptr;
  return Get(fOwnerRecord->__Fields()->ByName(name));
}

TDataRecordLookupRelation* TDataRecordLookupRelations::Add(TClassField* lookupField) {
  RefPtr<TDataRecordLookupRelation> relation = New<TDataRecordLookupRelation>(fOwnerRecord);
  relation->SetLookupField(lookupField);
  if (TDataClass* dataClass = LookupClass(lookupField)) relation->SetDataClass(dataClass);
  relation->SetName(lookupField->GetName());
  relation->SetLabel(lookupField->GetLabel());
  if (TClassFieldLookupDefinition* lookup = lookupField->GetLookUp()) {
    if (TCondition* rule = lookup->ConditionObject()) relation->SetRule(rule);
    if (!lookup->GetSortField().empty()) relation->SetSort(lookup->GetSortField(), lookup->GetSortOrder());
  }
  if (fOwnerRecord) relation->SetDefaultValueRecord(DefaultValueRecordOf(*fOwnerRecord, *lookupField));
  relation->SetIndex(Count());
  fRelations.emplace_back(lookupField, relation);
  return relation.get();
}

void TDataRecordLookupRelations::CopyLookupRecords(TDataRecordLookupRelations* source) {
  VELMORAN_ASSERT(source != this, "CopyLookupRecords can not be called on itself.");
  if (!source) return;
  Clear();
  for (const auto& [field, relation] : source->fRelations) {
    // The same field by name: the source may be a record of a copied class definition.
    TClassField* own = fOwnerRecord ? fOwnerRecord->__Fields()->ByName(field->GetName()) : field;
    if (TDataRecordLookupRelation* mine = Get(own)) mine->SetLookupRecord(relation->HeldRecord());
  }
}

}  // namespace velmoran
