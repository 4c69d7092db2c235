// Record relations: the rule put into the related list's condition, the related list made
// and opened, and the detail lists copied between records.
#include "client/records/list/data_records.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "client/records/relations/data_record_detail_relations.h"
#include "common/base/base_error.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

// The text after the first "."; the whole text without one.
std::string ShortFieldName(const std::string& text) {
  // Only the first dot splits the text, so "OWNER.CITY" gives "CITY" and "A.B.C" gives "B.C".
  const size_t dot = text.find('.');
  return dot == std::string::npos ? text : text.substr(dot + 1);
}

std::string ParamText(IParameter& param) {
  const Variant v = param.GetValue();
  return v.IsEmpty() || v.IsNull() ? std::string() : v.AsString();
}

}  // namespace

// ---- TDataRecordRelation -------------------------------------------------------------------

TDataRecordRelation::TDataRecordRelation(TDataRecord* ownerRecord)
    : fOwnerRecord(ownerRecord), fRule(New<TCondition>()), fSort(New<TSorting>()) {}

// Wraps a list made elsewhere. There is no owner record, so Records answers the given list and
// ProcesRule returns at once.
TDataRecordRelation::TDataRecordRelation(std::string name, bool masterDependent, IDataRecordList* list)
    : fOwnerRecord(nullptr),
      fType(masterDependent ? DependencyType::MasterDetailDependency : DependencyType::LookupDependency),
      fName(std::move(name)),
      fRule(New<TCondition>()),
      fSort(New<TSorting>()),
      fGivenList(list) {}

// Only a back pointer that still names this relation is cleared; a list since tied to another
// relation keeps its link.
TDataRecordRelation::~TDataRecordRelation() {
  // A script may keep the list longer than the relation lives.
  if (auto* list = dynamic_cast<TDataRecords*>(fRecords.get()); list && list->MasterRecordRelation() == this)
    list->SetMasterRecordRelation(nullptr);
}

RefPtr<ICondition> TDataRecordRelation::Rule() { return RefPtr<ICondition>(fRule.get()); }

// The rule object stays the same and only its content is replaced, so references handed out
// earlier by Rule() see the new rule.
void TDataRecordRelation::SetRule(ICondition* rule) {
  VELMORAN_ASSERT(rule != nullptr, "Records relation must have relation rule!");
  fRule->Assign(rule);
}

RefPtr<ISorting> TDataRecordRelation::Sort() { return RefPtr<ISorting>(fSort.get()); }

void TDataRecordRelation::SetSort(ISorting* sorting) {
  if (sorting)
    fSort->Assign(sorting);
  else
    fSort->Clear();
}

// A field already sorted gets the new order on its existing entry instead of a second entry for
// the same field.
void TDataRecordRelation::SetSort(const std::string& fieldName, const std::string& order) {
  if (RefPtr<ISortingItem> item = fSort->Get(fieldName))
    item->SetSort(order);
  else
    fSort->Add(fieldName, order);
}

// Needs both an owner record and a data class, and throws when either is missing. The list is
// stored in fRecords only after it is set up, so an exception on the way leaves the relation
// without a list and the next call starts again.
TDataRecords* TDataRecordRelation::MakeRecords() {
  auto* relatedClass = dynamic_cast<TDataClass*>(fDataClass.get());
  if (!relatedClass || !fOwnerRecord)
    throw EClientError("TDataRecordRelation", "Records", -1, esError,
                       "The relation " + fName + " has no data class to make its records of.");
  // The rights denied to the owner's list are denied to the related list too. An owner outside any
  // list adds no denials.
  IDataRecordList* ownerList = fOwnerRecord->DataRecords();
  const TRights denied = ownerList ? ownerList->DataDenyRights() : TRights();
  // The related class's own list class (a related list of applications is a list of
  // applications).
  RefPtr<TDataRecords> list = NewDataRecordsOf(fOwnerRecord->RecordSession(), relatedClass, denied);
  list->SetTransaction(fOwnerRecord->GetTransaction().get());
  list->SetMasterRecordRelation(this);
  // For an owner with ID 42 and a relation named ITEMS, the name is "42_Lookup_ITEMS" for a lookup
  // and "42_Detail_ITEMS" otherwise.
  list->SetName(fOwnerRecord->ID() + (IsLookup() ? "_Lookup_" : "_Detail_") + fName);
  list->SetLabel(fLabel);
  if (TDataRecordsOptions* options = fOwnerRecord->OptionsOrNull()) list->Options()->Assign(*options);
  fRecords = list.get();
  return list.get();
}

