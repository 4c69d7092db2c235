/*
 * Gives script an object for one column of a data class and works out the names under which
 * queries refer to it. An object keeps its class wrapper, an index and its own names; texts, type
 * and flags are read through the index from the class at each call, with a fixed answer when there
 * is no class field. A column reached through a lookup field has a parent, and the path names are
 * built by recursion up that chain to the root. The registration at the end maps these methods to
 * script properties; an aggregate property answers a copy, while setting an alias changes the
 * object itself.
 */
#include "client/script_api/records/class_field_js.h"

#include <utility>
#include <vector>

#include "client/records/classes/data_class.h"
#include "client/script_api/chain/script_class_chain.h"
#include "common/base/format.h"
#include "common/base/var_utils.h"
#include "common/model/class_fields.h"

namespace velmoran {

namespace {

// A negative index answers null before the class is touched; an index at or past the count, or a
// class without normalized fields, answers null too. With 5 fields, 0 to 4 are found and 5 is not.
// For an index of 0 or more, dataClass must not be null.
TClassField* FieldAt(TDataClassJS* dataClass, int32_t index) {
  if (index < 0) return nullptr;
  TClassFields* fields = dataClass->DataClass()->GetNormalizedFields();
  return fields && index < fields->Count() ? fields->Get(index) : nullptr;
}

// A prefix followed by "_" when it is not empty.
std::string Prefixed(const std::string& prefix) { return prefix.empty() ? prefix : prefix + "_"; }

// What `read` answers for the object's class field; `none` for the all-fields pseudo field.
template <class V, class Read>
V OfClassField(const TClassFieldJS& object, Read read, V none) {
  const TClassField* field = object.Field();
  // V comes from the type of `none`, and the value read is converted to it, so the fallback a
  // caller passes also fixes the result type.
  return field ? V(read(*field)) : none;
}

// Wraps each text in a Variant, as VarArrayOf takes Variants; an empty list gives an empty array.
Variant TextArray(const std::vector<std::string>& texts) {
  std::vector<Variant> values;
  for (const std::string& text : texts) values.emplace_back(text);
  return VarArrayOf(values);
}

}  // namespace

// Stores its arguments unchecked; the checks are in _new. Alias and aggregate start empty, which
// the name methods read as "not set".
TClassFieldJS::TClassFieldJS(TDataClassJS* dataClass, int32_t fieldIndex, std::string source, std::string name,
                             std::string jsName, TClassFieldJS* parent)
    : _jsDataClass(dataClass), _fieldIndex(fieldIndex), _source(std::move(source)), _name(std::move(name)),
      _jsName(std::move(jsName)), _jsParentField(parent) {}

// Checks the index against the class as it is now, then the parent, and makes the object only when
// both pass. The index is checked again at each later read, because the class's fields may change
// after this.
TClassFieldJS* TClassFieldJS::_new(TDataClassJS* dataClass, int32_t fieldIndex, const std::string& fieldSource,
                                   const std::string& fieldName, const std::string& fieldJSname,
                                   TClassFieldJS* parent) {
  // A negative index passes without a lookup, which is how the all-fields pseudo field gets
  // through.
  VELMORAN_ASSERT(fieldIndex < 0 || FieldAt(dataClass, fieldIndex) != nullptr,
                  Format("Cannot find data class field at position %d in the data class %s. Check data class "
                         "JavaScript generation.!",
                         {fieldIndex, dataClass->NameJS()}));
  // Columns of another class can be reached only through a by-reference lookup. For a parent
  // "customer" and a field "city" the message refuses "customer.city" and suggests "customercity",
  // the path and the name joined without a dot. An all-fields parent passes, as it answers false
  // here.
  if (parent && parent->IsLookupNotByReference()) {
    const std::string path = parent->FullNameJS();
    RaiseScriptRefusal(
        Format("Cannot use field %s because %s is not-by-reference lookup field. Try using %s if exists.!",
               {path + "." + fieldName, path, path + fieldName}));
  }
  return New<TClassFieldJS>(dataClass, fieldIndex, fieldSource, fieldName, fieldJSname, parent);
}

// Null also comes back for an index that was good in _new but is now past the end of the class's
// fields, so callers must test the result even for an ordinary column.
TClassField* TClassFieldJS::Field() const { return FieldAt(_jsDataClass.get(), _fieldIndex); }

// Makes a new object, so the field that the script goes on using keeps its own aggregate. The
// constructor is called directly: class, index and parent are taken over from this object, and
// _new's checks are not repeated.
RefPtr<TClassFieldJS> TClassFieldJS::WithAggregate(const std::string& aggregate) const {
  RefPtr<TClassFieldJS> copy(
      New<TClassFieldJS>(_jsDataClass.get(), _fieldIndex, _source, _name, _jsName, _jsParentField.get()));
  // The constructor takes no alias, so it is carried over by hand. The aggregate replaces an
  // earlier one: COUNT followed by MAX names just MAX.
  copy->_alias = _alias;
  copy->_aggregate = aggregate;
  return copy;
}

TDataClass* TClassFieldJS::DataClass() const { return _jsDataClass ? _jsDataClass->DataClass() : nullptr; }

TFieldDataType TClassFieldJS::DataType() const {
  return OfClassField(*this, [](const TClassField& f) { return f.GetDataType(); }, dtVarString);
}

int32_t TClassFieldJS::Size() const {
  return OfClassField(*this, [](const TClassField& f) { return f.GetSize(); }, 0);
}

// Without a class field the answer is true, so the pseudo field is never offered as writable.
bool TClassFieldJS::ReadOnly() const {
  return OfClassField(*this, [](const TClassField& f) { return f.IsReadOnly(); }, true);
}

std::string TClassFieldJS::FormatDisplay() const {
  return OfClassField(*this, [](const TClassField& f) { return f.GetFormatDisplay(); }, std::string());
}

std::string TClassFieldJS::FormatEdit() const {
  return OfClassField(*this, [](const TClassField& f) { return f.GetFormatEdit(); }, std::string());
}

std::string TClassFieldJS::Hint() const {
  return OfClassField(*this, [](const TClassField& f) { return f.GetHint(); }, std::string());
}

std::string TClassFieldJS::Label() const {
  return OfClassField(*this, [](const TClassField& f) { return f.GetLabel(); }, std::string());
}

// The fallback is wrapped in a Variant so that the result type is Variant; a bare string would
// turn the value read into text.
Variant TClassFieldJS::DisplayWidth() const {
  return OfClassField(*this, [](const TClassField& f) { return f.GetDisplayWidth(); }, Variant(std::string()));
}

Variant TClassFieldJS::DisplayHeight() const {
  return OfClassField(*this, [](const TClassField& f) { return f.GetDisplayHeight(); }, Variant(std::string()));
}

// The conversion to text happens inside the reader, so the class field's Variant never leaves this
// method.
std::string TClassFieldJS::DefaultValue() const {
  return OfClassField(*this, [](const TClassField& f) { return V2Str(f.GetDefaultValue()); }, std::string());
}

bool TClassFieldJS::IsLookup() const {
  return OfClassField(*this, [](const TClassField& f) { return f.IsLookup(); }, false);
}

bool TClassFieldJS::IsLookupByReference() const {
  return OfClassField(*this, [](const TClassField& f) { return f.IsLookupByReference(); }, false);
}

// Also asked by _new of a would-be parent: true there stops the child field from being made.
bool TClassFieldJS::IsLookupNotByReference() const {
  return OfClassField(*this, [](const TClassField& f) { return f.IsLookupNotByReference(); }, false);
}

// Climbs parent by parent until a field has none; that field's wrapper is the root. For a lookup
// chain this differs from DataClassJS(), which stays the class the field itself belongs to.
TDataClassJS* TClassFieldJS::RootDataClassJS() const {
  return _jsParentField ? _jsParentField->RootDataClassJS() : _jsDataClass.get();
}

TDataClass* TClassFieldJS::RootDataClass() const {
  TDataClassJS* root = RootDataClassJS();
  return root ? root->DataClass() : nullptr;
}

// An alias replaces just this field's part of the path. With a parent CUSTOMER and a field CITY
// the result is "CUSTOMER_CITY"; with the alias "x" on the field it is "CUSTOMER_x".
std::string TClassFieldJS::FullName() const {
  return (_jsParentField ? _jsParentField->FullName() + "_" : std::string()) + (_alias.empty() ? _name : _alias);
}

// Built like FullName, but from script names and with dots, for example "customer.city". The
// refusal in _new shows this path, so a parent's alias appears there as well.
std::string TClassFieldJS::FullNameJS() const {
  return (_jsParentField ? _jsParentField->FullNameJS() + "." : std::string()) + (_alias.empty() ? _jsName : _alias);
}

// Aliases play no part here. A parent labelled "Customer" and a field labelled "City" give
// "Customer/City"; a pseudo field has an empty label and leaves "Customer/".
std::string TClassFieldJS::FullLabel() const {
  return (_jsParentField ? _jsParentField->FullLabel() + "/" : std::string()) + Label();
}

// Uses the plain names and ignores aliases at each level, so the path stays the same after
// SetAlias. sql_Source relies on it to tell apart two lookups that lead to the same source.
std::string TClassFieldJS::sql_FieldPath() const {
  return _jsParentField ? _jsParentField->sql_FieldPath() + "_" + _name : _name;
}

// An alias stands for the whole path up to its field, unlike in FullName: the alias "x" gives "x",
// whatever the parents are called. Without one the nearest aliased parent cuts the path short, so
// a parent with the alias "c" and a field CITY give "c_CITY".
std::string TClassFieldJS::sql_AliasOrName() const {
  if (!_alias.empty()) return _alias;
  return _jsParentField ? _jsParentField->sql_AliasOrName() + "_" + _name : _name;
}

// Leaves out this field's own alias but honours those of its parents: with the parent alias "c"
// and the field alias "x", CITY gives "c_CITY", where sql_AliasOrName gives "x".
std::string TClassFieldJS::sql_Name() const {
  return _jsParentField ? _jsParentField->sql_AliasOrName() + "_" + _name : _name;
}

// The parent is asked first, so the class and the source both come from the root field and not
// from this one. A root without a class wrapper answers its bare source.
std::string TClassFieldJS::sql_SourceRoot(bool forceClassAlias) const {
  if (_jsParentField) return _jsParentField->sql_SourceRoot(forceClassAlias);
  if (!_jsDataClass) return _source;
  const std::string& alias = _jsDataClass->Alias();
  // The class name steps in only when it is forced and there is no alias. For class "Doc" and
  // source "T1": alias "d" gives "d_T1" either way; without an alias the result is "T1", or
  // "Doc_T1" when forced.
  const std::string prefix = forceClassAlias ? (alias.empty() ? _jsDataClass->Name() : alias) : alias;
  return Prefixed(prefix) + _source;
}

std::string TClassFieldJS::sql_Source(bool forceClassAlias) const {
  std::string source = sql_SourceRoot(forceClassAlias);
  // Adds the lookup path and this field's own source to the root's. With the root source "d_T1", a
  // parent named CUSTOMER and the source "T2" the result is "d_T1_CUSTOMER_T2". A field without a
  // parent keeps the root form.
  if (_jsParentField) source += "_" + _jsParentField->sql_FieldPath() + "_" + _source;
  return source;
}

// Several native types share one script number, so the mapping cannot be turned back: an integer
// and a large integer both give 2. Script code sees these numbers, so changing one changes what
// scripts compare against.
int32_t TClassFieldJS::ScriptFieldType(const TClassField* field) {
  if (!field) return 0;
  switch (field->GetDataType()) {
    case dtSpec: return 0;
    case dtBoolean: return 1;
    case dtInteger:
    case dtLargeint: return 2;
    case dtNumeric:
    case dtCurrency:
    case dtFloat:
    case dtDouble:
    case dtFMTBcd: return 7;
    case dtDate: return 9;
    case dtTime: return 10;
    case dtDateTime: return 11;
    case dtFixString:
    case dtVarString: return 13;
    default: break;
  }
  // Types that the switch does not list keep their native number when they lie from dtPassword to
  // dtObject, both included; any other gives 0. Reordering the native enumeration would therefore
  // change what scripts receive.
  const int32_t type = static_cast<int32_t>(field->GetDataType());
  return type >= dtPassword && type <= dtObject ? type : 0;
}

namespace {

// A read-only property of the class field; `none` without class field.
template <class V>
TPropertyGetHandler<TClassFieldJS, V> OfField(V (*read)(const TClassField&), V none) {
  // Callers name V themselves, as in OfField<bool>, so that a lambda without captures can convert
  // to the function pointer; with V left to deduction the call would not compile.
  return [read, none](Tv8Context*, TClassFieldJS* object) { return OfClassField(*object, read, none); };
}

}  // namespace

void RegisterClassFieldChain(Tv8Engine& engine) {
  // Makes one getter per aggregate. It captures just the pointer to the name, so the name must
  // outlive the engine's use of the getter, as a string literal does.
  auto aggregate = [](const char* name) {
    return [name](Tv8Context*, TClassFieldJS* field) { return field->WithAggregate(name); };
  };
  ScriptClassOf<TClassFieldJS>(engine, "__field")
      .New<Variant, int32_t, std::string, std::string, std::string, Variant>(
          [](Tv8Context*, const std::string&, void*, const Variant& dataClass, const int32_t& fieldIndex,
             const std::string& fieldSource, const std::string& fieldName, const std::string& fieldJSname,
             const Variant& parent) {
            constexpr const char* kNoDataClass = "The data class of a field object must be a __class object.";
            TDataClassJS* owner = OptionalScriptObject<TDataClassJS>(dataClass, kNoDataClass);
            // A missing class is an error here, although the helper lets it through as null, since
            // _new reads the class without testing it. Both cases share one text.
            if (!owner) throw Exception(kNoDataClass);
            return TClassFieldJS::_new(
                owner, fieldIndex, fieldSource, fieldName, fieldJSname,
                OptionalScriptObject<TClassFieldJS>(parent, "The parent of a field object must be a __field object."));
          },
          // Typed, so that type checkers that refuse implicit "any" accept the declaration.
          "constructor( dataClass: __class, fieldIndex: number, fieldSource: string, fieldName: string, "
          "fieldJSname: string, parent?: __field )")
      .Property<RefPtr<TDataClassJS>>(
          "dataClass", [](Tv8Context*, TClassFieldJS* field) { return RefPtr<TDataClassJS>(field->DataClassJS()); },
          nullptr, "readonly dataClass: __class")
      .Property<RefPtr<TClassFieldJS>>("COUNT", aggregate("COUNT"), nullptr, "readonly COUNT: __field")
      .Property<RefPtr<TClassFieldJS>>("MAX", aggregate("MAX"), nullptr, "readonly MAX: __field")
      .Property<RefPtr<TClassFieldJS>>("MIN", aggregate("MIN"), nullptr, "readonly MIN: __field")
      .Property<RefPtr<TClassFieldJS>>("AVG", aggregate("AVG"), nullptr, "readonly AVG: __field")
      .Property<RefPtr<TClassFieldJS>>("SUM", aggregate("SUM"), nullptr, "readonly SUM: __field")
      .Property<std::string>(
          "fieldName", [](Tv8Context*, TClassFieldJS* field) { return field->NameJS(); }, nullptr,
          "readonly fieldName: string")
      .Property<std::string>(
          "fieldFullName", [](Tv8Context*, TClassFieldJS* field) { return field->FullNameJS(); }, nullptr,
          "readonly fieldFullName: string")
      .Property<std::string>(
          "fieldDatabaseName", [](Tv8Context*, TClassFieldJS* field) { return field->Name(); }, nullptr,
          "readonly fieldDatabaseName: string")
      .Property<std::string>(
          "fieldLabel", [](Tv8Context*, TClassFieldJS* field) { return field->Label(); }, nullptr,
          "readonly fieldLabel: string")
      .Property<std::string>(
          "fieldHint", [](Tv8Context*, TClassFieldJS* field) { return field->Hint(); }, nullptr,
          "readonly fieldHint: string")
      .Property<std::string>(
          "fieldDefaultValue", [](Tv8Context*, TClassFieldJS* field) { return field->DefaultValue(); }, nullptr,
          "readonly fieldDefaultValue: any")
      .Property<int32_t>(
          "fieldType", [](Tv8Context*, TClassFieldJS* field) { return TClassFieldJS::ScriptFieldType(field->Field()); },
          nullptr, "readonly fieldType: AttributeValueType")
      .Property<int32_t>(
          "fieldSize", [](Tv8Context*, TClassFieldJS* field) { return field->Size(); }, nullptr,
          "readonly fieldSize: number")
      .Property<int32_t>(
          "fieldIndex", [](Tv8Context*, TClassFieldJS* field) { return field->FieldIndex(); }, nullptr,
          "readonly fieldIndex: number")
      .Property<std::string>(
          "fieldSource", [](Tv8Context*, TClassFieldJS* field) { return field->Source(); }, nullptr,
          "readonly fieldSource: string")
      .Property<std::string>(
          "fieldAlias", [](Tv8Context*, TClassFieldJS* field) { return field->Alias(); }, nullptr,
          "readonly fieldAlias: string")
      .Property<RefPtr<TClassFieldJS>>(
          "fieldParent",
          [](Tv8Context*, TClassFieldJS* field) { return RefPtr<TClassFieldJS>(field->ParentFieldJS()); }, nullptr,
          "readonly fieldParent: __field")
      .Property<Variant>(
          "fieldVisibility",
          [](Tv8Context*, TClassFieldJS* object) {
            // Collected in the fixed order search, result, attribute. Without a class field the
            // list stays empty, and script gets an empty array and not null.
            std::vector<std::string> names;
            if (const TClassField* field = object->Field()) {
              const TDataClassField::Visibility flags = field->VisibilityFlags();
              if (flags.Contains(TDataClassField::inSearch)) names.emplace_back("search");
              if (flags.Contains(TDataClassField::inResult)) names.emplace_back("result");
              if (flags.Contains(TDataClassField::inAttribute)) names.emplace_back("attribute");
            }
            return TextArray(names);
          },
          nullptr, "readonly fieldVisibility: ClassFieldVisibility[]")
      .Property<Variant>(
          "fieldSupportedWhereOperators",
          [](Tv8Context*, TClassFieldJS* object) {
            std::vector<Variant> ops;
            if (const TClassField* field = object->Field()) {
              const TConditionOperators supported = field->GetSupportConditionOperators();
              // Tries the numbers 0 to 34, both included, and hands out each supported one as a
              // number, in rising order. An operator numbered above 34 would not be reported until
              // this bound is raised.
              for (int32_t op = 0; op <= 34; ++op)
                if (supported.Contains(static_cast<TConditionOperator>(op))) ops.emplace_back(op);
            }
            return VarArrayOf(ops);
          },
          nullptr, "readonly fieldSupportedWhereOperators: WhereOperator[]")
      .Property<bool>(
          "isLookup", [](Tv8Context*, TClassFieldJS* field) { return field->IsLookup(); }, nullptr,
          "readonly isLookup: boolean")
      .Property<bool>(
          "isStaticLookup", OfField<bool>([](const TClassField& f) { return f.IsStaticLookup(); }, false), nullptr,
          "readonly isStaticLookup: boolean")
      .Property<bool>(
          "isCalculated", OfField<bool>([](const TClassField& f) { return f.IsCalculated(); }, false), nullptr,
          "readonly isCalculated: boolean")
      .Property<bool>(
          "isOverridden", OfField<bool>([](const TClassField& f) { return f.IsOverridden(); }, false), nullptr,
          "readonly isOverridden: boolean")
      .Property<bool>(
          "isAutoGenerated", OfField<bool>([](const TClassField& f) { return f.IsAutoGenerated(); }, false), nullptr,
          "readonly isAutoGenerated: boolean")
      .Property<bool>(
          "isOptional", OfField<bool>([](const TClassField& f) { return !f.IsMust(); }, false), nullptr,
          "readonly isOptional: boolean")
      .Function<RefPtr<TClassFieldJS>, std::string>(
          "__withAlias", [](Tv8Context*, TClassFieldJS* field, const std::string& alias) {
            // Changes the field object itself and answers the same one, so whoever else holds this
            // object sees the new alias too. An empty text takes the alias away again.
            field->SetAlias(alias);
            return RefPtr<TClassFieldJS>(field);
          });
}

}  // namespace velmoran
