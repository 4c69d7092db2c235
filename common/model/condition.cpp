/*
 * Builds a tree of query conditions and works out the parameters that go with it. A TCondition
 * holds items, and an item may own a nested TCondition that acts as a bracket; parent pointers
 * link the levels, so changes travel upwards and every level uses the clock of the top one. The
 * Where methods append an item, set its operator and field, and add its values as named
 * parameters, which ToParams later gathers from the whole tree. Relative-date operators compute
 * their bounds when the operator is set, through GetDateTimeLow and GetDateTimeHi. The property
 * table at the end lets the same tree be read from and written to JSON.
 */
#include "common/model/condition.h"

#include "common/services/guid.h"
#include "common/base/var_utils.h"
#include "platform/stream.h"

namespace velmoran {

// ------------------------------------------------------------------ operator sets

TConditionOperators ConditionOperatorsWithParams() noexcept {
  return {coEqual, coNotEqual, coGreaterThan, coLessThan, coGreaterThanOrEqual, coLessThanOrEqual, coIn,
          coBetween, coContaining, coLike, coStartsWith, coEndsWith, coLastNDays, coNextNDays};
}

bool ConditionOperatorHasParams(TConditionOperator op) noexcept { return ConditionOperatorsWithParams().Contains(op); }

// Relies on the order of the enumeration: everything from coYesterday to coNextYear counts as a
// period with two bounds. An operator inserted in that range also needs a case in GetDateTimeLow
// and GetDateTimeHi, which otherwise throw for it.
static bool IsRelativePeriod(TConditionOperator op) noexcept {
  const int k = static_cast<int>(op);
  return k >= static_cast<int>(TConditionOperator::coYesterday) &&
         k <= static_cast<int>(TConditionOperator::coNextYear);
}

// These operators need no value from the caller. coLastNDays and coNextNDays are left out because
// they belong to the operators with parameters.
bool ConditionOperatorHasImpliedValue(TConditionOperator op) noexcept {
  switch (op) {
    case TConditionOperator::coUntilToday:
    case TConditionOperator::coFromToday:
    case TConditionOperator::coLoggedUser:
    case TConditionOperator::coUntilNow:
    case TConditionOperator::coFromNow:
      return true;
    default:
      return IsRelativePeriod(op);
  }
}

// Two bounds named <field>_L and <field>_H.
static bool HasTwoBounds(TConditionOperator op) noexcept {
  return IsRelativePeriod(op) || op == TConditionOperator::coLastNDays || op == TConditionOperator::coNextNDays;
}
// One bound named after the field.
static bool HasOneBound(TConditionOperator op) noexcept {
  return op == TConditionOperator::coUntilToday || op == TConditionOperator::coUntilNow ||
         op == TConditionOperator::coFromToday || op == TConditionOperator::coFromNow;
}

// GetDateTimeLow and GetDateTimeHi accept exactly the operators that pass this test and throw for
// others.
bool ConditionOperatorIsRelativeDate(TConditionOperator op) noexcept { return HasTwoBounds(op) || HasOneBound(op); }

// ------------------------------------------------------------------ helpers

namespace {


// Field "age", internal UID "_U1" and number 0 give "age_U1_0"; at the top level the UID part is
// empty and the name is "age_0".
std::string ParamName(const std::string& field, const std::string& internalUID, int32_t number) {
  return field + internalUID + "_" + std::to_string(number);
}


}  // namespace

// ------------------------------------------------------------------ TConditionItem

TConditionItem::TConditionItem() : fUID(NewGuid()) {}

TConditionItem::~TConditionItem() {
  // A caller may still hold a reference to the nested condition from GetSubCondition, so its
  // pointer back to this item must not outlive the item.
  if (fSubCondition) fSubCondition->fParent = nullptr;
}

// Creates the list on first use. Methods that only look at the parameters test fParams instead, so
// that a query does not create an empty list.
TParameters* TConditionItem::Params() {
  if (!fParams) fParams = New<TParameters>();
  return fParams.get();
}

TCondition* TConditionItem::SubCondition() {
  if (!fSubCondition) {
    fSubCondition = New<TCondition>();
    fSubCondition->fParent = this;
    // The nested condition lies one level below the one holding this item; for an item without a
    // parent it gets level 1.
    fSubCondition->fLevel = (fParent ? fParent->fLevel : 0) + 1;
  }
  return fSubCondition.get();
}

RefPtr<IParameters> TConditionItem::GetParams() { return RefPtr<IParameters>(Params()); }

void TConditionItem::SetParamsRef(RefPtr<IParameters> source) { SetParams(source.get()); }

RefPtr<ICondition> TConditionItem::GetSubCondition() { return RefPtr<ICondition>(SubCondition()); }

void TConditionItem::SetParams(IParameters* source) {
  TParameters* params = Params();
  if (source == static_cast<IParameters*>(params)) {  // already the item's own list
    Changed();
    return;
  }
  // This comes after the test for the item's own list, as clearing would otherwise destroy the
  // values about to be copied. A null source leaves the list empty.
  params->Clear();
  if (source)
    for (int32_t k = 0; k < source->Count(); ++k) {
      RefPtr<IParameter> p = source->Get(k);
      params->Add(p->GetName(), p->GetValue(), false);
    }
  Changed();
}

// Setting a value the field already has returns early, so Changed runs only for a real change.
#define VELMORAN_CONDITION_SETTER(Name, Field, Type)    \
  void TConditionItem::Name(Type value) {               \
    if (Field == value) return;                         \
    Field = value;                                      \
    Changed();                                          \
  }
VELMORAN_CONDITION_SETTER(SetBind, fBind, const std::string&)
VELMORAN_CONDITION_SETTER(SetClassName, fClassName, const std::string&)
VELMORAN_CONDITION_SETTER(SetLabel, fLabel, const std::string&)
VELMORAN_CONDITION_SETTER(SetCaseIns, fCaseIns, bool)
VELMORAN_CONDITION_SETTER(SetMust, fMust, bool)
VELMORAN_CONDITION_SETTER(SetReadOnly, fReadOnly, bool)
VELMORAN_CONDITION_SETTER(SetVisible, fVisible, bool)
#undef VELMORAN_CONDITION_SETTER

// The bound parameters of a relative-date operator are named after the field. An item
// whose operator is set before its field (as Where and the reader do) gets its bounds
// renamed when the field arrives, so two such items never share "_L"/"_H" names: ToParams
// merges by name and would send only the last item's bounds.
void TConditionItem::SetFieldName(const std::string& value) {
  if (fFieldName == value) return;
  if (fParams && ConditionOperatorIsRelativeDate(fOperator)) {
    for (int32_t k = 0; k < fParams->Count(); ++k) {
      RefPtr<IParameter> p = fParams->Get(k);
      const std::string name = p->GetName();
      if (HasTwoBounds(fOperator)) {
        // Only names built from the old field name are touched; other parameters in the list keep
        // theirs.
        if (name == fFieldName + "_L")
          p->SetName(value + "_L");
        else if (name == fFieldName + "_H")
          p->SetName(value + "_H");
      } else if (name == fFieldName) {
        p->SetName(value);
      }
    }
  }
  // Assigned after the loop, which needs the old name to recognise the bounds.
  fFieldName = value;
  Changed();
}

void TConditionItem::SetOperator(TConditionOperator value) {
  // Setting the same operator again does not recompute the bounds; they stay as they were when the
  // operator was first set.
  if (fOperator == value) return;
  fOperator = value;
  static const TConditionClock kSystemClock;
  // An item inside a condition uses the clock of the top level, so that all its relative dates
  // share one source of time.
  const TConditionClock& clock = fParent ? fParent->Clock() : kSystemClock;
  if (HasTwoBounds(value)) {
    // The two bounds replace whatever the list held. With field "due" they are named "due_L" and
    // "due_H"; if the field is not set yet they are "_L" and "_H" until SetFieldName renames them.
    TParameters* params = Params();
    params->Clear();
    params->Add(fFieldName + "_L", Variant::FromDate(GetDateTimeLow(value, 0, clock)), false);
    params->Add(fFieldName + "_H", Variant::FromDate(GetDateTimeHi(value, 0, clock)), false);
  } else if (value == TConditionOperator::coUntilToday || value == TConditionOperator::coUntilNow) {
    // Only the upper bound is stored, under the plain field name, since the range has no real
    // lower end.
    TParameters* params = Params();
    params->Clear();
    params->Add(fFieldName, Variant::FromDate(GetDateTimeHi(value, 0, clock)), false);
  } else if (value == TConditionOperator::coFromToday || value == TConditionOperator::coFromNow) {
    // The mirror case: only the lower bound is stored, as the range is open towards the future.
    TParameters* params = Params();
    params->Clear();
    params->Add(fFieldName, Variant::FromDate(GetDateTimeLow(value, 0, clock)), false);
  }
  Changed();
}

// Empty for an item at the top level. Inside a bracket it is the bracket's own internal UID plus
// "_" and this item's UID, so an item U2 in a top-level bracket gives "_U2", and an item U3 in a
// bracket U2 within that gives "_U2_U3".
std::string TConditionItem::GetInternalUID() {
  if (!fParent || !fParent->fParent) return std::string();
  return fParent->fParent->GetInternalUID() + "_" + fUID;
}

// Used by the property table to decide whether the operator is written; an item outside a
// condition never writes it.
bool TConditionItem::IsOperatorStored() { return fParent != nullptr && fOperator != TConditionOperator::coEqual; }

// Numbers from 1: the first parameter added to an empty list ends in "_1". The count is read
// before the new entry goes in.
void TConditionItem::AddParam(const Variant& value) {
  TParameters* params = Params();
  params->Add(ParamName(fFieldName, GetInternalUID(), params->Count() + 1), value, false);
}

// Numbers from 0, unlike AddParam: three values added to an empty list for "id" at the top level
// become "id_0", "id_1" and "id_2".
void TConditionItem::AddValueParam(const Variant& value) {
  TParameters* params = Params();
  params->Add(ParamName(fFieldName, GetInternalUID(), params->Count()), value, false);
}

void TConditionItem::Assign(IConditionItem* source) {
  if (source == static_cast<IConditionItem*>(this)) return;
  // A null source resets the item, UID included, and drops its parameters and nested condition.
  if (!source) {
    fUID.clear();
    fBind.clear();
    fOperator = TConditionOperator::coEqual;
    fFieldName.clear();
    fClassName.clear();
    fLabel.clear();
    fVisible = true;
    fReadOnly = fMust = fReference = fCaseIns = false;
    fParams.reset();
    if (fSubCondition) {
      // Detached before release, because another reference may keep the nested condition alive.
      fSubCondition->fParent = nullptr;
      fSubCondition.reset();
    }
    return;
  }
  // The copy takes over the UID, so GetFieldByID finds it under the same id. The fields are
  // written directly: SetOperator would compute fresh date bounds, and the setters would report
  // each change.
  fUID = source->UID();
  fBind = source->GetBind();
  fOperator = source->GetOperator();
  fFieldName = source->GetFieldName();
  fClassName = source->GetClassName();
  fVisible = source->GetVisible();
  fReadOnly = source->GetReadOnly();
  fMust = source->GetMust();
  fReference = source->GetReference();
  fLabel = source->GetLabel();
  fCaseIns = source->GetCaseIns();
  RefPtr<IParameters> params = source->GetParams();
  Params()->Assign(params.get());
  // For a TConditionItem source this creates an empty nested condition where none existed, and so
  // does the next line here. The recursion still ends, since an empty condition has no items to
  // copy.
  RefPtr<ICondition> sub = source->GetSubCondition();
  SubCondition()->Assign(sub.get());
}

// A missing or empty list gives false: only a parameter that exists and has no value counts.
bool TConditionItem::AnyParamWithoutValue() {
  if (!fParams) return false;
  for (int32_t k = 0; k < fParams->Count(); ++k)
    if (!fParams->Get(k)->HasValue()) return true;
  return false;
}

// Decides in the methods below whether an item is treated as a bracket. Nested items alone are
// enough, whatever the operator; an empty nested condition is not.
bool TConditionItem::IsItemList() {
  return fOperator == TConditionOperator::coOpenBracket || (fSubCondition && fSubCondition->Count() > 0);
}

bool TConditionItem::ConditionHasValue() {
  // The operator can be coOpenBracket before a nested condition exists, hence the null test.
  if (IsItemList()) return fSubCondition && fSubCondition->ConditionHasValue();
  return ConditionOperatorHasParams(fOperator) || ConditionOperatorHasImpliedValue(fOperator);
}

bool TConditionItem::ConditionNeedsValue() {
  if (IsItemList()) return fSubCondition && fSubCondition->ConditionNeedsValue();
  // Operators without parameters never need a value, even if the list still holds an entry without
  // one.
  return ConditionOperatorHasParams(fOperator) && AnyParamWithoutValue();
}

bool TConditionItem::VisibleConditionNeedsValue() {
  if (!fVisible) return false;
  if (IsItemList()) return fSubCondition && fSubCondition->VisibleConditionNeedsValue();
  return ConditionNeedsValue();
}

bool TConditionItem::MustConditionNeedsValue() {
  if (!fVisible) return false;
  if (IsItemList()) return fSubCondition && fSubCondition->MustConditionNeedsValue();
  return ConditionOperatorHasParams(fOperator) && fMust && AnyParamWithoutValue();
}

// A bracket counts as visible when some item nested in it does, at any depth; for a plain item its
// own flag decides.
bool TConditionItem::HasVisible() {
  if (IsItemList()) {
    TCondition* sub = fSubCondition.get();
    if (!sub) return false;
    for (int32_t k = 0; k < sub->Count(); ++k)
      if (sub->Item(k)->HasVisible()) return true;
    return false;
  }
  return fVisible;
}

int32_t TConditionItem::Level() { return fParent ? fParent->fLevel : 0; }

// The first parameter stands for the item; an item without parameters gives an empty Variant.
Variant TConditionItem::Value() {
  if (!fParams || fParams->Count() == 0) return Variant();
  return fParams->Get(0)->GetValue();
}

// ------------------------------------------------------------------ TCondition

void TCondition::IsModified(bool flag) {
  StoreModified(flag);
  // The levels above first, so the change events fire from the top level downwards.
  if (fParent && fParent->fParent) fParent->fParent->IsModified(flag);
  // Clearing the flag also travels up to the top, but fires no change event.
  if (flag) FireChange();
}

RefPtr<IConditionItem> TCondition::Get(int32_t index) { return RefPtr<IConditionItem>(fItems.Get(index)); }

// Searches in list order and goes into a bracket before moving on to the next item, so a match
// inside an earlier bracket wins over a later one at this level. Names are compared without regard
// to ASCII case, and null means no match.
RefPtr<IConditionItem> TCondition::FindField(const std::string& name, int32_t start, bool recursive) {
  for (int32_t k = std::max(start, 0); k < fItems.Count(); ++k) {
    TConditionItem* item = fItems.Get(k);
    if (recursive && item->IsItemList()) {
      if (TCondition* sub = item->fSubCondition.get()) {
        RefPtr<IConditionItem> found = sub->FindField(name, start, recursive);
        if (found) return found;
      }
    }
    if (AsciiSameText(item->fFieldName, name)) return RefPtr<IConditionItem>(item);
  }
  return nullptr;
}

RefPtr<IConditionItem> TCondition::GetFieldByName(const std::string& name, int32_t start) {
  return FindField(name, start, true);
}

// Looks at the labels of this level only and does not enter brackets. A negative start counts as
// 0.
RefPtr<IConditionItem> TCondition::GetFieldByDisplayName(const std::string& name, int32_t start) {
  for (int32_t k = std::max(start, 0); k < fItems.Count(); ++k)
    if (AsciiSameText(fItems.Get(k)->fLabel, name)) return RefPtr<IConditionItem>(fItems.Get(k));
  return nullptr;
}

// Searches every level, but a bracket is only entered, never returned itself. The UID is compared
// exactly, case included.
RefPtr<IConditionItem> TCondition::GetFieldByID(const std::string& id) {
  for (int32_t k = 0; k < fItems.Count(); ++k) {
    TConditionItem* item = fItems.Get(k);
    if (item->IsItemList()) {
      if (TCondition* sub = item->fSubCondition.get()) {
        RefPtr<IConditionItem> found = sub->GetFieldByID(id);
        if (found) return found;
      }
    } else if (item->fUID == id) {
      return RefPtr<IConditionItem>(item);
    }
  }
  return nullptr;
}

void TCondition::Assign(ICondition* source) {
  if (source == static_cast<ICondition*>(this)) return;
  // Reached only when the source is another object; a null source therefore just empties this
  // condition.
  Clear();
  if (!source) return;
  for (int32_t k = 0; k < source->Count(); ++k) {
    RefPtr<IConditionItem> src = source->Get(k);
    AppendNewItem()->Assign(src.get());
  }
  // Takes over the source's flag through StoreModified and not IsModified, so the levels above are
  // not marked.
  StoreModified(source->IsModified());
}

void TCondition::ToParams(IParameters* params) {
  VELMORAN_ASSERT(params != nullptr, "ToParams needs a parameter list");
  for (int32_t k = 0; k < fItems.Count(); ++k) {
    TConditionItem* item = fItems.Get(k);
    // A bracket's own parameters are not sent, only those of the items below it.
    if (item->IsItemList()) {
      if (item->fSubCondition) item->fSubCondition->ToParams(params);
    } else if (item->ConditionHasValue() && item->fParams) {
      params->Append(item->fParams.get());
    }
  }
}

TConditionItem* TCondition::NewWhereItem(const std::string& field, TConditionOperator op, bool caseInsensitive) {
  TConditionItem* item = AppendNewItem();
  // The operator comes first, so a relative-date item briefly has bounds without a field name;
  // SetFieldName then renames them.
  item->SetOperator(op);
  item->SetFieldName(field);
  // Joins this item to the one before it. The value stays in force for later items until And,
  // AndNot, Or or OrNot replaces it.
  item->fBind = fNextBind;
  item->SetCaseIns(caseInsensitive);
  return item;
}

RefPtr<ICondition> TCondition::Where(const std::string& field, TConditionOperator op, const Variant& value,
                                     bool caseInsensitive) {
  TConditionItem* item = NewWhereItem(field, op, caseInsensitive);
  // An array is split into one parameter per element only for coIn and coBetween: the values 3 and
  // 9 for "age" become "age_0" and "age_1". With other operators that take parameters, the array
  // is added as a single value.
  if ((op == TConditionOperator::coIn || op == TConditionOperator::coBetween) && value.IsArray()) {
    for (size_t k = 0; k < value.ArrayCount(); ++k) item->AddValueParam(value.Element(k));
  } else if (ConditionOperatorHasParams(op)) {
    item->AddValueParam(value);
  }
  IsModified(true);
  return RefPtr<ICondition>(this);
}

RefPtr<ICondition> TCondition::Where(const std::string& field, TConditionOperator op, IParameters* values,
                                     bool caseInsensitive) {
  TConditionItem* item = NewWhereItem(field, op, caseInsensitive);
  // Only the values are taken; the names are built anew from this item's field. A null list adds
  // nothing.
  if (ConditionOperatorHasParams(op) && values)
    for (int32_t k = 0; k < values->Count(); ++k) item->AddValueParam(values->Get(k)->GetValue());
  IsModified(true);
  return RefPtr<ICondition>(this);
}

RefPtr<ICondition> TCondition::Where(const std::string& field, TConditionOperator op, TStream* value,
                                     bool caseInsensitive) {
  TConditionItem* item = NewWhereItem(field, op, caseInsensitive);
  if (ConditionOperatorHasParams(op)) item->AddValueParam(TVarUtils::StreamToVariant(value));
  IsModified(true);
  return RefPtr<ICondition>(this);
}

RefPtr<IConditionItem> TCondition::Add() {
  TConditionItem* item = AppendNewItem();
  IsModified(true);
  return RefPtr<IConditionItem>(item);
}

void TCondition::Clear() { ClearItems(); }

void TCondition::ClearUpEmptyFields() {
  // Runs backwards so that deleting an item does not shift the ones still to be visited.
  for (int32_t k = fItems.Count() - 1; k >= 0; --k) {
    TConditionItem* item = fItems.Get(k);
    if (!item->IsItemList()) {
      if (item->ConditionNeedsValue()) DeleteItem(k);
    } else if (item->fSubCondition) {
      item->fSubCondition->ClearUpEmptyFields();
      // Tested after the nested clean-up, so a bracket whose last item was just removed goes too.
      if (item->fSubCondition->Count() == 0) DeleteItem(k);
    }
  }
}

// Returns the nested condition, so calls chained after it add their items inside the bracket. The
// word joining the bracket to its left neighbour comes from this level; the nested condition keeps
// its own for its items.
RefPtr<ICondition> TCondition::OpenBracket() {
  TConditionItem* item = AppendNewItem();
  item->fOperator = TConditionOperator::coOpenBracket;
  item->fBind = fNextBind;
  return RefPtr<ICondition>(item->SubCondition());
}

RefPtr<ICondition> TCondition::CloseBracket() {
  // The top level has no enclosing condition to return to, so a CloseBracket without a matching
  // OpenBracket ends in this exception.
  if (!fParent || !fParent->fParent)
    throw Exception("To CloseBracket in QueryWhere, you must call OpenBracket first");
  return RefPtr<ICondition>(fParent->fParent);
}

// Only remembers the word for the items added next; existing items keep theirs.
RefPtr<ICondition> TCondition::And() {
  fNextBind = "and";
  return RefPtr<ICondition>(this);
}
RefPtr<ICondition> TCondition::AndNot() {
  fNextBind = "and not";
  return RefPtr<ICondition>(this);
}
RefPtr<ICondition> TCondition::Or() {
  fNextBind = "or";
  return RefPtr<ICondition>(this);
}
RefPtr<ICondition> TCondition::OrNot() {
  fNextBind = "or not";
  return RefPtr<ICondition>(this);
}

// Each generated method is true as soon as one item answers true, and false for an empty
// condition. Items that are brackets call the same method on their nested condition, so the whole
// tree is covered.
#define VELMORAN_CONDITION_ANY(Name)                                  \
  bool TCondition::Name() {                                           \
    for (int32_t k = 0; k < fItems.Count(); ++k)                      \
      if (fItems.Get(k)->Name()) return true;                         \
    return false;                                                     \
  }
VELMORAN_CONDITION_ANY(MustConditionNeedsValue)
VELMORAN_CONDITION_ANY(ConditionHasValue)
VELMORAN_CONDITION_ANY(ConditionNeedsValue)
VELMORAN_CONDITION_ANY(VisibleConditionNeedsValue)
#undef VELMORAN_CONDITION_ANY

int32_t TCondition::VisibleCount() {
  int32_t count = 0;
  for (int32_t k = 0; k < fItems.Count(); ++k) {
    TConditionItem* item = fItems.Get(k);
    // An invisible bracket is skipped with everything in it; a visible one adds its visible items
    // but does not count itself.
    if (!item->fVisible) continue;
    if (!item->IsItemList())
      ++count;
    else if (item->fSubCondition)
      count += item->fSubCondition->VisibleCount();
  }
  return count;
}

// Climbs from a nested condition to its bracket item and on to the condition holding that item,
// until no parent is left. A clock set on a nested level therefore has no effect.
const TConditionClock& TCondition::Clock() const noexcept {
  const TCondition* top = this;
  while (const TConditionItem* bracket = top->fParent) {
    const TCondition* above = bracket->TListItem<TCondition>::Parent();
    if (!above) break;
    top = above;
  }
  return top->fClock;
}

TObject* TCondition::_Add() { return AppendNewItem(); }
TObject* TCondition::_Items(int32_t index) { return fItems.Get(index); }

// ------------------------------------------------------------------ relative dates

namespace {

// Holds the dates from which both bounds are computed, taken from a single reading of the clock so
// that they agree with each other.
struct TRelativeDay {
  TDateTime today;   // local midnight
  TDateTime monday;  // local midnight of this week's Monday
  int year, month;
  TDateTime nowUTC;
  std::function<TDateTime(TDateTime)> toUTC;