// A given list comes first, then the one made before; only when neither exists is a list made.
// Callers that must not create one have to use Details or test RecordsCreated first.
TDataRecords* TDataRecordRelation::Records() {
  if (fGivenList) return dynamic_cast<TDataRecords*>(fGivenList.get());
  if (fRecords) return static_cast<TDataRecords*>(fRecords.get());
  return MakeRecords();
}

IDataRecordList* TDataRecordRelation::Details() const {
  if (fGivenList) return fGivenList.get();
  return fRecords ? static_cast<TDataRecords*>(fRecords.get()) : nullptr;
}

// Goes through Details, so a list nobody asked for is not created just to be saved.
void TDataRecordRelation::ApplyChanges() {
  if (IDataRecordList* list = Details()) list->ApplyChanges();
}

// Replaces field references by the owner's current values, descending into nested conditions. It
// changes the condition it is given, so callers pass a copy of fRule; the rule itself must keep
// its references for the next run.
void TDataRecordRelation::ProcesRule(ICondition* condition) {
  if (!condition || !fOwnerRecord) return;
  for (int32_t k = 0; k < condition->Count(); ++k) {
    RefPtr<IConditionItem> item = condition->Get(k);
    if (item->IsItemList()) {
      ProcesRule(item->GetSubCondition().get());
      continue;
    }
    if (!item->GetReference()) continue;
    if (RefPtr<IParameters> params = item->GetParams()) {
      for (int32_t p = 0; p < params->Count(); ++p) {
        RefPtr<IParameter> param = params->Get(p);
        const std::string text = ParamText(*param);
        // The parameter holds a field name at this point: "OWNER.CITY_ID" reads the owner's field
        // CITY_ID.
        const int32_t field = fOwnerRecord->IndexOfField(ShortFieldName(text));
        if (field < 0) {
          fOwnerRecord->RecordSession()->ReportError(
              2,
              Format("Lookup Query Condition for %s references non-existent field %s in %s!",
                     {Variant(fName), Variant(text), Variant(fOwnerRecord->DataClass()->GetName())}),
              5);
          continue;
        }
        const Variant value = fOwnerRecord->GetValueByIndex(field);
        param->SetValue(value);
        // These pairs are what IsRuleModified later compares with the owner's values.
        fSubstituted.emplace_back(field, value);
        // A null owner value turns the item into an is-null test instead of a comparison with
        // null.
        if (value.IsNull()) item->SetOperator(TConditionOperator::coIsNull);
      }
    }
    // Without clearing the mark, a second pass over this condition would take a substituted value
    // such as 17 for a field name.
    item->SetReference(false);
  }
}

// Rebuilds the list's condition from the rule each time, so references are resolved from the
// owner's present values. It does nothing while there is no list to receive the condition.
void TDataRecordRelation::CheckRule() {
  auto* list = dynamic_cast<TDataRecords*>(fRecords ? fRecords.get() : dynamic_cast<TRecords*>(fGivenList.get()));
  if (!list) return;
  RefPtr<ICondition> condition = list->GetCondition();
  condition->Assign(fRule.get());
  // Must come before ProcesRule, which only appends; pairs left from an earlier run would make
  // IsRuleModified compare outdated values.
  fSubstituted.clear();
  if (fOwnerRecord) ProcesRule(condition.get());
  list->SetSorting(fSort.get());
  fRuleCalculated = true;
}

// The fields are those that the last CheckRule took values from: processing clears the
// reference marks of the list's condition, so the relation keeps what it put in.
bool TDataRecordRelation::IsRuleModified() {
  // RecordsCreated is tested before Records() is called, which would otherwise create the list
  // just to answer this question.
  if (!fOwnerRecord || !RecordsCreated() || !fRuleCalculated) return false;
  auto* list = Records();
  if (!list || !list->ConditionCreated() || list->GetCondition()->Count() == 0 || fRule->Count() == 0) return false;
  // If CheckRule put in 5 for a field and the owner now holds 7, the rule counts as modified.
  // Either comparison finding the values equal is enough to treat them as unchanged.
  for (const auto& [field, value] : fSubstituted)
    if (const Variant& now = fOwnerRecord->GetValueByIndex(field); !(now == value || TVarUtils::IsSame(now, value)))
      return true;
  return false;
}

// ---- TDataRecordDetailRelation -------------------------------------------------------------

