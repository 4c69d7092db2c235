/*
 * Stores, finds and reorders the pieces of a query and maps them to JSON properties; no SQL text
 * is built here. Adding to a part list goes through Append, which creates the item with its owner,
 * after which the caller's strings are stored as given. The lookups share Find and AsciiSameText,
 * so where names repeat the earliest entry wins. The order-by and group-by lists hand back the
 * owning query, the other parts hand back plain pointers that stay owned by their list. Parameters
 * work differently: they keep a map of handlers and call them after a change has been stored.
 */
#include "common/query/query_parts.h"

#include "common/query/query.h"

#include <utility>

#include "platform/ascii_text.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

// Trailing blanks removed.
std::string TrimRight(const std::string& s) {
  // The cast to unsigned char matters: where char is signed, bytes of a UTF-8 letter are negative
  // and would be cut off as blanks. Control characters such as tab and line feed count as blanks
  // too.
  size_t end = s.size();
  while (end > 0 && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
  return s.substr(0, end);
}

std::string Trim(const std::string& s) {
  size_t begin = 0;
  while (begin < s.size() && static_cast<unsigned char>(s[begin]) <= ' ') ++begin;
  return TrimRight(s.substr(begin));
}

// Tests the half-open range from begin to end. An empty range fails, which is how the callers
// refuse a missing table or field name.
bool IsIdentifierPart(const std::string& s, size_t begin, size_t end) {
  if (begin >= end) return false;
  for (size_t i = begin; i < end; ++i) {
    const char c = s[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool IsFieldIdentifier(const std::string& text) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return IsIdentifierPart(text, 0, text.size());
  // Splits at the first dot only; a second dot lands in the right part and fails there. So "t.id"
  // passes, while "a.b.c", "t." and ".id" do not.
  return IsIdentifierPart(text, 0, dot) && IsIdentifierPart(text, dot + 1, text.size());
}

bool IsJoinSideIdentifier(const std::string& text) {
  // Skips the leading dot and checks the rest as one part: ".id" passes, "." alone and ".t.id"
  // fail.
  if (!text.empty() && text.front() == '.') return IsIdentifierPart(text, 1, text.size());
  return IsFieldIdentifier(text);
}

// ---- FROM entries -------------------------------------------------------------------------

// Published under the JSON keys themselves, so no ISerialization _MapProperty has to rename them.
const TPropertyTable& TQueryFromJoinOnPredicate::PropertyTable() {
  // A function-local static, built on the first call and shared by all instances afterwards.
  static const TPropertyTable table(nullptr, {
      Property<&TQueryFromJoinOnPredicate::fBind>("bind"),
      Property<&TQueryFromJoinOnPredicate::fLeft>("left"),
      Property<&TQueryFromJoinOnPredicate::fRight>("right"),
  });
  return table;
}

TQueryFromJoinOn* TQueryFromJoinOn::On(const std::string& left, const std::string& right, const std::string& bind) {
  TQueryFromJoinOnPredicate* p = Append();
  p->fLeft = left;
  p->fRight = right;
  p->fBind = bind;
  return this;
}

// The predicate list receives this while the entry is still under construction, so its constructor
// may store the pointer but must not use the entry yet.
TQueryFrom::TQueryFrom(TQueryFroms* owner) : fFroms(owner), fJoinOn(New<TQueryFromJoinOn>(this)) {}

// Published under the JSON keys themselves, so no ISerialization _MapProperty has to rename them.
const TPropertyTable& TQueryFrom::PropertyTable() {
  // The predicates are published through Predicates, not Join, because Join answers null as long
  // as fJoinType is empty.
  static const TPropertyTable table(nullptr, {
      Property<&TQueryFrom::fTable>("table"),
      Property<&TQueryFrom::fAlias>("alias"),
      Property<&TQueryFrom::fJoinType>("joinType"),
      Property<&TQueryFrom::Predicates>("joinOn"),
  });
  return table;
}

TQueryFromJoinOn* TQueryFrom::JoinOn(const std::string& left, const std::string& right, const std::string& bind) {
  // The join type is what marks an entry as joined, so the first entry of a query, added without
  // one, ends here with an exception.
  if (fJoinType.empty()) throw Exception("Query.on() can be called only after join(...)");
  return fJoinOn->On(left, right, bind);
}

TQueryFrom* TQueryFroms::Add(const std::string& table, const std::string& alias, const std::string& joinType) {
  TQueryFrom* from = Append();
  from->fTable = table;
  from->fAlias = alias;
  from->fJoinType = joinType;
  return from;
}

// An empty alias matches the first entry that has none.
TQueryFrom* TQueryFroms::ByAlias(const std::string& alias) const {
  return Find([&](TQueryFrom* f) { return AsciiSameText(f->Alias(), alias); });
}

TQueryFrom* TQueryFroms::ByTable(const std::string& table) const {
  return Find([&](TQueryFrom* f) { return AsciiSameText(f->Table(), table); });
}

// An entry for table "orders" with alias "o" is found as "o" but not as "orders"; ByTable finds it
// by the table name.
TQueryFrom* TQueryFroms::ByAliasOrTable(const std::string& name) const {
  return Find([&](TQueryFrom* f) { return AsciiSameText(f->AliasOrTable(), name); });
}

void TQueryFroms::Swap(int32_t index1, int32_t index2) {
  // Both entries are held by counted references first, since the first Set takes a out of its slot
  // and the list's reference to it could be the last one.
  RefPtr<TQueryFrom> a(fList.Get(index1));
  RefPtr<TQueryFrom> b(fList.Get(index2));
  fList.Set(index1, b.get());
  fList.Set(index2, a.get());
}

// ---- Select fields ------------------------------------------------------------------------

bool TQuerySelectField::IsAliasStored(TObject* self) {
  auto* f = static_cast<TQuerySelectField*>(self);
  // The alias is written unless it equals the name exactly, case included. An empty alias beside a
  // non-empty name therefore still counts as different.
  return f->fAlias != f->fName;
}

// Published under the JSON keys themselves, so no ISerialization _MapProperty has to rename them.
const TPropertyTable& TQuerySelectField::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TQuerySelectField::fTable>("table"),
      Property<&TQuerySelectField::fName>("name"),
      Property<&TQuerySelectField::fAlias>("alias").Stored(&TQuerySelectField::IsAliasStored),
      Property<&TQuerySelectField::fAggregate>("aggr"),
  });
  return table;
}