  TDateTime FirstOfMonth(int addMonths) const {
    int m = month - 1 + addMonths;
    // The year is rounded downwards for negative months. In January, -1 gives m = -1, hence the
    // year before and, after the next line, month index 11, December. In December, +2 gives m =
    // 13, hence the next year and index 1, February.
    int y = year + (m >= 0 ? m / 12 : -((11 - m) / 12));
    m = ((m % 12) + 12) % 12;
    return EncodeDate(y, m + 1, 1);
  }
  TDateTime January(int addYears) const { return EncodeDate(year + addYears, 1, 1); }
};

TRelativeDay MakeRelativeDay(const TConditionClock& clock) {
  // A clock member that is not set falls back to the system function, here and for the conversion
  // below.
  const TDateTime localNow = clock.LocalNow ? clock.LocalNow() : Now();
  TRelativeDay r;
  r.toUTC = clock.LocalToUTC ? clock.LocalToUTC : [](TDateTime t) { return LocalToUTC(t); };
  r.today = DateOf(localNow);
  // DayOfTheWeek counts Monday as 1 and Sunday as 7, so Wednesday goes back two days and Sunday
  // six.
  r.monday = r.today - (DayOfTheWeek(r.today) - 1);
  int day;
  DecodeDate(r.today, r.year, r.month, day);
  r.nowUTC = r.toUTC(localNow);
  return r;
}

}  // namespace

TDateTime GetDateTimeLow(TConditionOperator op, int32_t n, const TConditionClock& clock) {
  using O = TConditionOperator;
  if (!ConditionOperatorIsRelativeDate(op)) throw Exception("GetDateTimeLo failed on where condition");
  // The open end is a fixed constant, returned without reading the clock or converting to UTC.
  if (op == O::coUntilToday || op == O::coUntilNow) return ConditionMinDate;
  const TRelativeDay r = MakeRelativeDay(clock);
  TDateTime local = 0;
  switch (op) {
    case O::coYesterday: local = r.today - 1; break;
    case O::coToday: local = r.today; break;
    case O::coTomorrow: local = r.today + 1; break;
    case O::coLastWeek: local = r.monday - 7; break;
    case O::coLastMonth: local = r.FirstOfMonth(-1); break;
    case O::coLastYear: local = r.January(-1); break;
    case O::coThisWeek: local = r.monday; break;
    case O::coThisMonth: local = r.FirstOfMonth(0); break;
    case O::coThisYear: local = r.January(0); break;
    case O::coNextWeek: local = r.monday + 7; break;
    case O::coNextMonth: local = r.FirstOfMonth(1); break;
    case O::coNextYear: local = r.January(1); break;
    // With n = 7 the range starts at the midnight seven days back, while the upper bound is the
    // midnight after today, so today is included as well.
    case O::coLastNDays: local = DateOf(r.today - n); break;
    case O::coNextNDays: local = r.today; break;
    case O::coFromToday: local = r.today; break;
    case O::coFromNow: return r.nowUTC;
    default: throw Exception("GetDateTimeLo failed on where condition");
  }
  // Days and months are counted in local time and converted last, so each bound can get the UTC
  // offset of its own date, even across a clock change.
  return r.toUTC(local);
}

// The upper bound of a period is the midnight that follows its last day. On 15 May, coThisMonth
// gives 1 June here and 1 May from GetDateTimeLow.
TDateTime GetDateTimeHi(TConditionOperator op, int32_t n, const TConditionClock& clock) {
  using O = TConditionOperator;
  if (!ConditionOperatorIsRelativeDate(op)) throw Exception("GetDateTimeHi failed on where condition");
  if (op == O::coFromToday) return ConditionMaxDay;
  if (op == O::coFromNow) return ConditionMaxDateTime;
  const TRelativeDay r = MakeRelativeDay(clock);
  TDateTime local = 0;
  switch (op) {
    case O::coYesterday: local = r.today; break;
    case O::coToday: local = r.today + 1; break;
    case O::coTomorrow: local = r.today + 2; break;
    case O::coLastWeek: local = r.monday; break;
    case O::coLastMonth: local = r.FirstOfMonth(0); break;
    case O::coLastYear: local = r.January(0); break;
    case O::coThisWeek: local = r.monday + 7; break;
    case O::coThisMonth: local = r.FirstOfMonth(1); break;
    case O::coThisYear: local = r.January(1); break;
    // Next week starts at monday + 7 and ends seven days later.
    case O::coNextWeek: local = r.monday + 14; break;
    case O::coNextMonth: local = r.FirstOfMonth(2); break;
    case O::coNextYear: local = r.January(2); break;
    case O::coLastNDays: local = r.today + 1; break;
    // The extra day takes in the whole last day: with n = 1 the bound is the midnight after
    // tomorrow.
    case O::coNextNDays: local = r.today + n + 1; break;
    case O::coUntilToday: local = r.today + 1; break;
    // Already in UTC, so it must not pass through the conversion at the end.
    case O::coUntilNow: return r.nowUTC;
    default: throw Exception("GetDateTimeHi failed on where condition");
  }
  return r.toUTC(local);
}

}  // namespace velmoran

