/*
 * Turns what scripts pass to the query value constructors into items of the shared model, and
 * registers those constructors and their properties with the engine. Sorting, Grouping and Summary
 * share one path: ItemField tries a text or a `__field`, then the matching recogniser tries an
 * existing item or a plain object, and a script refusal is raised if both fail. QueryParameter and
 * Filter sort out their argument forms in functions of their own, where an operator arrives as a
 * number and is checked against the enum's range before the cast.
 */
#include "client/script_api/query/query_values_js.h"

#include <string>

#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/binding/handles/script_handles.h"
#include "client/marshalling/script_calls.h"
#include "client/records/classes/data_class.h"
#include "client/script_api/chain/script_class_chain.h"
#include "client/script_api/query/query_js.h"
#include "client/script_api/records/class_field_js.h"
#include "common/base/var_utils.h"
#include "common/model/class_fields.h"

namespace velmoran {

namespace {

// Callers take null to mean that the value is no script object, and test for it before reading
// members.
Tv8JsObject* PlainObject(const Variant& value) { return TTypeHelper::VariantAsObject<Tv8JsObject>(value); }

Variant Member(Tv8JsObject* object, const char* name) { return Tv8ObjectHelper::Get<Variant>(object, name); }

// A text, or `otherwise`.
std::string TextOr(const Variant& value, const char* otherwise) {
  // Only a real text counts. A sort of 1 is not converted but gives the default, while an empty
  // text is kept as it is.
  return value.IsString() ? V2Str(value) : std::string(otherwise);
}

// The class and the field name of an item made from a field value: a text names the field
// alone; a `__field` gives the database name of its root class and its output name. False
// for anything else.
bool ItemField(const Variant& field, std::string& dataClass, std::string& name) {
  // A text is not looked up anywhere: "Total" gives the name "Total" and an empty class, even if
  // no such field exists.
  if (field.IsString()) {
    dataClass.clear();
    name = V2Str(field);
    return true;
  }
  // The class comes from the root of the field's parent chain, not from the class that declares
  // the field, so a field reached through a lookup is filed under the class the chain starts at.
  // Without a root class the name is empty, as for a text.
  if (TClassFieldJS* object = TQueryJS::AsField(field)) {
    TDataClassJS* root = object->RootDataClassJS();
    dataClass = root && root->DataClass() ? root->DataClass()->GetName() : std::string();
    name = object->sql_AliasOrName();
    return true;
  }
  // Both outputs are left untouched here, so callers must not use them after false.
  return false;
}

// The sort text is stored unchecked; the "asc" default has to be applied by the caller.
TSortingItem* NewSorting(const std::string& dataClass, const std::string& field, const std::string& sort) {
  TSortingItem* item = New<TSortingItem>();
  item->SetDataClass(dataClass);
  item->SetField(field);
  item->SetSort(sort);
  return item;
}

TGroupingItem* NewGrouping(const std::string& dataClass, const std::string& field) {
  TGroupingItem* item = New<TGroupingItem>();
  item->SetDataClass(dataClass);
  item->SetFieldName(field);
  return item;
}

// Format is left out because the callers treat a missing one differently: the constructor sets an
// empty text, the recogniser leaves the new item's own.
TSummaryItem* NewSummary(const std::string& dataClass, const std::string& field, const std::string& kind,
                                const std::string& position) {
  TSummaryItem* item = New<TSummaryItem>();
  item->SetDataClass(dataClass);
  item->SetField(field);
  item->SetKind(kind);
  item->SetPosition(position);
  return item;
}

}  // namespace

TSortingItem* TSortingItemHelper::IsSortingItem(const Variant& value) {
  // The very same object goes back, so a change made through the result is seen by whoever else
  // holds the item.
  if (auto* item = TTypeHelper::VariantAsObject<TSortingItem>(value)) return item;
  Tv8JsObject* object = PlainObject(value);
  if (!object) return nullptr;
  const Variant field = Member(object, "field"), sorting = Member(object, "sorting");
  std::string dataClass, name;
  if (!VarHasValue(field) || !ItemField(field, dataClass, name)) return nullptr;
  // For example, {field: "Name"} gives the field "Name" with "asc", and {sorting: "desc"} has
  // already answered null for want of a field.
  return NewSorting(dataClass, name, TextOr(sorting, "asc"));
}

TGroupingItem* TGroupingItemHelper::IsGroupingItem(const Variant& value) {
  if (auto* item = TTypeHelper::VariantAsObject<TGroupingItem>(value)) return item;
  Tv8JsObject* object = PlainObject(value);
  if (!object) return nullptr;
  const Variant field = Member(object, "field");
  std::string dataClass, name;
  // A plain object nested as the "field" is not unpacked a second time: ItemField accepts only a
  // text or a `__field`.
  if (!VarHasValue(field) || !ItemField(field, dataClass, name)) return nullptr;
  return NewGrouping(dataClass, name);
}

TSummaryItem* TSummaryItemHelper::IsSummaryItem(const Variant& value) {
  if (auto* item = TTypeHelper::VariantAsObject<TSummaryItem>(value)) return item;
  Tv8JsObject* object = PlainObject(value);
  if (!object) return nullptr;
  const Variant field = Member(object, "field"), kind = Member(object, "kind");
  const Variant position = Member(object, "position"), format = Member(object, "format");
  std::string dataClass, name;
  if (!VarHasValue(field) || !ItemField(field, dataClass, name)) return nullptr;
  // {field: "Total", position: "header"} becomes a "sum" at the "header". Neither text is checked
  // against a list of known kinds or positions.
  TSummaryItem* item = NewSummary(dataClass, name, TextOr(kind, "sum"), TextOr(position, "footer"));
  // Only a text is taken here, whereas the Summary constructor converts other values that it gets
  // as a separate argument.
  if (format.IsString()) item->SetFormat(V2Str(format));
  return item;
}

// Both properties have setters, so a script can rename a parameter after making it, unlike a
// QueryParameter.
void RegisterParameterChain(Tv8Engine& engine) {
  ScriptClassOf<TParameter>(engine, "Parameter")
      .New<std::string, Variant>(
          [](Tv8Context*, const std::string&, void*, const std::string& name, const Variant& value) {
            TParameter* parameter = New<TParameter>();
            parameter->SetName(name);
            parameter->SetValue(value);
            return parameter;
          },
          "constructor(name: string, value: any)")
      .Property<std::string>(
          "name", [](Tv8Context*, TParameter* p) { return p->GetName(); },
          [](Tv8Context*, TParameter* p, const std::string& name) { p->SetName(name); }, "name: string")
      .Property<Variant>(
          "value", [](Tv8Context*, TParameter* p) { return p->GetValue(); },
          [](Tv8Context*, TParameter* p, const Variant& value) { p->SetValue(value); }, "value: any");
}

namespace {

// Tells the two call forms apart by the first argument: a plain object carries all the parts by
// name, anything else is the name itself, followed by value and values. Both forms then share the
// same resolving of the name.
TQueryParameter* NewQueryParameter(const std::vector<Variant>& args) {
  Variant name, value, values;
  TConditionOperator op = coEqual;
  // A `__field` is ruled out first so that it is taken as the name and not searched for dictionary
  // members. The empty test must come before args[0] is read.
  Tv8JsObject* object = args.empty() || TQueryJS::AsField(args[0]) ? nullptr : PlainObject(args[0]);
  if (object) {
    name = Member(object, "name");
    value = Member(object, "value");
    values = Member(object, "values");
    const Variant opValue = Member(object, "operator");
    // A missing or null operator keeps coEqual instead of being read as ordinal 0.
    if (VarHasValue(opValue) && !opValue.IsNull()) {
      const int32_t ordinal = V2Int(opValue, 0);
      // Ordinals from 0 to kConditionOperatorCount - 1 are accepted. Thus -1 or
      // kConditionOperatorCount itself leaves coEqual in place, and the cast cannot produce a
      // value outside the enum.
      if (ordinal >= 0 && ordinal < kConditionOperatorCount) op = static_cast<TConditionOperator>(ordinal);
    }
  } else {
    // This form has no place for an operator: ("Age", 30) makes a parameter "Age" with coEqual and
    // the value 30. Missing trailing arguments leave their variants unset.
    if (!args.empty()) name = args[0];
    if (args.size() > 1) value = args[1];
    if (args.size() > 2) values = args[2];
  }
  std::string text;
  IDataClass* dataClass = nullptr;
  TClassField* field = nullptr;
  // Only a `__field` gives the parameter a class and a class field; with a text both pointers stay
  // null and the name stands alone.
  if (TClassFieldJS* fieldJS = TQueryJS::AsField(name)) {
    dataClass = fieldJS->DataClassJS()->DataClass();
    field = fieldJS->Field();
    // The text is made of labels, not database names. A field labelled "City" under a parent whose
    // full label is "Customer" gives "Customer/City"; without a parent it is just "City".
    text = (fieldJS->ParentFieldJS() ? fieldJS->ParentFieldJS()->FullLabel() + "/" : std::string()) + fieldJS->Label();
  } else if (name.IsString()) {
    text = V2Str(name);
  }
  // `values` is handed on as the script gave it, whether a list or a function; it is not called or
  // converted here.
  return New<TQueryParameter>(text, op, value, dataClass, field, values);
}

}  // namespace

// The constructor takes its arguments as an open list so that NewQueryParameter can see how many
// were given. Afterwards only the value can be set, so the condition's name and operator stay as
// constructed.
void RegisterQueryParameterChain(Tv8Engine& engine) {
  ScriptClassOf<TQueryParameter>(engine, "QueryParameter")
      .New<TRest<Variant>>(
          [](Tv8Context*, const std::string&, void*, const std::vector<Variant>& args) {
            return NewQueryParameter(args);
          },
          "constructor(fieldOrDict: string | __field | __class | QueryParameterIntf, value?: any, values?: "
          "AttributeValueArray | (()=>AttributeValueArray))")
      .Property<std::string>(
          "name", [](Tv8Context*, TQueryParameter* p) { return p->Name(); }, nullptr, "readonly name: string")
      .Property<int32_t>(
          "operator", [](Tv8Context*, TQueryParameter* p) { return static_cast<int32_t>(p->Operator()); }, nullptr,
          "readonly operator: WhereOperator")
      .Property<Variant>(
          "value", [](Tv8Context*, TQueryParameter* p) { return p->Value(); },
          [](Tv8Context*, TQueryParameter* p, const Variant& value) { p->SetValue(value); }, "value: any");
}

void RegisterSortingChain(Tv8Engine& engine) {
  ScriptClassOf<TSortingItem>(engine, "Sorting")
      .New<Variant, Variant>(
          [](Tv8Context*, const std::string&, void*, const Variant& field, const Variant& sort) -> TSortingItem* {
            std::string dataClass, name;
            // The second argument counts only for a text or a `__field`. A plain object falls
            // through to the recogniser and brings its own sorting, as in {field: "Name", sorting:
            // "desc"}.
            if (ItemField(field, dataClass, name)) {
              return NewSorting(dataClass, name, TextOr(sort, "asc"));
            }
            // An existing item is the result itself, whatever the second argument.
            if (TSortingItem* item = TSortingItemHelper::IsSortingItem(field)) return item;
            // The refusal leaves by raising, which is why no return follows it.
            RaiseScriptRefusal(
                "Invalid ...field parameter! Sort( field, sorting ) can be called with field as data class field "
                "object or name string!");
          },
          "constructor( field: string|__field, sort?: SortingOrder  )")
      .Property<std::string>(
          "field", [](Tv8Context*, TSortingItem* i) { return i->GetField(); }, nullptr, "readonly field: string")
      .Property<std::string>(
          "sorting", [](Tv8Context*, TSortingItem* i) { return i->GetSort(); }, nullptr,
          "readonly sorting: SortingOrder");
}

void RegisterGroupingChain(Tv8Engine& engine) {
  ScriptClassOf<TGroupingItem>(engine, "Grouping")
      .New<Variant>(
          [](Tv8Context*, const std::string&, void*, const Variant& field) -> TGroupingItem* {
            std::string dataClass, name;
            // A text or a `__field` makes a new item on each call; only an existing Grouping,
            // caught by the next test, is handed back as the same object.
            if (ItemField(field, dataClass, name)) return NewGrouping(dataClass, name);
            if (TGroupingItem* item = TGroupingItemHelper::IsGroupingItem(field)) return item;
            RaiseScriptRefusal(
                "Invalid ...field parameter! group( field ) can be called with field as data class field object or "
                "name string!");
          },
          "constructor( field: string | __field )")
      .Property<std::string>(
          "field", [](Tv8Context*, TGroupingItem* i) { return i->GetFieldName(); }, nullptr, "readonly field: string");
}

void RegisterSummaryChain(Tv8Engine& engine) {
  ScriptClassOf<TSummaryItem>(engine, "Summary")
      .New<Variant, Variant, Variant, Variant>(
          [](Tv8Context*, const std::string&, void*, const Variant& field, const Variant& kind,
             const Variant& position, const Variant& format) -> TSummaryItem* {
            std::string dataClass, name;
            if (ItemField(field, dataClass, name)) {
              // This is a fresh item, so defaults are filled in for whatever is missing, and the
              // next line sets a format in every case, empty if none was given.
              TSummaryItem* item = NewSummary(dataClass, name, TextOr(kind, "sum"), TextOr(position, "footer"));
              item->SetFormat(VarHasValue(format) ? V2Str(format) : std::string());
              return item;
            }
            // The result may be the script's own item, in which case the assignments below change
            // it in place. An item at the "header" called with only a kind of "min" gets the new
            // kind and stays at the "header".
            TSummaryItem* item = TSummaryItemHelper::IsSummaryItem(field);
            if (!item)
              RaiseScriptRefusal(
                  "Invalid field parameter! Summary( field, kind, position ) can be called with field as data "
                  "class field object or name string!");
            // An existing item (or one a plain object describes) keeps what it has where the
            // arguments give nothing: defaults would overwrite what the script said.
            if (kind.IsString()) item->SetKind(V2Str(kind));
            if (position.IsString()) item->SetPosition(V2Str(position));
            if (VarHasValue(format)) item->SetFormat(V2Str(format));
            return item;
          },
          "constructor( field: string | __field, kind?: SummaryKind, pos?: SummaryPosition, format?: string | '' )")
      .Property<std::string>(
          "field", [](Tv8Context*, TSummaryItem* i) { return i->GetField(); }, nullptr, "readonly field: string")
      .Property<std::string>(
          "kind", [](Tv8Context*, TSummaryItem* i) { return i->GetKind(); }, nullptr, "readonly kind: SummaryKind")
      .Property<std::string>(
          "position", [](Tv8Context*, TSummaryItem* i) { return i->GetPosition(); }, nullptr,
          "readonly position: number")
      .Property<std::string>(
          "format", [](Tv8Context*, TSummaryItem* i) { return i->GetFormat(); }, nullptr, "readonly format: string");
}

// Answers a filter or raises; it never returns null. The filter stores just a field name, so the
// class behind a `__field` or class field is not kept.
TFiltering* TFilterJS::NewFilter(const Variant& field, const Variant& op, const Variant& value) {
  std::string name;
  if (TClassFieldJS* fieldJS = TQueryJS::AsField(field)) {
    TClassField* classField = fieldJS->Field();
    // A `__field` without a class field behind it falls back to its script-side name.
    name = classField ? classField->GetName() : fieldJS->Name();
  } else if (auto* classField = field.Type() == varObject ? dynamic_cast<TClassField*>(field.Object()) : nullptr) {
    name = classField->GetName();
  } else if (field.IsString()) {
    name = V2Str(field);
  } else if (Tv8JsObject* object = PlainObject(field)) {
    // The object's own operator and value replace the arguments, which are dropped here. Because
    // the call repeats the whole test, a "field" inside the object may itself be a `__field`, a
    // text or another such object.
    return NewFilter(Member(object, "field"), Member(object, "operator"), Member(object, "value"));
  } else {
    RaiseScriptRefusal(
        "new Filter(field, operator, value) is called with unsupported \"field\" value. Use data class field "
        "object or field name for \"field\" parameter.");
  }
  // A missing operator is read as ordinal 0, which is in range and is cast as such; only an
  // ordinal outside the range turns into coEqual.
  const int32_t ordinal = V2Int(op, 0);
  TFiltering* filter = New<TFiltering>();
  filter->SetField(name);
  filter->SetOperator(ordinal >= 0 && ordinal < kConditionOperatorCount ? static_cast<TConditionOperator>(ordinal)
                                                                        : coEqual);
  filter->SetValue(value);
  return filter;
}

// None of the three properties has a setter, so a script that wants another condition has to
// construct a new Filter.
void RegisterFilterChain(Tv8Engine& engine) {
  ScriptClassOf<TFiltering>(engine, "Filter")
      .New<Variant, Variant, Variant>(
          [](Tv8Context*, const std::string&, void*, const Variant& field, const Variant& op, const Variant& value) {
            return TFilterJS::NewFilter(field, op, value);
          },
          "constructor( fieldOrDict: string | __field | FilterIntf, operator?: WhereOperator, value?: any )")
      .Property<std::string>(
          "field", [](Tv8Context*, TFiltering* f) { return f->GetField(); }, nullptr, "readonly field: string")
      .Property<int32_t>(
          "operator", [](Tv8Context*, TFiltering* f) { return static_cast<int32_t>(f->GetOperator()); }, nullptr,
          "readonly operator: WhereOperator")
      .Property<Variant>(
          "value", [](Tv8Context*, TFiltering* f) { return f->GetValue(); }, nullptr, "readonly value: any");
}

}  // namespace velmoran
