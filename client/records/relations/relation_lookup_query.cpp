// Lookup relations and scripts: the selectable records that the owner's "lookupData"
// answers, and the search query of a search or master lookup, from the owner's
// "lookupQuery" or built from the lookup's rule for the looked-up class.
#include "client/binding/engine/v8_context.h"
#include "client/binding/engine/v8_engine.h"
#include "client/binding/templates/class_template.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/data_class.h"
#include "client/records/list/data_records.h"
#include "client/records/core/data_record.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "common/base/base_error.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "common/model/lookup_definition.h"
#include "common/query/query.h"
#include "platform/ascii_text.h"

namespace velmoran {

namespace {

// Both placeholders take the script name of the class, so for Customer the hint reads: import
// {Customer} from "class:Customer".
constexpr const char* kNoScriptClass =
    "Lookup Query cannot be created on a class that was never used. You must call 'import {%s} from "
    "\"class:%s\"' at least once!";
// The first placeholder takes the name of the lookup field, the second that of the looked-up
// class.
constexpr const char* kNothingToSearch =
    "Search lookup field %s must have either defined condition or data class %s itself must have at least one "
    "field with 'Search' visibility flag.";

// The text after the first "."; the whole text without one.
std::string ShortFieldName(const std::string& text) {
  const size_t dot = text.find('.');
  return dot == std::string::npos ? text : text.substr(dot + 1);
}

// The name of the query parameter for parameter `position` of an item with `count`
// parameters: the label alone for one; " From" / " To" for a range; else the position,
// without a space.
std::string ParameterName(const std::string& label, TConditionOperator op, int32_t position, int32_t count) {
  // With the label Date, a single parameter is "Date", a range gives "Date From" and "Date To",
  // and three parameters of another operator give "Date0", "Date1" and "Date2".
  if (count <= 1) return label;
  if (op == TConditionOperator::coBetween) return label + (position == 0 ? " From" : " To");
  return label + std::to_string(position);
}

// Answers null when the field is missing, has no lookup definition, or its class object is not a
// TDataClass.
TDataClass* LookedUpClass(TClassField* field) {
  TClassFieldLookupDefinition* lookup = field ? field->GetLookUp() : nullptr;
  return lookup ? dynamic_cast<TDataClass*>(lookup->DataClassObject()) : nullptr;
}

}  // namespace

// Tells apart a property that is not set, which answers null and leaves the caller to its default,
// from one set to something that cannot be called, which throws.
RefPtr<Tv8Callable> TDataRecordLookupRelation::OwnerScriptFunction(const char* name) {
  const Variant value = Tv8ObjectHelper::Get<Variant>(fOwnerRecord, name);
  if (value.IsEmpty() || value.IsNull()) return nullptr;
  auto* function = TTypeHelper::VariantAsObject<Tv8Callable>(value);
  // A plain function counts as a constructor too: any callable handle is a function here.
  if (!function)
    throw EClientError(ClassName(), name, -1, esError,
                       Format("The script property %s of the %s record is not a function.",
                              {Variant(std::string(name)), Variant(fOwnerRecord->DataClass()->GetName())}));
  return RefPtr<Tv8Callable>(function);
}

// The records come from the script's lookupData if the owner has one, else from the relation's own
// list. The property is looked up once, but the function is called on every request, so its answer
// may differ each time.
TDataRecords* TDataRecordLookupRelation::LookupRecords() {
  if (!IsListLookup()) return nullptr;
  // Without a script context no script can have defined the function: not looked for yet.
  if (!fLookupRecordsFuncCheck && fOwnerRecord && fOwnerRecord->js_context()) {
    // Set before the property is read, so it is read once per relation even if that throws. A
    // function assigned to the record later is not noticed.
    fLookupRecordsFuncCheck = true;
    fLookupRecordsFunc = OwnerScriptFunction("lookupData");
  }
  if (!fLookupRecordsFunc) return Records();
  const Variant answer =
      fLookupRecordsFunc->CallAsFunction<Variant, std::string>(fOwnerRecord, fLookupField->GetName(), nullptr, nullptr);
  // An empty or null answer passes as "no list" and gives null; any other value that is not a
  // record list throws.
  RefPtr<TDataRecords> list(TTypeHelper::VariantAsObject<TDataRecords>(answer));
  if (!list && !answer.IsEmpty() && !answer.IsNull())
    throw EClientError(ClassName(), "LookupRecords", -1, esError,
                       "The script function lookupData of the " + fOwnerRecord->DataClass()->GetName() +
                           " record must answer a record list.");
  // The list the relation made hangs on it no longer.
  if (auto* own = dynamic_cast<TDataRecords*>(fRecords.get());
      own && own != list.get() && own->MasterRecordRelation() == this)
    own->SetMasterRecordRelation(nullptr);
  // Keeps the script's list as the relation's own, so CheckRule applies the rule and the sorting
  // to it from now on.
  fRecords = RefPtr<TRecords>(list.get());
  return list.get();
}

// A script function decides alone: its query is returned as it stands, without the relation's
// rule, and an empty answer means no query. Only without such a function is one built from the
// rule.
RefPtr<IQuery> TDataRecordLookupRelation::LookupQuery() {
  if (!fOwnerRecord || !(IsSearchLookup() || IsMasterLookup())) return nullptr;
  if (!fLookupQueryFuncCheck && fOwnerRecord->js_context()) {
    fLookupQueryFuncCheck = true;
    fLookupQueryFunc = OwnerScriptFunction("lookupQuery");
  }
  if (fLookupQueryFunc) {
    const Variant answer =
        fLookupQueryFunc->CallAsFunction<Variant, std::string>(fOwnerRecord, fLookupField->GetName(), nullptr, nullptr);
    if (auto* query = TTypeHelper::VariantAsObject<TQuery>(answer)) return RefPtr<IQuery>(query);
    if (answer.IsEmpty() || answer.IsNull()) return nullptr;
    throw EClientError(ClassName(), "LookupQuery", -1, esError,
                       "The script function lookupQuery of the " + fOwnerRecord->DataClass()->GetName() +
                           " record must answer a query.");
  }
  TDataClass* lookedUp = LookedUpClass(fLookupField);
  if (!lookedUp) return nullptr;
  // The script class of the looked-up class exists once a script imported its module.
  const std::string jsName = lookedUp->GetJSName();
  // The owner's own script context is preferred; a record without one borrows that of its session.
  Tv8Context* context = fOwnerRecord->js_context() ? fOwnerRecord->js_context() : fOwnerRecord->RecordSession()->_js_context;
  TClassTemplate* scriptClass = context && context->Engine() ? context->Engine()->GetClass(jsName) : nullptr;
  if (!scriptClass) {
    // Reported through the session rather than thrown, so the caller sees just a null query.
    fOwnerRecord->RecordSession()->ReportError(2, Format(kNoScriptClass, {Variant(jsName), Variant(jsName)}), 5);
    return nullptr;
  }
  return BuildLookupQuery(*lookedUp, scriptClass->JsClassDataClass());
}

// Builds the condition in two passes: ProcesRule fills in what the owner record knows, then
// ProcesRuleParams turns the values still open into query parameters. Answers null if no query can
// be made or it ends up without a condition.
RefPtr<IQuery> TDataRecordLookupRelation::BuildLookupQuery(TDataClass& lookedUp, Tv8Object* scriptDataClass) {
  RefPtr<ITransaction> transaction = fOwnerRecord->GetTransaction();
  // An owner outside any transaction gets one from the session, since the query is made by a
  // transaction.
  if (!transaction) transaction = fOwnerRecord->RecordSession()->op()->AcquireTransaction();
  RefPtr<IQuery> query = transaction->Query(lookedUp.GetWorkingStorages()->ToArray(), &lookedUp, "", false);
  if (!query) return nullptr;
  if (auto* made = dynamic_cast<TQuery*>(query.get())) {
    made->SetJSFlags(1);
    made->SetJSDataClass(scriptDataClass);
  }
  RefPtr<TCondition> condition = New<TCondition>();
  // Works on a separate condition because both passes change it, and fRule must keep its
  // references.
  condition->Assign(fRule.get());
  if (condition->Count() > 0) {
    // The values go into the query only: what the relation's list took stays as it was.
    const auto substituted = fSubstituted;
    ProcesRule(condition.get());
    // ProcesRule has appended its own pairs; left there, IsRuleModified would compare the owner
    // with values the list never received.
    fSubstituted = substituted;
  } else if (TClassFields* fields = lookedUp.GetNormalizedFields()) {
    // Without a rule, each field flagged for search gets an open equality, joined by Or: NAME and
    // CITY give "NAME = ? or CITY = ?". The empty value is what ProcesRuleParams looks for.
    for (int32_t k = 0; k < fields->Count(); ++k) {
      TClassField* field = fields->Get(k);
      if (!field->VisibilityFlags().Contains(TDataClassField::inSearch)) continue;
      if (condition->Count() > 0) condition->Or();
      condition->Where(field->FullName(), TConditionOperator::coEqual, Variant(), false);
    }
  }
  // Has to follow ProcesRule, or values the owner could supply would be asked for as parameters.
  ProcesRuleParams(condition.get(), query.get(), &lookedUp);
  query->Where(condition.get());
  RefPtr<IQueryReader> reader(dynamic_cast<IQueryReader*>(query.get()));
  // Happens when the rule is empty and the class has no field flagged for search.
  if (!reader || reader->Where()->Count() == 0) {
    fOwnerRecord->RecordSession()->ReportError(
        2, Format(kNothingToSearch, {Variant(fLookupField->GetName()), Variant(lookedUp.GetName())}), 5);
    return nullptr;
  }
  return query;
}

// Makes a query parameter for each open value, going down into nested conditions. Items that are
// still references, need no value or name a field unknown to the looked-up class are left as they
// are.
void TDataRecordLookupRelation::ProcesRuleParams(ICondition* condition, IQuery* query, TDataClass* lookedUp) {
  if (!condition || !query || !lookedUp) return;
  for (int32_t k = 0; k < condition->Count(); ++k) {
    RefPtr<IConditionItem> item = condition->Get(k);
    if (item->IsItemList()) {
      ProcesRuleParams(item->GetSubCondition().get(), query, lookedUp);
      continue;
    }
    if (item->GetReference() || !item->ConditionHasValue()) continue;
    TClassFields* fields = lookedUp->GetNormalizedFields();
    TClassField* field = fields ? fields->ByName(ShortFieldName(item->GetFieldName())) : nullptr;
    if (!field) continue;
    RefPtr<IParameters> params = item->GetParams();
    if (!params) continue;
    const int32_t count = params->Count();
    for (int32_t p = 0; p < count; ++p) {
      RefPtr<IParameter> param = params->Get(p);
      const Variant value = param->GetValue();
      // Values already present stay fixed. In a range on Date whose first value is given, only
      // "Date To" is made.
      if (!value.IsEmpty() && !value.IsNull()) continue;
      RefPtr<IQueryParameter> made = query->Parameters()->AddSelf(New<TQueryParameter>(
          ParameterName(field->GetLabel(), item->GetOperator(), p, count), item->GetOperator(), Variant(), lookedUp,
          field));
      // The item receives the query's parameter object itself as its value, which ties this place
      // in the condition to that parameter.
      param->SetValue(Variant::FromInterface(RefPtr<IInterface>(made.get()), varUnknown));
    }
  }
}

}  // namespace velmoran
