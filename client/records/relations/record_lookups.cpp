// The lookups of a data record: its lookup relations, the looked-up records, the
// selectable records and the labels of static lookups.
#include "client/records/list/data_records.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "common/base/base_error.h"
#include "common/base/format.h"
#include "common/model/lookup_definition.h"
#include "platform/ascii_text.h"

namespace velmoran {

// Turns an unknown name into an exception, for callers that go on to use the index directly.
int32_t TDataRecord::CheckedFieldIndex(const std::string& name) const {
  const int32_t index = IndexOfField(name);
  if (index < 0) throw EListError("List index out of bounds (-1)");
  return index;
}

TDataRecordLookupRelations* TDataRecord::GetLookupInfos() {
  if (!fLookupInfos) fLookupInfos = New<TDataRecordLookupRelations>(this);
  return fLookupInfos.get();
}

TDataRecordLookupRelation* TDataRecord::GetLookupInfo(int32_t fieldIndex) {
  if (fieldIndex < 0 || fieldIndex >= __Fields()->Count())
    throw EListError("List index out of bounds (" + std::to_string(fieldIndex) + ")");
  return GetLookupInfos()->Get(__Fields()->Get(fieldIndex));
}

// An unknown name answers null here, while the overload taking an index throws for one out of
// range.
TDataRecordLookupRelation* TDataRecord::GetLookupInfo(const std::string& fieldName) {
  const int32_t index = IndexOfField(fieldName);
  return index < 0 ? nullptr : GetLookupInfo(index);
}

TDataRecords* TDataRecord::GetLookupData(int32_t fieldIndex) {
  TDataRecordLookupRelation* relation = GetLookupInfo(fieldIndex);
  VELMORAN_ASSERT(relation != nullptr, Format("Field with index %d on data class %s is not lookup.",
                                               {Variant(fieldIndex), Variant(fDataClass->GetName())}));
  TDataRecords* list = relation->Records();
  // The owner's options can leave the list unopened, so callers then have to open it themselves
  // before reading records.
  if (list && !(fOptions && fOptions->DisableAutoOpenLookupRecords)) list->Open();
  return list;
}

TDataRecords* TDataRecord::GetLookupData(const std::string& fieldName) {
  return GetLookupData(CheckedFieldIndex(fieldName));
}

// Null means either that the field is not a lookup or that no record is looked up.
TDataRecord* TDataRecord::GetLookupValue(int32_t fieldIndex) {
  TDataRecordLookupRelation* relation = GetLookupInfo(fieldIndex);
  return relation ? relation->GetLookupRecord() : nullptr;
}

TDataRecord* TDataRecord::GetLookupValue(const std::string& fieldName) {
  return GetLookupValue(CheckedFieldIndex(fieldName));
}

// Writes the key and the shown fields, hands the record to the relation, and only then announces
// the changes. The class check stands before the first write, so a record of the wrong class
// leaves the values untouched. A null record clears the lookup.
void TDataRecord::SetLookupValue(int32_t fieldIndex, TDataRecord* lookupRecord) {
  TDataRecordLookupRelation* relation = GetLookupInfo(fieldIndex);
  if (!relation) return;
  TClassField* field = relation->LookupField();
  TClassFieldLookupDefinition* lookup = field->GetLookUp();
  // The class named as expected is the one the lookup looks up (its definition's class); the
  // class recorded on the field list holding the lookup field is the record's own, which the
  // message would wrongly present as the class expected.
  if (lookupRecord && lookup && !AsciiSameText(lookup->GetDataClass(), lookupRecord->DataClass()->GetName()))
    throw EClientError(ClassName(), "DataRecord.LookupValue", -1, esError,
                       Format("Cannot set lookup %s (%s) value of data class %s where %s is expected!",
                              {Variant(field->GetName()), Variant(field->GetLabel()),
                               Variant(lookupRecord->DataClass()->GetName()), Variant(lookup->GetDataClass())}));
  // Collects the indexes whose value really changed, in ascending order; the steps after the
  // writes depend on it.
  std::vector<int32_t> changed;
  // A read-only record keeps its values, yet the relation still takes the looked-up record below.
  if (!ReadOnly()) {
    const Variant key =
        lookupRecord && lookup ? lookupRecord->GetValueByName(lookup->GetKeyField()) : Variant::Null();
    if (SetValueByIndex(fieldIndex, key, true, false, true, false)) changed.push_back(fieldIndex);
    if (!field->IsSystem() && lookup) {
      TClassFields* shown = lookup->NormalizedFields();
      for (int32_t j = 0; shown && j < shown->Count(); ++j) {
        // The shown fields lie directly behind the lookup field in the field list: with the lookup
        // at index 4 and three shown fields, 5, 6 and 7 are written.
        const int32_t sub = fieldIndex + 1 + j;
        if (sub >= __Fields()->Count()) break;
        const std::string name = shown->Get(j)->GetName();
        // A shown field that the looked-up record does not have becomes null, so no text of the
        // previous record remains.
        const Variant value = lookupRecord && lookupRecord->IndexOfField(name) >= 0
                                  ? lookupRecord->GetValueByName(name)
                                  : Variant::Null();
        if (SetValueByIndex(sub, value, !lookup->GetByReference(), false, true, false)) changed.push_back(sub);
      }
    }
  }
  relation->SetLookupRecord(lookupRecord);
  if (changed.empty()) return;
  // The key can stay equal while a shown field changes. The lookup field is then marked as changed
  // as well and put first: with the lookup at 4, {6} becomes {4, 6}.
  if (changed.front() != fieldIndex) {
    SetValueIsChangedByIndex(fieldIndex, true);
    changed.insert(changed.begin(), fieldIndex);
  }
  // Calculated fields are brought up to date before the notifications, so code run by
  // AfterDataChange finds them current.
  CalcFieldsSafe();
  for (int32_t index : changed) AfterDataChange(index, __Fields()->Get(index)->GetName());
}

void TDataRecord::SetLookupValue(const std::string& fieldName, TDataRecord* lookupRecord) {
  SetLookupValue(CheckedFieldIndex(fieldName), lookupRecord);
}

std::string TDataRecord::GetStaticLookupText(int32_t fieldIndex) {
  if (fieldIndex < 0 || fieldIndex >= __Fields()->Count())
    throw EListError("List index out of bounds (" + std::to_string(fieldIndex) + ")");
  TClassField* field = __Fields()->Get(fieldIndex);
  // Answers empty text for a field without a static lookup, and likewise below for a value that
  // has no item.
  if (!field->IsStaticLookup() || !field->GetStaticLookUp()) return {};
  TClassFieldStaticLookupItem* item = field->GetStaticLookUp()->ByValue(GetValueByIndex(fieldIndex));
  return item ? item->GetLabel() : std::string();
}

std::string TDataRecord::GetStaticLookupText(const std::string& fieldName) {
  return GetStaticLookupText(CheckedFieldIndex(fieldName));
}

// Setting the present record again refills the shown fields from it. With no looked-up record, the
// key and the shown fields become null; for a field that is not a lookup, nothing happens.
void TDataRecord::RefreshLookupDetails(const std::string& fieldName) {
  SetLookupValue(fieldName, GetLookupValue(fieldName));
}

}  // namespace velmoran
