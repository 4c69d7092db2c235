/*
 * Edits, copies and streams a list of group-by fields. An item setter that really changes a value
 * calls Changed, which marks the holding list modified and so fires the owner's change event. Add
 * keeps field names unique by reusing a matching item, and Assign rebuilds the list through Add.
 */
#include "common/model/grouping.h"

namespace velmoran {

void TGroupingItem::SetDataClass(const std::string& value) {
  if (fDataClass == value) return;
  fDataClass = value;
  Changed();
}

void TGroupingItem::SetFieldName(const std::string& value) {
  if (fFieldName == value) return;
  fFieldName = value;
  Changed();
}

// Writes the field directly, so unlike SetFieldName it does not mark the holding list modified.
void TGroupingItem::Assign(IGroupingItem* source) { fFieldName = source ? source->GetFieldName() : std::string(); }

TGroupingItem* TGrouping::Find(const std::string& field) {
  return FindItem([&](const TGroupingItem& item) { return item.fFieldName == field; });
}

RefPtr<IGroupingItem> TGrouping::Append(TGroupingItem* item) {
  return RefPtr<IGroupingItem>(AppendItem(item, "TGrouping.Append needs an item"));
}

TObject* TGrouping::_Add() { return AppendNewItem(); }

RefPtr<IGroupingItem> TGrouping::Add(const std::string& field) {
  TGroupingItem* item = Find(field);
  if (!item) item = AppendNewItem();
  // Held before SetFieldName, since that call can run the owner's change handler, which may remove
  // the item from the list.
  RefPtr<IGroupingItem> result(item);
  item->SetFieldName(field);
  // A new item with a non-empty field fires the change event twice, once from SetFieldName and
  // once here; an existing item fires it only here.
  IsModified(true);
  return result;
}

void TGrouping::Clear() { ClearItems(); }

void TGrouping::Assign(IGrouping* source) {
  // Without this check Clear would empty the source before it is copied.
  if (source == static_cast<IGrouping*>(this)) return;
  Clear();
  if (!source) return;
  for (int32_t k = 0; k < source->Count(); ++k) Add(source->Get(k)->GetFieldName());
  // Each Add above set the flag to true; the source's own flag replaces it without another event.
  StoreModified(source->IsModified());
}

}  // namespace velmoran

#include "common/serialization/property_setters.h"
#include "common/serialization/serialization_helpers.h"

namespace velmoran {

const TPropertyTable& TGroupingItem::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      TextPropertyWithSetter<TGroupingItem, &TGroupingItem::fDataClass, &TGroupingItem::SetDataClass>("dataClass"),
      TextPropertyWithSetter<TGroupingItem, &TGroupingItem::fFieldName, &TGroupingItem::SetFieldName>("field"),
  });
  return table;
}

void TGrouping::LoadFromStream(TStream* stream) {
  VELMORAN_ASSERT(stream != nullptr, "TGrouping.LoadFromStream needs a stream");
  StreamToObject(*stream, this, soPreferText | soJSON);
}

void TGrouping::SaveToStream(TStream* stream) {
  VELMORAN_ASSERT(stream != nullptr, "TGrouping.SaveToStream needs a stream");
  ObjectToStream(this, *stream, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

}  // namespace velmoran
