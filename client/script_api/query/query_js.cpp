/*
 * Builds queries from script calls: each chain member converts its script arguments to SQL text,
 * operators and values, and passes them to the native TQuery. Most members return the same query,
 * so calls can be chained and all state gathers in that one object. Fields may be field objects or
 * plain strings; objects are resolved to a source and name, and may bring in lookup joins, while
 * strings are passed on as text. An update takes two calls: update stores the field list on the
 * query, and values fills it and runs the statement.
 */
#include "client/script_api/query/query_js.h"

#include "client/binding/engine/script_error.h"
#include "client/binding/engine/type_helper.h"
#include "client/records/core/data_record.h"
#include "client/script_api/chain/script_class_chain.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "common/model/class_fields.h"
#include "common/model/lookup_definition.h"
#include "common/model/parameters.h"
#include "platform/exception.h"

namespace velmoran {

namespace {

TQueryParameter* AsQueryParameter(const Variant& value) {
  return TTypeHelper::VariantAsObject<TQueryParameter>(value);
}

// Starts from an empty flag set; _where and _having may later add the Field flag to the result.
TWhereFlags Flags(bool caseIns) {
  TWhereFlags flags;
  if (caseIns) flags.Include(TConditionValue::Flag::CaseInsensitive);
  return flags;
}

TConditionOperator Operator(int32_t op) {
  // Script numbers are checked before the cast, so valid values run from 0 to
  // kConditionOperatorCount - 1; the count itself is already refused.
  if (op < 0 || op >= kConditionOperatorCount) RaiseScriptRefusal(Format("Invalid where operator %d!", {op}));
  return static_cast<TConditionOperator>(op);
}

// Compares by identity, not by name. A query without a root class, or a null class, gives false.
bool IsRootClass(TQuery* query, IDataClass* dataClass) {
  RefPtr<IDataClass> root = query->RootDataClass();
  return root && dataClass && root.get() == dataClass;
}

// The value of the record's lookup key field for a lookup field.
Variant LookupKeyValue(TDataRecord* record, TClassField* field) {
  // A field without a lookup definition falls back to "ID". With a key field "Code", a record
  // whose Code is "A7" yields "A7".
  TClassFieldLookupDefinition* lookup = field->GetLookUp();
  return record->GetValueByName(lookup ? lookup->GetKeyField() : std::string("ID"));
}

}  // namespace

// Gives null when the value is no field object; callers rely on that to tell field objects from
// strings and other values.
TClassFieldJS* TQueryJS::AsField(const Variant& value) { return TTypeHelper::VariantAsObject<TClassFieldJS>(value); }

// Tells sql_Source to force the alias when the field's root class is not the query's root class.
// In a query on Orders, a field rooted in a joined Customers class gives true and one rooted in
// Orders gives false. A field without an owner gives false.
bool TQueryJS::ForceAlias(TQuery* query, TClassFieldJS* field) {
  TDataClassJS* owner = field->RootDataClassJS();
  return owner && !IsRootClass(query, AsDataClassInterface(owner->DataClass()));
}

// Joins source and real field name with a dot: source "c" and name "City" give "c.City". Where,
// having and on conditions use this form, while sorting and grouping use SortText.
std::string TQueryJS::ConditionText(TQuery* query, TClassFieldJS* field) {
  return field->sql_Source(ForceAlias(query, field)) + "." + field->Name();
}

std::string TQueryJS::OutputName(TClassFieldJS* field) { return field->sql_AliasOrName(); }

std::string TQueryJS::SortText(TQuery* query, TClassFieldJS* field) {
  // Differs from ConditionText after the dot: OutputName is used, so a field's alias can take the
  // place of its name.
  return field->sql_Source(ForceAlias(query, field)) + "." + OutputName(field);
}

// Walks up the parent chain and adds joins on the way back, outermost first, because an inner
// lookup builds on the source its parent brought in. For Customer.Country.Name, the callers pass
// the parent Country, so Customer is joined first and Country second. Name itself needs no join. A
// null field ends the recursion, so callers may pass the parent of a top-level field without a
// test.
void TQueryJS::EnsureLookupJoins(TQuery* query, TClassFieldJS* field) {
  if (!field) return;
  EnsureLookupJoins(query, field->ParentFieldJS());
  TClassField* classField = field->Field();
  if (classField && classField->IsLookup())
    query->EnsureLookupJoins(classField, field->sql_Source(ForceAlias(query, field)), field->Name(), field->Alias());
}

// Works in two stages: the value is classified first and turned into condValue, then the field is
// turned into text and the condition added. Values that are not objects, such as numbers and
// strings, go through both stages unchanged. The value checks come first, so an unsuitable value
// is refused before any lookup join is added.
void TQueryJS::_where(TQuery* query, const Variant& field, int32_t op, const Variant& value, bool caseIns) {
  TWhereFlags flags = Flags(caseIns);
  TClassFieldJS* fieldJS = AsField(field);
  Variant condValue = value;
  TDataRecord* record = TDataRecord::FromVariant(value);
  TClassFieldJS* valueField = AsField(value);
  TQueryParameter* parameter = AsQueryParameter(value);
  if (record) {
    TClassField* lookup = fieldJS ? fieldJS->Field() : nullptr;
    // A field given as a string leaves fieldJS null, so a record can be compared only through a
    // lookup field object.
    if (!lookup || !lookup->IsLookup())
      RaiseScriptRefusal(
          "Data record is valid as Value parameter only for lookup field! Query.where( field, operator, value, "
          "caseInsensitive = false ) can be called with value parameter as text or record!");
    // The condition compares keys, so the record is replaced by its key: a record with ID 42
    // becomes the value 42.
    condValue = LookupKeyValue(record, lookup);
  } else if (valueField) {
    // The Field flag marks the text as the name of another field; without it the text would look
    // the same as an ordinary string value.
    flags.Include(TConditionValue::Flag::Field);
    condValue = Variant(ConditionText(query, valueField));
  } else if (parameter) {
    // The parameter takes its data class and field from the field object, which a string cannot
    // supply.
    if (!fieldJS)
      RaiseScriptRefusal(
          "QueryParameter is valid as Value parameter cannot be used with textual field! Select.Where( field, "
          "operator, value, caseInsensitive = false  ) can be called with value parameter as text or record!");
    // The script's own parameter object is filled in and added to the query, and condValue still
    // holds that same object. A script that reuses it in a second condition overwrites the
    // operator, data class and field set here.
    parameter->SetOperator(Operator(op));
    parameter->SetDataClass(AsDataClassInterface(fieldJS->DataClassJS()->DataClass()));
    parameter->SetField(fieldJS->Field());
    query->Parameters()->Add(parameter);
  } else if (TTypeHelper::VariantAsV8Object(value)) {
    // Reached by script objects that matched none of the kinds above; they are refused here
    // instead of being passed on as a value.
    RaiseScriptRefusal(
        "Query.where() invalid lookup field value! Passed object is not a record, data class field or query "
        "parameter.");
  }
  if (fieldJS) {
    // Joins are made for the parent, since the condition needs the source the field lives in. They
    // must precede ConditionText's use in Where, which names that source.
    EnsureLookupJoins(query, fieldJS->ParentFieldJS());
    query->Where(ConditionText(query, fieldJS), Operator(op), condValue, flags);
  } else if (field.IsString()) {
    // Textual fields are taken as written: no source, alias or lookup join is added.
    query->Where(V2Str(field), Operator(op), condValue, flags);
  } else {
    RaiseScriptRefusal(
        "Invalid field parameter! Select.Where( field, operator, value, caseInsensitive = false  ) can be called "
        "with the field parameter as data class field object!");
  }
}

// Handles field objects and query parameters as values much as _where does, but sets no data class
// on the parameter and adds no lookup joins. Other values are passed to Having unchanged.
void TQueryJS::_having(TQuery* query, const Variant& field, int32_t op, const Variant& value, bool caseIns) {
  TWhereFlags flags = Flags(caseIns);
  TClassFieldJS* fieldJS = AsField(field);
  Variant condValue = value;
  if (TClassFieldJS* valueField = AsField(value)) {
    flags.Include(TConditionValue::Flag::Field);
    condValue = Variant(ConditionText(query, valueField));
  } else if (TQueryParameter* parameter = AsQueryParameter(value)) {
    if (!fieldJS)
      RaiseScriptRefusal(
          "QueryParameter is valid as Value parameter cannot be used with textual field! Select.having(field, "
          "operator, value, caseInsensitive) can be called with value parameter as text or record!");
    parameter->SetOperator(Operator(op));
    parameter->SetField(fieldJS->Field());
    query->Parameters()->Add(parameter);
  }
  if (fieldJS)
    query->Having(ConditionText(query, fieldJS), Operator(op), condValue, flags);
  else if (field.IsString())
    query->Having(V2Str(field), Operator(op), condValue, flags);
  else
    RaiseScriptRefusal(
        "Invalid field parameter! Select.Having( field, operator, value, caseInsensitive = false  ) can be called "
        "with the field parameter as data class field object!");
}

void TQueryJS::_where_exists(TQuery* query, const Variant& subQuery) {
  // Accepts a query or one of its condition levels, because a chain can end in either. The object
  // is tried as a query first, and a level is then replaced by the query it belongs to.
  TQuery* sub = TTypeHelper::VariantAsObject<TQuery>(subQuery);
  // A condition level stands for the query that owns it.
  if (!sub)
    if (auto* level = TTypeHelper::VariantAsObject<TQueryWhere>(subQuery)) sub = level->Query();
  if (!sub)
    RaiseScriptRefusal(
        "Invalid WhereExists() parameter! Select.WhereExists( sub-query ) must be called with another query as "
        "parameter. NOTE: sub-query does not have Select, Delete or update clause!");
  query->WhereExists(sub);
}

void TQueryJS::_join(TQuery* query, const Variant& dataClass, const std::string& kind) {
  TDataClassJS* cls = TTypeHelper::VariantAsObject<TDataClassJS>(dataClass);
  // The refusal does not return, so cls can be used without a further null test below.
  if (!cls) RaiseScriptRefusal("Invalid join parameter! The data class to join must be a data class object.");
  // Joining the query's root class to itself would give both sides the same name, so an alias is
  // required. Joining Person to Person is refused, while Person.as('Boss') passes and is joined
  // under "Boss".
  if (cls->Alias().empty() && IsRootClass(query, AsDataClassInterface(cls->DataClass())))
    RaiseScriptRefusal(
        "Invalid join parameter! When joining the same data class multiple times you must use alias!\r\n"
        "For example: MyClass.join( MyClass.as('MyAlias') ).on( MyClass.field1, MyClass.as('MyAlias').field2 )");
  query->Join(AsDataClassInterface(cls->DataClass()), cls->Alias().empty() ? cls->Name() : cls->Alias(), kind);
}

// Turns both sides into text and adds the condition to the query, with bind as the word that links
// it to earlier ones: "" for on, "and not" for andNotOn.
void TQueryJS::_join_on(TQuery* query, const Variant& left, const Variant& right, const std::string& bind) {
  auto side = [query](const Variant& value, const char* which) {
    if (TClassFieldJS* field = AsField(value)) return ConditionText(query, field);
    // A string side gets a leading dot and no source, so "OwnerID" becomes ".OwnerID".
    if (value.IsString()) return "." + V2Str(value);
    RaiseScriptRefusal(
        Format("Invalid %s parameter! Query.on( leftField, rightField ) can be called with the %s  parameter as "
               "data class field object!",
               {std::string(which), std::string(which)}));
  };
  // The sides are converted in separate statements so that the left one is always checked, and
  // reported, first.
  const std::string leftText = side(left, "leftField");
  const std::string rightText = side(right, "rightField");
  query->On(leftText, rightText, bind);
}

void TQueryJS::_order(TQuery* query, const Variant& field, const Variant& order) {
  // A missing order means "asc"; a given one is passed on as text, without a check here.
  const std::string sort = !VarHasValue(order) ? std::string("asc") : V2Str(order);
  if (TClassFieldJS* fieldJS = AsField(field)) {
    // As in _where, the parent's joins come before the text that refers to them.
    EnsureLookupJoins(query, fieldJS->ParentFieldJS());
    query->OrderBy(SortText(query, fieldJS), sort);
  } else if (field.IsString()) {
    query->OrderBy(V2Str(field), sort);
  } else {
    RaiseScriptRefusal(
        "Invalid field parameter! Select.OrderBy( field, order = Asc ) can be called with the field parameter as "
        "data class field object!");
  }
}

void TQueryJS::_group(TQuery* query, const Variant& field) {
  if (TClassFieldJS* fieldJS = AsField(field)) {
    EnsureLookupJoins(query, fieldJS->ParentFieldJS());
    // Grouping uses the same text as sorting, so a field with an alias appears alike in both
    // clauses.
    query->GroupBy(SortText(query, fieldJS));
  } else if (field.IsString()) {
    query->GroupBy(V2Str(field));
  } else {
    RaiseScriptRefusal(
        "Invalid field parameter! Select.GroupBy( field ) can be called with the field parameter as data class "
        "field object!");
  }
}

// Only records the fields; the statement runs in _values. The names and the original script values
// are kept in call order, since _values matches its arguments to them by position.
void TQueryJS::_update(TQuery* query, const std::vector<Variant>& fields) {
  RefPtr<TParameters> parameters(New<TParameters>());
  for (size_t i = 0; i < fields.size(); ++i) {
    // The field object itself is stored as the parameter's value for now, so that _values can
    // later see whether it is a lookup. A string is stored the same way but carries no such
    // knowledge. The error text counts from zero: a bad first argument is reported as field0.
    if (TClassFieldJS* field = AsField(fields[i]))
      parameters->Add(field->Name(), fields[i], false);
    else if (fields[i].IsString())
      parameters->Add(V2Str(fields[i]), fields[i], false);
    else
      RaiseScriptRefusal(
          Format("Invalid field%d parameter! Update( <table or data class>, ...field1 ) can be called with "
                 "...fields as open list of strings/data class field objects!",
                 {static_cast<int32_t>(i)}));
  }
  // The value 3 is the mark _values tests for, so both places must change together. Calling update
  // again replaces the earlier field list.
  query->SetJSFlags(3);
  query->SetJSParameters(parameters.get());
}

// Completes what _update began: it checks the count, replaces each stored field by its new value,
// asks for rights, clears the pending state and runs the update. Nothing is sent by this function
// before all values have been accepted.
void TQueryJS::_values(TQuery* query, const std::vector<Variant>& values) {
  IParameters* parameters = query->JSParameters();
  // A second `values` finds the field list gone: a script error, not an assertion.
  if (query->JSFlags() != 3 || !parameters)
    RaiseScriptRefusal("Values(...) method can be called only afeter Insert(...) or Update(...)!");
  // Checked before the loop, which indexes values by parameter position. Two fields need exactly
  // two values; one or three throw.
  if (static_cast<int32_t>(values.size()) != parameters->Count())
    throw Exception("Number of passed parameters in Values(...) must correspond to the number of fields passed in "
                    "Update(...)");
  for (int32_t i = 0; i < parameters->Count(); ++i) {
    RefPtr<IParameter> parameter = parameters->Get(i);
    const Variant& value = values[static_cast<size_t>(i)];
    if (TDataRecord* record = TDataRecord::FromVariant(value)) {
      // The stored field must be read before SetValue replaces it. A field named by a string
      // yields null here, so a record can be assigned only where update was given a lookup field
      // object.
      TClassFieldJS* field = AsField(parameter->GetValue());
      TClassField* lookup = field ? field->Field() : nullptr;
      if (!lookup || !lookup->IsLookup())
        RaiseScriptRefusal("Record can be used as parameter in Values(...) only for lookup fields!");
      // As in _where, the record is stored as its key value, not as an object.
      parameter->SetValue(LookupKeyValue(record, lookup));
    } else {
      parameter->SetValue(value);
    }
  }
  // Each data class of the query is asked for the right before Update is reached.
  for (const RefPtr<IDataClass>& dataClass : query->DataClasses()) dataClass->CheckRight("w", true);
  // JSParameters gave a plain pointer, and the next call drops the query's own hold on the list.
  // This reference keeps the list alive until Update has finished.
  RefPtr<IParameters> pending(parameters);
  query->SetJSParameters(nullptr);
  // With the mark cleared, another values call is refused until update is called again.
  query->SetJSFlags(0);
  query->Update(pending.get());
}

void TQueryJS::_delete(TQuery* query) {
  // The tests run before the rights check and leave the query as it was, so the script can add a
  // condition and call delete again.
  if (query->HasDataClasssJoins()) throw Exception("Cannot call Delete() on query with data classes joins.");
  // Either a condition or a non-zero limit is enough: no condition with limit 10 passes, no
  // condition with limit 0 throws.
  if (query->WhereRoot()->Count() == 0 && query->Limit() == 0)
    throw Exception("Delete() is not allowed on queries without condition or limit!");
  for (const RefPtr<IDataClass>& dataClass : query->DataClasses()) dataClass->CheckRight("d", true);
  query->Delete();
}

namespace {

// Wraps the query the callback was given in a new reference, so the chain goes on with the same
// object and not a copy.
RefPtr<TQuery> Same(TQuery* query) { return RefPtr<TQuery>(query); }

// Builds a new array on each read, so changes to the array do not reach the query, while its
// elements are the query's own parameter objects. Entries that are not TQueryParameter are left
// out, and a query without a parameter list gives an empty array.
Variant ParametersArray(TQuery* query) {
  std::vector<Variant> items;
  RefPtr<IQueryParameters> parameters = query->Parameters();
  for (int32_t i = 0; parameters && i < parameters->Count(); ++i)
    if (TQueryParameter* parameter = dynamic_cast<TQueryParameter*>(parameters->ByIndex(i).get()))
      items.push_back(TTypeHelper::ObjectAsVariant(parameter));
  return VarArrayOf(items);
}

}  // namespace

// The local factories below return callbacks that differ in one captured word or flag, so related
// members share one body. Members with a rest argument receive it as one vector of Variants.
void RegisterQueryChain(Tv8Engine& engine) {
  using Rest = TRest<Variant>;
  // Used for members such as and, or and openBracket, which are properties: merely reading one
  // changes the query. Reading query.and twice calls And twice. The native method's own result is
  // dropped in favour of the query.
  auto bind = [](RefPtr<IQuery> (TQuery::*word)()) {
    return [word](Tv8Context*, TQuery* query) {
      (query->*word)();
      return Same(query);
    };
  };
  auto join = [](const char* kind) {
    // The pointer is captured by value and must outlive the registration, which holds for the
    // string literals passed in below.
    return [kind](Tv8Context*, TQuery* query, const Variant& dataClass) {
      TQueryJS::_join(query, dataClass, kind);
      return Same(query);
    };
  };
  // The word becomes the bind argument of _join_on, so the six on members differ in that text
  // alone.
  auto on = [](const char* word) {
    return [word](Tv8Context*, TQuery* query, const Variant& left, const Variant& right) {
      TQueryJS::_join_on(query, left, right, word);
      return Same(query);
    };
  };
  // The flag separates select from selectDistinct; selectAsync below repeats the pattern for the
  // variants registered with kAsync.
  auto select = [](bool distinct) {
    return [distinct](Tv8Context* context, TQuery* query, const std::vector<Variant>& fields) {
      return TQueryJS::_select(context, query, fields, distinct);
    };
  };
  auto selectAsync = [](bool distinct) {
    return [distinct](Tv8Context* context, TQuery* query, const std::vector<Variant>& fields) {
      return TQueryJS::_select_async(context, query, fields, distinct);
    };
  };
  ScriptClassOf<TQuery>(engine, "__query")
      .New(
          [](Tv8Context*, const std::string&, void*) -> TQuery* {
            RaiseScriptRefusal(
                "Cannot create Query object on its own. Use SomeClass.query() or SomeClass.select() method instead.");
          },
          "interface __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant, int32_t, Variant, Variant>(
          "where",
          [](Tv8Context*, TQuery* query, const Variant& field, const int32_t& op, const Variant& value,
             const Variant& caseIns) {
            // The argument arrives as a Variant because it is optional, and false is the fallback.
            TQueryJS::_where(query, field, op, value, V2Bool(caseIns, false));
            return Same(query);
          },
          "where( field: string | __field, op: WhereOperator, value?: any, case_ins?: boolean | false ): __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant>(
          "whereExists",
          [](Tv8Context*, TQuery* query, const Variant& sub) {
            TQueryJS::_where_exists(query, sub);
            return Same(query);
          },
          "whereExists( subQuery: any /*__Query<Ts>*/ ): __Query<Ts>")
      .Property<RefPtr<TQuery>>("openBracket", bind(&TQuery::OpenBracket), nullptr, "readonly openBracket: __Query<Ts>")
      .Property<RefPtr<TQuery>>("closeBracket", bind(&TQuery::CloseBracket), nullptr,
                                "readonly closeBracket: __Query<Ts>")
      .Property<RefPtr<TQuery>>("not", bind(&TQuery::Not), nullptr, "readonly not: __Query<Ts>")
      .Property<RefPtr<TQuery>>("and", bind(&TQuery::And), nullptr, "readonly and: __Query<Ts>")
      .Property<RefPtr<TQuery>>("andNot", bind(&TQuery::AndNot), nullptr, "readonly andNot: __Query<Ts>")
      .Property<RefPtr<TQuery>>("or", bind(&TQuery::Or), nullptr, "readonly or: __Query<Ts>")
      .Property<RefPtr<TQuery>>("orNot", bind(&TQuery::OrNot), nullptr, "readonly orNot: __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant, int32_t, Variant, Variant>(
          "having",
          [](Tv8Context*, TQuery* query, const Variant& field, const int32_t& op, const Variant& value,
             const Variant& caseIns) {
            TQueryJS::_having(query, field, op, value, V2Bool(caseIns, false));
            return Same(query);
          },
          "having( field: string | __field, op: WhereOperator, value?: any, case_ins?: boolean | false ): "
          "__QueryHaving<Ts>")
      .Function<RefPtr<TQuery>, Variant, Variant>(
          "orderBy",
          [](Tv8Context*, TQuery* query, const Variant& field, const Variant& order) {
            TQueryJS::_order(query, field, order);
            return Same(query);
          },
          // "SortOrder.Asc" (the default) is a value, not a type: the type checker refuses it here.
          "orderBy( field: string | __field, order?: SortOrder ): __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant>(
          "groupBy",
          [](Tv8Context*, TQuery* query, const Variant& field) {
            TQueryJS::_group(query, field);
            return Same(query);
          },
          "groupBy( field: string | __field ): __Query<Ts>")
      .Function<RefPtr<TQuery>, int32_t>(
          "limit",
          [](Tv8Context*, TQuery* query, const int32_t& limit) {
            // The limit also matters to _delete, which reads it back: a non-zero one permits a
            // delete without any condition.
            query->Limit(limit);
            return Same(query);
          },
          "limit( limit: number ): __Query<Ts>")
      .Function<RefPtr<TQuery>, int32_t>(
          "offset",
          [](Tv8Context*, TQuery* query, const int32_t& offset) {
            query->Offset(offset);
            return Same(query);
          },
          "offset( offset: number ): __Query<Ts>")
      .Function<RefPtr<TDataRecords>, Rest>("select", select(false), "select( ...fields: (string|__field)[] ): Ts")
      .Function<RefPtr<TDataRecords>, Rest>("selectAsync", selectAsync(false),
                                            "selectAsync( ...fields: (string|__field)[] ): Promise<Ts>", kAsync)
      .Function<RefPtr<TDataRecords>, Rest>("selectDistinct", select(true),
                                            "selectDistinct( ...fields: (string|__field)[] ): Ts")
      .Function<RefPtr<TDataRecords>, Rest>("selectDistinctAsync", selectAsync(true),
                                            "selectDistinctAsync( ...fields: (string|__field)[] ): Promise<Ts>", kAsync)
      .Function<RefPtr<TQuery>, Rest>(
          "update",
          [](Tv8Context*, TQuery* query, const std::vector<Variant>& fields) {
            TQueryJS::_update(query, fields);
            return Same(query);
          },
          "update( ...fields: (string|__field)[] ): __Query<Ts>")
      .Function<void, Rest>(
          "values",
          [](Tv8Context*, TQuery* query, const std::vector<Variant>& values) { TQueryJS::_values(query, values); },
          "values( ...vals: any[] ): void")
      .Function<void>(
          "delete", [](Tv8Context*, TQuery* query) { TQueryJS::_delete(query); }, "delete(): void")
      .Function<bool>(
          "exists", [](Tv8Context*, TQuery* query) { return query->Exists(); }, "exists(): boolean")
      .Function<RefPtr<TQuery>, Variant>("__join", join("inner join"),
                                         "join( dataClass: any /*__class*/ ): __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant>("__joinLeft", join("left outer join"),
                                         "joinLeft( dataClass: any /*__class*/  ): __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant>("__joinRight", join("right outer join"),
                                         "joinRight( dataClass: any /*__class*/  ): __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant>("__joinFull", join("full join"),
                                         "joinFull( dataClass: any /*__class*/  ): __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant, Variant>(
          "on", on(""), "on( leftField: string|__field, rightField: string|__field ): __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant, Variant>(
          "notOn", on("not"), "notOn( leftField: string|__field, rightField: string|__field ): __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant, Variant>(
          "andOn", on("and"), "andOn( leftField: string|__field, rightField: string|__field ): __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant, Variant>(
          "andNotOn", on("and not"), "andNotOn( leftField: string|__field, rightField: string|__field ): __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant, Variant>(
          "orOn", on("or"), "orOn( leftField: string|__field, rightField: string|__field ): __Query<Ts>")
      .Function<RefPtr<TQuery>, Variant, Variant>(
          "orNotOn", on("or not"), "orNotOn( leftField: string|__field, rightField: string|__field ): __Query<Ts>")
      .Property<Variant>(
          "parameters", [](Tv8Context*, TQuery* query) { return ParametersArray(query); }, nullptr,
          "readonly parameters: QueryParameter[]");
}

}  // namespace velmoran
