// The script class `__record_field` (TDataRecordFieldJS): one field of one record, by its
// index in the record's field list, with the class field's names, label, description and
// kind, and the field's value (for a lookup field the looked-up record). Scripts get one
// from `record.getField(indexOrName)` (a new object on every call) and cannot make one.
//
// Threads: the engine's thread.
#pragma once

#include <cstdint>

#include "common/base/v8_object.h"
#include "common/base/variant.h"

namespace velmoran {

class TClassField;
class TDataRecord;
class Tv8Engine;

class TDataRecordFieldJS : public Tv8Object {
public:
  TDataRecordFieldJS(TDataRecord* record, int32_t fieldIndex);
  ~TDataRecordFieldJS() override;

  TDataRecord* Record() const noexcept { return _record.get(); }
  int32_t FieldIndex() const noexcept { return _fieldIndex; }
  TClassField* Field() const noexcept { return _field; }

  // The field object of the record for an index or a database name (any letter case); null
  // for an index outside the fields or a name the record lacks.
  static TDataRecordFieldJS* _field_get(TDataRecord* record, const Variant& fieldIndexOrName);
  // For a lookup field the looked-up record (null for none), else the stored value.
  Variant Value() const;
  // A lookup field takes a record as its lookup and anything else as its stored value; any
  // other field refuses a script object.
  void SetValue(const Variant& value);

private:
  // Counted: a field object a script keeps must not outlive its record (the record holds no
  // field objects, so this makes no cycle).
  RefPtr<TDataRecord> _record;
  int32_t _fieldIndex;
  TClassField* _field;   // the record's class field at the index
};

// The members of `__record_field`, whose class the engine has already.
void RegisterRecordFieldChain(Tv8Engine& engine);

}  // namespace velmoran
