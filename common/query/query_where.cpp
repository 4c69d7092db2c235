// The where tree of a query (TQueryWhere).
#include <utility>

#include "common/query/query.h"
#include "platform/exception.h"

namespace velmoran {

TQueryWhere::TQueryWhere(TQuery* query, TQueryWhere* parent, bool isRoot)
    : fQuery(query), fParent(parent), fIsRootWhere(isRoot) {}

// The parameter is unbound first because its change callback captures this node and would
// otherwise be left pointing at a destroyed object. The sub-query and the query are released only
// when the matching owner flag says this node took a reference.
TQueryWhere::~TQueryWhere() {
  UnbindParameter();
  fList.clear();
  if (fExistsOwner && fExists) fExists->_Release();
  if (fQueryOwner && fQuery) fQuery->_Release();
}

// Published under the JSON keys themselves, so no ISerialization _MapProperty has to rename them.
const TPropertyTable& TQueryWhere::PropertyTable() {
  // "exists" has a getter and no setter, so it yields an object only once a sub-query is in place;
  // setting "hasExists" to true creates that sub-query.
  static const TPropertyTable table(nullptr, {
      Property<&TQueryWhere::fBind>("bind"),
      Property<&TQueryWhere::fTable>("table"),
      Property<&TQueryWhere::fField>("field"),
      Property<&TQueryWhere::fCondition>("condition").Default(coEqual),
      Property<&TQueryWhere::fValue>("value"),
      Property<&TQueryWhere::fValueFlags>("flags"),
      Property<&TQueryWhere::GetHasExists, &TQueryWhere::SetHasExists>("hasExists"),
      Property<&TQueryWhere::GetExistsObject>("exists"),
  });
  return table;
}

TObject* TQueryWhere::_Add() { return Append(New<TQueryWhere>(fQuery, this)); }

TQueryWhere* TQueryWhere::Append(TQueryWhere* child) {
  fList.emplace_back(child);
  return child;
}

TObject* TQueryWhere::GetExistsObject() const { return fExists; }

// Passing false does not remove a sub-query, and passing true twice keeps the first one.
void TQueryWhere::SetHasExists(bool value) {
  if (!value || fExists) return;
  auto* sub = New<TQuery>();
  sub->fQuery = fQuery;
  // A node without a query has nothing to inherit from, so its sub-query gets fSecurity set to
  // true.
  sub->fSecurity = fQuery ? fQuery->fSecurity : true;
  if (fQuery) sub->fClock = fQuery->fClock;
  // This reference pairs with fExistsOwner, which makes the destructor release it.
  sub->_AddRef();
  fExists = sub;
  fExistsOwner = true;
}

RefPtr<IQueryReader> TQueryWhere::Exists() {
  return fExists ? RefPtr<IQueryReader>(static_cast<IQueryReader*>(fExists)) : nullptr;
}

// Splits at the first dot: "orders.id" gives table "orders" and field "id", while "a.b.c" gives
// "a" and "b.c". Without a dot the table is cleared, so an old value does not survive.
void TQueryWhere::SplitField(const std::string& text, std::string& table, std::string& field) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) {
    table.clear();
    field = text;
  } else {
    table = text.substr(0, dot);
    field = text.substr(dot + 1);
  }
}

// Returns the new child rather than this node, so chained calls land inside the bracket until
// CloseBracket steps back to the parent.
TQueryWhere* TQueryWhere::OpenBracket() {
  return Append(New<TQueryWhere>(fQuery, this))->ApplyBind(fNextBind);
}

TQueryWhere* TQueryWhere::ApplyBind(const std::string& bind) {
  fBind = bind;
  return this;
}

TQueryWhere* TQueryWhere::CloseBracket() {
  if (!fParent) throw Exception("To Query.closeBracket in QueryWhere, you must call openBracket first");
  return fParent;
}

TQueryWhere* TQueryWhere::Where(const std::string& field, TConditionOperator op, const Variant& value,
                                TWhereFlags flags) {
  AddCondition(field, op, value, flags, true);
  return this;
}

// Passing false skips the name check, the parameter binding and the relative date conversion, so
// the value is stored as given.
TQueryWhere* TQueryWhere::Having(const std::string& field, TConditionOperator op, const Variant& value,
                                 TWhereFlags flags) {
  AddCondition(field, op, value, flags, false);
  return this;
}