void TQuerySelectField::Set(const std::string& table, const std::string& name, const std::string& alias,
                            const std::string& aggregate) {
  fTable = table;
  fName = name;
  fAlias = alias;
  fAggregate = aggregate;
}

void TQuerySelectField::SplitField(const std::string& text, std::string& table, std::string& field,
                                   std::string& alias) {
  table.clear();
  field.clear();
  alias.clear();
  const size_t dot = text.find('.');
  // The search runs on a lower-case copy so that "AS" matches as well; the positions found are
  // then used on the original text, which keeps its case.
  const size_t as = AsciiLowerCase(text).find(" as ");
  // For "t.name as n" the dot is at 1 and " as " at 6: the table is "t", the field is the 4
  // characters from 2, "name", and the alias starts at 10, "n".
  if (dot != std::string::npos && as != std::string::npos && dot < as) {
    table = text.substr(0, dot);
    field = TrimRight(text.substr(dot + 1, as - dot - 1));
    alias = Trim(text.substr(as + 4));
  } else if (dot == std::string::npos || (as != std::string::npos && as < dot)) {
    // A "." that stands only in the alias does not make a table part.
    if (as == std::string::npos) {
      field = text;
    } else {
      // "total as a.b" comes here: field "total", alias "a.b", table empty.
      field = TrimRight(text.substr(0, as));
      alias = Trim(text.substr(as + 4));
    }
  } else {
    // A dot without " as ". Only the first dot separates, so "a.b.c" gives table "a" and field
    // "b.c".
    table = text.substr(0, dot);
    field = text.substr(dot + 1);
  }
}

// Alias and aggregate are not compared, so a plain column and an aggregate over the same column
// are the same match.
TQuerySelectField* TQuerySelectFields::ByName(const std::string& source, const std::string& name) const {
  return Find([&](TQuerySelectField* f) {
    return AsciiSameText(f->Table(), source) && AsciiSameText(f->Name(), name);
  });
}

// ---- Order by, group by -------------------------------------------------------------------

// Published under the JSON keys themselves, so no ISerialization _MapProperty has to rename them.
const TPropertyTable& TQueryOrderByField::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TQueryOrderByField::fField>("field"),
      Property<&TQueryOrderByField::fSort>("sort"),
  });
  return table;
}

RefPtr<IQuery> TQueryOrderBy::OrderBy(const std::string& field, const std::string& sort) {
  TQueryOrderByField* f = Append();
  f->fField = field;
  f->fSort = sort;
  // Makes a counted reference from the uncounted back pointer, so the query must still be alive
  // when this is called.
  return RefPtr<IQuery>(fQuery);
}

// Published under the JSON keys themselves, so no ISerialization _MapProperty has to rename them.
const TPropertyTable& TQueryGroupByField::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TQueryGroupByField::fField>("field"),
  });
  return table;
}

RefPtr<IQuery> TQueryGroupBy::GroupBy(const std::string& field) {
  Append()->fField = field;
  return RefPtr<IQuery>(fQuery);
}

// ---- Target tables and their values -------------------------------------------------------

// Published under the JSON keys themselves, so no ISerialization _MapProperty has to rename them.
const TPropertyTable& TQueryValue::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TQueryValue::fName>("name"),
      Property<&TQueryValue::fValue>("value"),
  });
  return table;
}

