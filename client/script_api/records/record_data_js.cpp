/*
 * Lets scripts treat a native data block as an array of rows, and a row as an array of values that
 * also answers by column name. Reading an index on a block makes a row object that carries just
 * the block and the row number, so values are fetched from the block when a script asks for them,
 * and a write to a row goes straight to the block.
 */
#include "client/script_api/records/record_data_js.h"

#include <string>
#include <vector>

#include "client/script_api/chain/script_class_chain.h"
#include "platform/exception.h"

namespace velmoran {

void RegisterRecordDataChain(Tv8Engine& engine) {
  ScriptClassOf<TData>(engine, "__record_data")
      .New([](Tv8Context*, const std::string&, void*) -> TData* {
        // This has to raise, since the lambda promises a TData pointer and has no return
        // statement.
        RaiseScriptRefusal("Cannot create Data object in javascript.");
      })
      // A row outside the block answers undefined, as an array does.
      .IndexedProperty<RefPtr<TDataRowJS>>(
          [](Tv8Context*, TData* data, int32_t index) {
            // Two reads of index 0 give two row objects over the same row. In a block of three
            // rows, 0 to 2 answer a row, while 3 and -1 answer an empty pointer.
            return index >= 0 && index < data->GetRecordsCount() ? RefPtr<TDataRowJS>(New<TDataRowJS>(data, index))
                                                                  : RefPtr<TDataRowJS>();
          },
          nullptr, [](Tv8Context*, TData* data) { return data->GetRecordsCount(); }, nullptr,
          "[Symbol.iterator](): Iterator<__record_row>")
      .TypeDefine("readonly length: number");
}

void RegisterRecordRowChain(Tv8Engine& engine) {
  ScriptClassOf<TDataRowJS>(engine, "__record_row")
      .New([](Tv8Context*, const std::string&, void*) -> TDataRowJS* {
        RaiseScriptRefusal("Cannot create DataRow in javascript..");
      })
      // A column outside the row answers undefined; setting one is refused by the block.
      .IndexedProperty<Variant>(
          [](Tv8Context*, TDataRowJS* row, int32_t index) {
            TData* data = row->Data();
            return index >= 0 && index < data->GetFieldsCount() ? data->GetValue(row->RecordIndex(), index) : Variant();
          },
          [](Tv8Context*, TDataRowJS* row, int32_t index, const Variant& value) {
            row->Data()->SetValue(row->RecordIndex(), index, value);
          },
          [](Tv8Context*, TDataRowJS* row) { return row->Data()->GetFieldsCount(); }, nullptr,
          "[Symbol.iterator](): Iterator<any>")
      .NamedProperty<Variant>(
          [](Tv8Context*, TDataRowJS* row, const std::string& name) {
            return row->Data()->GetValueByName(row->RecordIndex(), name);
          },
          [](Tv8Context*, TDataRowJS* row, const std::string& name, const Variant& value) {
            row->Data()->SetValueByName(row->RecordIndex(), name, value);
          },
          [](Tv8Context*, TDataRowJS* row) {
            // The field names are handed out as the row's property names, beside the numeric
            // indexes served above.
            return row->Data()->GetFields()->Lines();
          },
          "[x: string | number | symbol]: any")
      .TypeDefine("readonly length: number");
}

}  // namespace velmoran
