// TData: the tabular result that crosses the client - a list of field (column) names, a
// flat block of values row by row and the name of the source the rows came from. Read
// responses carry their rows as a TData in the binary form; record lists and records fill
// themselves from it; scripts see it as a data result. TData also owns the conversion that
// records apply to values read from streams (EnsureValueType).
//
// Streams (SaveToStream / LoadFromStream), after the signature ("4.0", "TData"):
//   block "meta": "source" (a text; always present in the binary form, else only when
//                 not empty) and "fields" (a variant array of the field names)
//   list "records": one element per row; in the binary form "r<i>" holding one variant
//                 "V<k>" per field in order (null and unassigned included); in the JSON
//                 and XML forms elements named by the fields, null and unassigned left out.
//
// The binary form goes in one piece: the rows are measured and written as one block, and
// read into cells made as they are read (a read that fails leaves no rows).
//
// Indices are checked: a negative row index, or a field index outside the field list,
// raises EArgumentOutOfRangeException; nothing outside the rows is ever touched. The value
// block is laid out for the current field list on every access, so fields added after
// the rows were set appear as Unassigned columns.
//
// Threads: an object is filled by the reader of a response and then used by one thread at a
// time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/model/data_interface.h"
#include "common/containers/string_list.h"
#include "common/base/types.h"
#include "common/base/v8_object.h"
#include "platform/stream.h"

namespace velmoran {

class TData : public Tv8Object, public virtual IData {
public:
  TData() = default;
  ~TData() override = default;

  // IData
  const std::vector<Variant>& GetValues() override;
  Variant GetValue(int32_t ARecordIndex, int32_t AFieldIndex) override;
  void SetValue(int32_t ARecordIndex, int32_t AFieldIndex, const Variant& Value) override;
  Variant GetValueByName(int32_t ARecordIndex, const std::string& AFiledName) override;
  void SetValueByName(int32_t ARecordIndex, const std::string& AFiledName, const Variant& Value) override;
  // Nothing when equal to the current count. Raises "Cannot set Data.RecordsCount while
  // Data.Fields are not initialized." without fields. Existing positions keep their
  // values, new ones are Unassigned.
  void SetRecordsCount(int32_t Value) override;
  int32_t GetFieldsCount() override { return fFields.Count(); }
  TStrings* GetFields() override { return &fFields; }
  int32_t GetRecordsCount() override { return fRecordCount; }
  std::string GetSource() override { return fSource; }
  void SetSource(const std::string& Value) override { fSource = Value; }
  void SaveToStream(TStream& AStream, TDataSerializationFormat AFormat) override;
  // Replaces the rows (and the fields when the stream carries them) with the stream's.
  void LoadFromStream(TStream& AStream, TDataSerializationFormat AFormat) override;
  int32_t Find(int32_t AFieldIndex, const Variant& AValue) override;
  int32_t Find(const std::string& AFiledName, const Variant& AValue) override;
  // Raises EArgumentException (and appends nothing) when AData has fewer fields.
  RefPtr<IData> Append(IData* AData) override;

  // The position of the first field of that name (ASCII letter case ignored), -1 when none.
  int32_t IndexOfField(const std::string& name) const noexcept;

  // Converts a value in place to the variant type of a field data type (see data.cpp).
  static void EnsureValueType(Variant& AValue, TFieldDataType AFieldType, bool APrefferString);
  // Fills the list from a comma text: commas separate, double quotes group ("" inside
  // quotes is one quote), blanks and control characters also separate outside quotes.
  static void SetCommaText(TStrings& list, std::string_view text);

private:
  void CheckRow(int32_t row) const;
  void CheckField(int32_t field) const;
  // Brings the value block in line with the current field count.
  void Layout();

  std::vector<Variant> fValues;
  int32_t fRecordCount = 0;
  int32_t fLayoutFields = 0;  // the field count the value block is laid out for
  TStringList fFields;
  std::string fSource;
};

}  // namespace velmoran