TQueryWhere* TQueryWhere::AddCondition(const std::string& field, TConditionOperator op, const Variant& value,
                                       TWhereFlags flags, bool bindAndRelative) {
  // The check comes before the child exists, so an exception here leaves the tree unchanged.
  if (bindAndRelative) CheckConditionNames(field, value, flags);
  RefPtr<TQueryWhere> child(New<TQueryWhere>(fQuery, this));
  SplitField(field, child->fTable, child->fField);
  child->fBind = fNextBind;
  child->fCondition = op;
  child->fValueFlags = flags;
  // An interface value that is not a TQueryParameter gives null here and is stored as a plain
  // value.
  auto* parameter = bindAndRelative && value.IsInterface()
                        ? dynamic_cast<TQueryParameter*>(value.Interface().get())
                        : nullptr;
  if (parameter)
    child->BindParameter(parameter);
  else
    child->fValue = value;
  if (bindAndRelative) {
    // Relative dates become their bounds in UTC (local day bounds, see condition.h).
    static const TConditionClock kSystemClock;
    const TConditionClock& clock = fQuery ? fQuery->ConditionClock() : kSystemClock;
    // The range test relies on the enum keeping the relative periods together between coYesterday
    // and coNextYear. Element 0 is the lower bound and element 1 the upper; the operator itself
    // stays as passed.
    if ((op >= coYesterday && op <= coNextYear) || op == coLastNDays || op == coNextNDays) {
      Variant range = Variant::CreateArray(varVariant, 2);
      range.SetElement(0, Variant::FromDate(GetDateTimeLow(op, 0, clock)));
      range.SetElement(1, Variant::FromDate(GetDateTimeHi(op, 0, clock)));
      child->fValue = std::move(range);
    } else if (op == coUntilToday || op == coUntilNow) {
      // Open-ended operators need a single date: the upper bound for "until", the lower bound for
      // "from" below.
      child->fValue = Variant::FromDate(GetDateTimeHi(op, 0, clock));
    } else if (op == coFromToday || op == coFromNow) {
      child->fValue = Variant::FromDate(GetDateTimeLow(op, 0, clock));
    }
  }
  Append(child.get());
  return child.get();
}

// The callback covers later changes, so the current value is copied once at the end. The operator
// is not copied: fCondition keeps the caller's choice until the parameter reports an operator
// change.
void TQueryWhere::BindParameter(TQueryParameter* parameter) {
  fQueryParameter = parameter;
  parameter->OnChange(this, [this](IQueryParameter* p, TQueryParameterChangeKind kind) {
    if (kind == TQueryParameterChangeKind::Value)
      fValue = p->Value();
    else if (kind == TQueryParameterChangeKind::Operator)
      fCondition = p->Operator();
  });
  fValue = parameter->Value();
}

void TQueryWhere::UnbindParameter() {
  if (!fQueryParameter) return;
  fQueryParameter->OnChange(this, nullptr);
  fQueryParameter = nullptr;
}

// The cast gives null both for a null argument and for another IQuery implementation, and both
// throw.
TQueryWhere* TQueryWhere::WhereExists(IQuery* subQuery) {
  auto* query = dynamic_cast<TQuery*>(subQuery);
  if (!query)
    throw Exception(
        "Incorect subQuery parameter! Where.exists( subQuery ) cannot be called with unassigned parameter.");
  // A sub-query that is this query or one of its owners would keep itself alive.
  bool circular = false;
  // Example: if B is a sub-query whose fQuery is A, passing A to a where node of B finds A on the
  // second step. Such a query is stored without a reference, and fExistsOwner stays false so that
  // none is released.
  for (TQuery* q = fQuery; q; q = q->fQuery)
    if (q == query) circular = true;
  RefPtr<TQueryWhere> child(New<TQueryWhere>(fQuery, this));
  child->fBind = fNextBind;
  child->fExists = query;
  child->fExistsOwner = !circular;
  if (!circular) query->_AddRef();
  Append(child.get());
  return this;
}

// Reverses who keeps whom alive, at most once per node. The caller must already hold a reference
// to this root, since the release could otherwise destroy it.
void TQueryWhere::TakeQueryOwnership() {
  if (fQueryOwner || !fQuery) return;
  fQueryOwner = true;
  fQuery->_AddRef();
  _Release();  // the query's reference on this root passes to whoever holds the root
}

void TQueryWhere::Evaluate(ICondition* condition) {
  for (int32_t i = 0; i < condition->Count(); ++i) {
    RefPtr<IConditionItem> item = condition->Get(i);
    // Set before either branch, because both OpenBracket and Where copy fNextBind into the node
    // they create.
    fNextBind = item->GetBind();
    RefPtr<ICondition> sub = item->GetSubCondition();
    if (item->IsItemList()) {
      TQueryWhere* bracket = OpenBracket();
      if (sub) bracket->Evaluate(sub.get());
      continue;
    }
    TWhereFlags flags;
    if (item->GetCaseIns()) flags.Include(TConditionValue::Flag::CaseInsensitive);
    if (item->GetReference()) flags.Include(TConditionValue::Flag::Field);
    // No parameters leave the value null, one gives a plain value, and several give an array in
    // parameter order.
    Variant value = Variant::Null();
    if (RefPtr<IParameters> params = item->GetParams(); params && params->Count() > 0) {
      if (params->Count() == 1) {
        value = params->Value(0);
      } else {
        value = Variant::CreateArray(varVariant, static_cast<size_t>(params->Count()));
        for (int32_t k = 0; k < params->Count(); ++k) value.SetElement(static_cast<size_t>(k), params->Value(k));
      }
    }
    Where(item->GetFieldName(), item->GetOperator(), value, flags);
  }
}

}  // namespace velmoran