TDataRecords* TDataRecordDetailRelation::Records() {
  TDataRecords* list = TDataRecordRelation::Records();
  // Opened on first use, except for a new owner record; a given list is left in the state its
  // provider chose.
  if (list && fOwnerRecord && !fGivenList && !fOwnerRecord->IsNew() && !list->IsOpened()) list->Open();
  return list;
}

// A source with a list is copied, a source whose list was never made empties this relation's list,
// and a null source empties it too. A list that does not exist here is created only in the first
// case.
void TDataRecordDetailRelation::CopyDetailRecords(TDataRecordDetailRelation* source) {
  if (source && source->RecordsCreated()) {
    TDataRecords* from = source->Records();
    TDataRecords* to = Records();
    if (from && to && from != to) to->Assign(from);
    return;
  }
  if (source) {
    // Uses the base class's Records, because this class's version would open the list merely to
    // clear it.
    if (TDataRecords* own = RecordsCreated() ? TDataRecordRelation::Records() : nullptr) {
      const bool opened = own->IsOpened();
      own->Clear();
      // Puts back the opened state noted before Clear, so emptying the list does not alter it.
      own->SetOpened(opened);
    }
    return;
  }
  if (RecordsCreated())
    if (TDataRecords* own = Records()) own->Clear();
}

// Records() makes and opens the list, and the list then expands the detail relations of each of
// its records. The two Expand methods call each other down to the records without further details,
// so this can load a whole tree.
void TDataRecordDetailRelation::Expand() {
  if (TDataRecords* list = Records()) list->Expand();
}

// The list's half of the walk down the tree, beside the relation's.
void TDataRecords::Expand() {
  for (const RefPtr<TRecord>& record : ToArray()) {
    TDataRecordDetailRelations* relations = static_cast<TDataRecord*>(record.get())->GetDetailRelations();
    for (int32_t k = 0; k < relations->Count(); ++k) relations->Get(k)->Expand();
  }
}

// ---- TDataRecordDetailRelations ------------------------------------------------------------

TDataRecordDetailRelation* TDataRecordDetailRelations::Get(int32_t index) const {
  if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return fList[static_cast<size_t>(index)].get();
}

// Names are compared without regard to ASCII case, and an unknown name answers null, whereas a bad
// index throws.
TDataRecordDetailRelation* TDataRecordDetailRelations::Get(const std::string& name) const {
  for (const auto& relation : fList)
    if (AsciiSameText(relation->Name(), name)) return relation.get();
  return nullptr;
}

// With two relations to the same class, the one added first is answered. Relations without a class
// are passed over.
TDataRecordDetailRelation* TDataRecordDetailRelations::GetByDataClassName(const std::string& dataClassName) const {
  for (const auto& relation : fList)
    if (relation->DataClass() && AsciiSameText(relation->DataClass()->GetName(), dataClassName))
      return relation.get();
  return nullptr;
}

TDataRecordDetailRelation* TDataRecordDetailRelations::Add(DependencyType type, IDataClass* dataClass,
                                                           const std::string& name, const std::string& label,
                                                           ICondition* rule, ISorting* sort) {
  RefPtr<TDataRecordDetailRelation> relation = New<TDataRecordDetailRelation>(fOwnerRecord);
  relation->SetType(type);
  relation->SetDataClass(dataClass);
  relation->SetName(name);
  relation->SetLabel(label);
  // SetRule refuses null, so a missing rule leaves the empty one made by the constructor.
  if (rule) relation->SetRule(rule);
  if (sort) relation->SetSort(sort);
  // Count is read before the relation is appended, so the index equals its position: the third
  // relation gets 2.
  relation->SetIndex(Count());
  return Add(relation);
}

TDataRecordDetailRelation* TDataRecordDetailRelations::Add(RefPtr<TDataRecordDetailRelation> relation) {
  fList.push_back(std::move(relation));
  return fList.back().get();
}

void TDataRecordDetailRelations::CopyDetailRecords(TDataRecordDetailRelations* source) {
  if (!source) {
    for (const auto& relation : fList) relation->CopyDetailRecords(nullptr);
    return;
  }
  VELMORAN_ASSERT(source->Count() == Count(), "CopyDetailRecords can be called only on the same data class record");
  // Relations are paired by position, the first with the first and so on, not by name.
  for (int32_t k = 0; k < Count(); ++k) fList[static_cast<size_t>(k)]->CopyDetailRecords(source->Get(k));
}

}  // namespace velmoran
