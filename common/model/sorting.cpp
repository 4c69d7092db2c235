/*
 * Keeps the fields of a sort order, at most one entry per field when filled through Add, and
 * converts the list to and from JSON text. Setters report real changes to the list, while an
 * item's Assign copies silently.
 */
#include "common/model/sorting.h"

namespace velmoran {

// Setting an equal value returns before Changed, so it does not count as a modification. The
// comparison is exact, letter case included.
#define VELMORAN_SORTING_SETTER(Name, Field)        \
  void TSortingItem::Name(const std::string& value) { \
    if (Field == value) return;                     \
    Field = value;                                  \
    Changed();                                      \
  }
VELMORAN_SORTING_SETTER(SetDataClass, fDataClass)
VELMORAN_SORTING_SETTER(SetField, fField)
VELMORAN_SORTING_SETTER(SetSort, fSort)
#undef VELMORAN_SORTING_SETTER

void TSortingItem::Assign(ISortingItem* source) {
  // Writes the fields directly instead of using the setters, so Changed is not called.
  if (!source) {
    fDataClass.clear();
    fField.clear();
    fSort.clear();
    return;
  }
  fDataClass = source->GetDataClass();
  fField = source->GetField();
  fSort = source->GetSort();
}

// "Name" finds an entry stored as "name"; letters outside ASCII must match exactly.
TSortingItem* TSorting::Find(const std::string& field) {
  return FindItem([&](const TSortingItem& item) { return AsciiSameText(item.fField, field); });
}

RefPtr<ISortingItem> TSorting::Append(TSortingItem* item) {
  return RefPtr<ISortingItem>(AppendItem(item, "TSorting.Append needs an item"));
}

TObject* TSorting::_Add() { return AppendNewItem(); }

RefPtr<ISortingItem> TSorting::Add(const std::string& dataClass, const std::string& field,
                                   const std::string& order) {
  TSortingItem* item = Find(field);
  if (!item) item = AppendNewItem();
  // Takes a reference before the setters run, since they report changes; the item is held until it
  // is returned.
  RefPtr<ISortingItem> result(item);
  item->SetDataClass(dataClass);
  // Not redundant for a found item: adding "NAME" over "name" updates the spelling.
  item->SetField(field);
  item->SetSort(order);
  return result;
}

void TSorting::Clear() { ClearItems(); }

void TSorting::Assign(ISorting* source) {
  // Clear would otherwise empty the source before the copy.
  if (source == static_cast<ISorting*>(this)) return;
  Clear();
  if (!source) return;
  for (int32_t k = 0; k < source->Count(); ++k) {
    RefPtr<ISortingItem> s = source->Get(k);
    // Source entries whose fields differ only in case merge into one, and the last one's values
    // win.
    Add(s->GetDataClass(), s->GetField(), s->GetSort());
  }
}

}  // namespace velmoran

#include "common/serialization/property_setters.h"
#include "common/serialization/serialization_helpers.h"

namespace velmoran {

// Values read from JSON pass through the setters, so they report changes like any other caller.
const TPropertyTable& TSortingItem::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      TextPropertyWithSetter<TSortingItem, &TSortingItem::fDataClass, &TSortingItem::SetDataClass>("dataClass"),
      TextPropertyWithSetter<TSortingItem, &TSortingItem::fField, &TSortingItem::SetField>("field"),
      TextPropertyWithSetter<TSortingItem, &TSortingItem::fSort, &TSortingItem::SetSort>("sort"),
  });
  return table;
}

std::string TSorting::ToString() {
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

void TSorting::FromString(const std::string& text) { StringToObject(text, this, soPreferText | soJSON); }

}  // namespace velmoran
