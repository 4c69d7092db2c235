// The script class `__field` over TClassFieldJS: one field of a `__class` object (a column
// of queries), possibly reached through a lookup field of another class (its parent), or
// the all-fields pseudo field (a negative index). The module generated for each data class
// makes one per field on first use; the members read what the field was made with
// (dataClass, fieldIndex, fieldSource, fieldDatabaseName, fieldName, fieldParent), the
// class field's texts, type, flags and visibility, and the names along the lookup path;
// COUNT, MAX, MIN, AVG and SUM answer a new copy naming that aggregate of the column. The
// hidden member __withAlias(alias) gives the field an alias (the generated `as`).
//
// `new __field(dataClass, fieldIndex, fieldSource, fieldName, fieldJSname, parent)` fails
// with an assertion for an index past the class's normalized fields, and with a script
// error when the parent is a lookup field that is not by reference.
//
// The class field itself is looked up by index when needed, never kept: the class may
// make its normalized fields again.
//
// Ownership: the wrapper holds a reference on its class's wrapper and on its parent's.
// Threads: the engine's thread.
#pragma once

#include <cstdint>
#include <string>

#include "client/records/contracts/class_field_object.h"
#include "client/script_api/records/data_class_js.h"
#include "common/base/types.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"

namespace velmoran {

class TClassField;

class TClassFieldJS : public Tv8Object, public IClassFieldObject {
public:
  TClassFieldJS(TDataClassJS* dataClass, int32_t fieldIndex, std::string source, std::string name,
                std::string jsName, TClassFieldJS* parent);

  // The constructor's routine: raises as described above.
  static TClassFieldJS* _new(TDataClassJS* dataClass, int32_t fieldIndex, const std::string& fieldSource,
                             const std::string& fieldName, const std::string& fieldJSname, TClassFieldJS* parent);

  // The class field at the index; null for the all-fields pseudo field.
  TClassField* Field() const override;
  std::string FieldName() const override { return _name; }
  int32_t FieldIndex() const noexcept { return _fieldIndex; }
  TDataClassJS* DataClassJS() const noexcept { return _jsDataClass.get(); }
  TClassFieldJS* ParentFieldJS() const noexcept { return _jsParentField.get(); }
  const std::string& Source() const noexcept { return _source; }
  const std::string& Name() const noexcept { return _name; }
  const std::string& NameJS() const noexcept { return _jsName; }
  // Also the query texts' sql_Alias: one getter for the field.
  const std::string& Alias() const noexcept { return _alias; }
  void SetAlias(const std::string& alias) { _alias = alias; }
  const std::string& sql_Aggregate() const noexcept { return _aggregate; }
  // A new field object for the same column naming the aggregate ("COUNT", ...).
  RefPtr<TClassFieldJS> WithAggregate(const std::string& aggregate) const;

  // The class field's values; after each, what the all-fields pseudo field answers.
  TDataClass* DataClass() const;  // the class of DataClassJS(), always
  TFieldDataType DataType() const;  // dtVarString
  int32_t Size() const;  // 0
  bool ReadOnly() const;  // true
  std::string FormatDisplay() const;  // ""
  std::string FormatEdit() const;  // ""
  std::string Hint() const;  // ""
  std::string Label() const;  // ""
  Variant DisplayWidth() const;  // "" (a string, as the class field's text)
  Variant DisplayHeight() const;  // ""
  std::string DefaultValue() const;  // "" (the default value as text)
  bool IsLookup() const;  // false
  bool IsLookupByReference() const;  // false
  bool IsLookupNotByReference() const;  // false

  // The wrapper at the root of the lookup chain (this field's own without a parent field),
  // and its class.
  TDataClassJS* RootDataClassJS() const;
  TDataClass* RootDataClass() const;
  // Names along the lookup path (parent's first).
  std::string FullName() const;
  // The script names (or aliases) along the lookup path, joined by ".".
  std::string FullNameJS() const;
  std::string FullLabel() const;
  std::string sql_FieldPath() const;
  std::string sql_AliasOrName() const;
  std::string sql_Name() const;
  std::string sql_SourceRoot(bool forceClassAlias) const;
  std::string sql_Source(bool forceClassAlias) const;

  // The script enumeration AttributeValueType of a data type; 0 for none.
  static int32_t ScriptFieldType(const TClassField* field);

private:
  RefPtr<TDataClassJS> _jsDataClass;
  int32_t _fieldIndex;
  std::string _source;
  std::string _name;
  std::string _jsName;
  std::string _alias;
  std::string _aggregate;
  RefPtr<TClassFieldJS> _jsParentField;
};

// The constructor and members of `__field`, whose class the engine has already.
void RegisterClassFieldChain(Tv8Engine& engine);

}  // namespace velmoran