// ------------------------------------------------------------------ serialization

#include "common/serialization/property_setters.h"
#include "common/serialization/serialization_helpers.h"

namespace velmoran {

namespace {
std::string OperatorToKeyword(int32_t ordinal) {
  return ConditionOperatorToSerializationString(static_cast<TConditionOperator>(ordinal));
}
int32_t KeywordToOperator(const std::string& text) {
  return static_cast<int32_t>(SerializationStringToConditionOperator(text));
}
bool ItemOperatorStored(TObject* obj) { return static_cast<TConditionItem*>(obj)->IsOperatorStored(); }
}  // namespace

void RegisterConditionOperatorKeywords() {
  // The static makes the registration run once, however often the function is called.
  static const bool registered = [] {
    TSerializationContext::RegisterCustomEnumerationConverter(
        &GetEnumTypeInfo(static_cast<TConditionOperator*>(nullptr)), OperatorToKeyword, KeywordToOperator);
    return true;
  }();
  (void)registered;
}

const TPropertyTable& TConditionItem::PropertyTable() {
  // The converter has to be known before an operator is read or written as a keyword.
  RegisterConditionOperatorKeywords();
  // The defaults match what Assign sets for a null source, so a value left out of the text means
  // the same as a reset item.
  static const TPropertyTable table(nullptr, {
      Property<&TConditionItem::fBind>("bind"),
      OrdinalPropertyWithSetter<TConditionItem, &TConditionItem::fOperator, TConditionOperator,
                                &TConditionItem::SetOperator>("operator")
          .Default(coEqual)
          .Stored(ItemOperatorStored),
      TextPropertyWithSetter<TConditionItem, &TConditionItem::fClassName, &TConditionItem::SetClassName>("dataClass"),
      TextPropertyWithSetter<TConditionItem, &TConditionItem::fFieldName, &TConditionItem::SetFieldName>("field"),
      TextPropertyWithSetter<TConditionItem, &TConditionItem::fLabel, &TConditionItem::SetLabel>("label"),
      Property<&TConditionItem::fReference>("isRef").Default(0),
      ListInterfaceProperty<TConditionItem, TCondition, &TConditionItem::SubCondition>("subCondition"),
      ListInterfaceProperty<TConditionItem, TParameters, &TConditionItem::Params>("params"),
      BoolPropertyWithSetter<TConditionItem, &TConditionItem::fReadOnly, &TConditionItem::SetReadOnly>("readOnly")
          .Default(0),
      BoolPropertyWithSetter<TConditionItem, &TConditionItem::fVisible, &TConditionItem::SetVisible>("visible")
          .Default(1),
      BoolPropertyWithSetter<TConditionItem, &TConditionItem::fMust, &TConditionItem::SetMust>("must").Default(0),
      BoolPropertyWithSetter<TConditionItem, &TConditionItem::fCaseIns, &TConditionItem::SetCaseIns>("caseIns")
          .Default(0),
  });
  return table;
}

void TCondition::FromString(const std::string& text) {
  // Done here too, so that the keywords are known before parsing starts.
  RegisterConditionOperatorKeywords();
  StringToObject(text, this, soPreferText | soJSON);
}

std::string TCondition::ToString() {
  RegisterConditionOperatorKeywords();
  // Default and empty values are left out, so a visible item, for example, is written without
  // "visible".
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

}  // namespace velmoran
