#include "client/script_api/records/record_js.h"

#include "client/records/record/data_record.h"
#include "client/script_api/chain/script_class_chain.h"
#include "common/base/format.h"

namespace velmoran {

Variant ValueOfRawType(const Variant& value, int32_t varType) {
  if (value.IsEmpty() || value.IsNull() || value.Type() == varType) return value;
  if (varType < 0 || varType > 0xFFFF) throw Exception(Format("Unknown value type %d.", {varType}));
  return value.AsType(static_cast<uint16_t>(varType));
}

void RegisterRecordMembers(Tv8Engine& engine) {
  ScriptClassOf<TDataRecord>(engine, "__record")
      .Function<Variant, int32_t>(
          "__getV", [](Tv8Context*, TDataRecord* record, const int32_t& index) { return record->GetValueByIndex(index); })
      .Function<void, int32_t, Variant, int32_t>(
          "__setV", [](Tv8Context*, TDataRecord* record, const int32_t& index, const Variant& value,
                       const int32_t& varType) { record->SetValueByIndex(index, ValueOfRawType(value, varType)); })
      .Function<void>("save", [](Tv8Context*, TDataRecord* record) { record->Save(); }, "save(): void")
      .Function<void, int32_t, Variant, int32_t>(
          "__isetV", [](Tv8Context*, TDataRecord* record, const int32_t& index, const Variant& value,
                        const int32_t& varType) {
            record->InternalSetValueByIndex(index, ValueOfRawType(value, varType), true);
          });
}

}  // namespace velmoran
