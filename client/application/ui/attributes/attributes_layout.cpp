/*
 * Unwraps the layout Variant of a data class, a record or a record list into an interface
 * reference; a null owner gives nil.
 */
#include "client/application/ui/attributes/attributes_layout.h"

#include "client/binding/engine/type_helper.h"
#include "client/records/classes/data_class.h"
#include "client/records/core/data_record.h"
#include "client/records/list/data_records.h"

namespace velmoran {

namespace {
// Shared by the three overloads, so that each owner's layout is unwrapped by the same rule.
RefPtr<IUIAttributes> LayoutOf(const Variant& layout) { return TTypeHelper::VariantAsInterface<IUIAttributes>(layout); }
}  // namespace

RefPtr<IUIAttributes> AttributesLayout(TDataClass* dataClass) {
  return dataClass ? LayoutOf(dataClass->AttributesLayout()) : nullptr;
}

RefPtr<IUIAttributes> AttributesLayout(TDataRecord* record) {
  return record ? LayoutOf(record->AttributesLayout()) : nullptr;
}

RefPtr<IUIAttributes> AttributesLayout(TDataRecords* records) {
  return records ? LayoutOf(records->AttributesLayout()) : nullptr;
}

}  // namespace velmoran