TQueryValue* TQueryValues::Add(const std::string& name, const Variant& value, bool updateExisting) {
  // Without updateExisting the name is not looked up, so duplicates can arise, and ByName then
  // reaches the first of them.
  TQueryValue* v = updateExisting ? ByName(name) : nullptr;
  if (!v) {
    v = Append();
    v->fName = name;
  }
  v->fValue = value;
  return v;
}

TQueryValue* TQueryValues::Insert(int32_t position, const std::string& name, const Variant& value,
                                  bool updateExisting) {
  TQueryValue* v = updateExisting ? ByName(name) : nullptr;
  if (v) {
    // keep owns the value between leaving the list and re-entering it, so v stays valid. The
    // position applies to the list after the removal: moving a to 2 in [a, b, c] goes through [b,
    // c] and ends as [b, c, a].
    RefPtr<TQueryValue> keep = fList.ExtractAt(fList.IndexOf(v));
    fList.Insert(position, keep.get());
  } else {
    v = fList.InsertSelf(position, New<TQueryValue>(this));
    v->fName = name;
  }
  v->fValue = value;
  return v;
}

TQueryValue* TQueryValues::ByName(const std::string& name) {
  return Find([&](TQueryValue* v) { return AsciiSameText(v->Name(), name); });
}

TQueryTable::TQueryTable(TQueryTables* owner) : fTables(owner), fValues(New<TQueryValues>(this)) {}

// Published under the JSON keys themselves, so no ISerialization _MapProperty has to rename them.
const TPropertyTable& TQueryTable::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TQueryTable::fTable>("table"),
      Property<&TQueryTable::fAlias>("alias"),
      Property<&TQueryTable::ValueList>("values"),
  });
  return table;
}

TQueryTable* TQueryTables::Add(const std::string& name, const std::string& alias) {
  TQueryTable* t = Append();
  t->fTable = name;
  t->fAlias = alias;
  return t;
}

TQueryTable* TQueryTables::Get(const std::string& name, const std::string& alias) const {
  // Both must match, so one table under two aliases is two entries, and an empty alias matches
  // only an entry without alias.
  return Find([&](TQueryTable* t) { return AsciiSameText(t->Table(), name) && AsciiSameText(t->Alias(), alias); });
}

TQueryTable* TQueryTables::GetOrAdd(const std::string& name, const std::string& alias) {
  TQueryTable* t = Get(name, alias);
  return t ? t : Add(name, alias);
}

// ---- Named parameters ---------------------------------------------------------------------

TQueryParameter::TQueryParameter(const std::string& name, TConditionOperator op, const Variant& value,
                                 IDataClass* dataClass, TClassField* field, const Variant& values)
    : fName(name), fValue(value), fValues(values), fDataClass(dataClass), fField(field), fOperator(op) {}

void TQueryParameter::OnChange(void* target, TQueryParameterChange handler) {
  // An empty handler unsubscribes the target. emplace leaves an existing registration untouched,
  // so replacing a handler takes a removal first.
  if (handler)
    fOnChange.emplace(target, std::move(handler));
  else
    fOnChange.erase(target);
}

void TQueryParameter::SetValue(const Variant& value) {
  // Stored before notifying, so that handlers read the new value from the parameter.
  fValue = value;
  Notify(TQueryParameterChangeKind::Value);
}

void TQueryParameter::SetOperator(TConditionOperator value) {
  // Also ends the recursion when a handler sets the same operator again.
  if (value == fOperator) return;
  fOperator = value;
  Notify(TQueryParameterChangeKind::Operator);
}

void TQueryParameter::Notify(TQueryParameterChangeKind kind) {
  // A handler may unsubscribe itself (or another target) while it runs.
  const auto handlers = fOnChange;
  // Keeps the parameter alive until the loop ends, even if a handler drops the last outside
  // reference.
  RefPtr<IQueryParameter> self(this);
  // Walks the copy, because erasing from the live map would invalidate the iterator. The count
  // test skips targets removed meanwhile; targets added meanwhile wait for the next change.
  for (const auto& [target, handler] : handlers)
    if (fOnChange.count(target)) handler(self.get(), kind);
}

void TQueryParameters::Add(IQueryParameter* parameter) { AddSelf(parameter); }

RefPtr<IQueryParameter> TQueryParameters::AddSelf(IQueryParameter* parameter) {
  // IQueryParameter is a virtual base, from which static_cast cannot go down. A null argument also
  // gives null here and is refused like a foreign class.
  auto* object = dynamic_cast<TQueryParameter*>(parameter);
  if (!object) throw EAssertionFailed("TQueryParameters.Add expects a TQueryParameter");
  fList.Add(object);
  return RefPtr<IQueryParameter>(object);
}

RefPtr<IQueryParameter> TQueryParameters::ByName(const std::string& name) {
  // Parameters sharing a name are accepted by AddSelf; the one added first is answered.
  for (int32_t i = 0; i < fList.Count(); ++i)
    if (AsciiSameText(fList.Get(i)->Name(), name)) return RefPtr<IQueryParameter>(fList.Get(i));
  return nullptr;
}

}  // namespace velmoran
