// IData: how the other subsystems hold tabular data (the rows of a read response, the
// result of a procedure or SQL call). The implementation is TData (common/data.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/types.h"  // TDataSerializationFormat
#include "common/base/variant.h"

namespace velmoran {

class TStream;
class TStrings;

// Tabular data: field (column) names, a flat block of values row by row and the source
// the rows came from. No identifier.
class IData : public virtual IBaseInterface {
public:
  // All values, row after row (row r, field f at r * field count + f); empty without
  // rows or fields.
  virtual const std::vector<Variant>& GetValues() = 0;
  // Unassigned for a row at or beyond the row count.
  virtual Variant GetValue(int32_t ARecordIndex, int32_t AFieldIndex) = 0;
  // A row at or beyond the row count first grows the row count to ARecordIndex + 1.
  virtual void SetValue(int32_t ARecordIndex, int32_t AFieldIndex, const Variant& Value) = 0;
  // The first field of that name (ASCII letter case ignored); Unassigned when none.
  virtual Variant GetValueByName(int32_t ARecordIndex, const std::string& AFiledName) = 0;
  // Every field of that name; nothing when none.
  virtual void SetValueByName(int32_t ARecordIndex, const std::string& AFiledName, const Variant& Value) = 0;
  virtual void SetRecordsCount(int32_t Value) = 0;
  virtual int32_t GetFieldsCount() = 0;
  // The field-name list itself; fill it before setting the row count.
  virtual TStrings* GetFields() = 0;
  virtual int32_t GetRecordsCount() = 0;
  virtual std::string GetSource() = 0;
  virtual void SetSource(const std::string& Value) = 0;
  virtual void SaveToStream(TStream& AStream, TDataSerializationFormat AFormat) = 0;
  virtual void LoadFromStream(TStream& AStream, TDataSerializationFormat AFormat) = 0;
  // The first row whose value in the field equals AValue; -1 when none.
  virtual int32_t Find(int32_t AFieldIndex, const Variant& AValue) = 0;
  virtual int32_t Find(const std::string& AFiledName, const Variant& AValue) = 0;
  // Appends all rows of AData (columns matched by position); returns this object.
  virtual RefPtr<IData> Append(IData* AData) = 0;
};

}  // namespace velmoran
