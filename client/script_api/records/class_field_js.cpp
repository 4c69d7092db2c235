#include "client/script_api/records/class_field_js.h"

#include <utility>

#include "client/script_api/chain/script_class_chain.h"
#include "common/base/format.h"
#include "common/model/class_fields.h"

namespace velmoran {

namespace {

TClassField* FieldAt(TDataClassJS* dataClass, int32_t index) {
  if (index < 0) return nullptr;
  TClassFields* fields = dataClass->DataClass()->GetNormalizedFields();
  return fields && index < fields->Count() ? fields->Get(index) : nullptr;
}

}  // namespace

TClassFieldJS::TClassFieldJS(TDataClassJS* dataClass, int32_t fieldIndex, std::string source, std::string name,
                             std::string jsName, TClassFieldJS* parent)
    : _jsDataClass(dataClass), _fieldIndex(fieldIndex), _source(std::move(source)), _name(std::move(name)),
      _jsName(std::move(jsName)), _jsParentField(parent) {}

TClassFieldJS* TClassFieldJS::_new(TDataClassJS* dataClass, int32_t fieldIndex, const std::string& fieldSource,
                                   const std::string& fieldName, const std::string& fieldJSname,
                                   TClassFieldJS* parent) {
  VELMORAN_ASSERT(fieldIndex < 0 || FieldAt(dataClass, fieldIndex) != nullptr,
                  Format("Cannot find data class field at position %d in the data class %s. Check data class "
                         "JavaScript generation.!",
                         {fieldIndex, dataClass->NameJS()}));
  if (parent) {
    TClassField* lookup = parent->Field();
    if (lookup && lookup->IsLookupNotByReference()) {
      const std::string path = parent->FullNameJS();
      throw Exception(Format("Cannot use field %s because %s is not-by-reference lookup field. Try using %s if exists.!",
                             {path + "." + fieldName, path, path + fieldName}));
    }
  }
  return New<TClassFieldJS>(dataClass, fieldIndex, fieldSource, fieldName, fieldJSname, parent);
}

TClassField* TClassFieldJS::Field() const { return FieldAt(_jsDataClass.get(), _fieldIndex); }

std::string TClassFieldJS::FullNameJS() const {
  return _jsParentField ? _jsParentField->FullNameJS() + "." + _jsName : _jsName;
}

void RegisterClassFieldChain(Tv8Engine& engine) {
  ScriptClassOf<TClassFieldJS>(engine, "__field")
      .New<Variant, int32_t, std::string, std::string, std::string, Variant>(
          [](Tv8Context*, const std::string&, void*, const Variant& dataClass, const int32_t& fieldIndex,
             const std::string& fieldSource, const std::string& fieldName, const std::string& fieldJSname,
             const Variant& parent) {
            constexpr const char* kNoDataClass = "The data class of a field object must be a __class object.";
            TDataClassJS* owner = OptionalScriptObject<TDataClassJS>(dataClass, kNoDataClass);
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
      .Property<std::string>(
          "fieldName", [](Tv8Context*, TClassFieldJS* field) { return field->NameJS(); }, nullptr,
          "readonly fieldName: string")
      .Property<std::string>(
          "fieldDatabaseName", [](Tv8Context*, TClassFieldJS* field) { return field->Name(); }, nullptr,
          "readonly fieldDatabaseName: string")
      .Property<int32_t>(
          "fieldIndex", [](Tv8Context*, TClassFieldJS* field) { return field->FieldIndex(); }, nullptr,
          "readonly fieldIndex: number")
      .Property<std::string>(
          "fieldSource", [](Tv8Context*, TClassFieldJS* field) { return field->Source(); }, nullptr,
          "readonly fieldSource: string")
      .Property<RefPtr<TClassFieldJS>>(
          "fieldParent",
          [](Tv8Context*, TClassFieldJS* field) { return RefPtr<TClassFieldJS>(field->ParentFieldJS()); }, nullptr,
          "readonly fieldParent: __field");
}

}  // namespace velmoran
