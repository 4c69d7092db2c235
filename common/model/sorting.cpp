#include "common/model/sorting.h"

namespace velmoran {

void TSortingItem::Changed() {
  if (fParent) fParent->IsModified(true);
}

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

TSorting::~TSorting() {
  for (int32_t k = 0; k < fList.Count(); ++k) fList.Get(k)->fParent = nullptr;
}

void TSorting::IsModified(bool flag) {
  fIsModified = flag;
  if (flag && fOnChange) fOnChange(this);
}

TSortingItem* TSorting::Find(const std::string& field) {
  for (int32_t k = 0; k < fList.Count(); ++k)
    if (AsciiSameText(fList.Get(k)->fField, field)) return fList.Get(k);
  return nullptr;
}

RefPtr<ISortingItem> TSorting::Append(TSortingItem* item) {
  VELMORAN_ASSERT(item != nullptr, "TSorting.Append needs an item");
  fList.Add(item);
  return RefPtr<ISortingItem>(item);
}

TObject* TSorting::_Add() {
  TSortingItem* item = New<TSortingItem>(this);
  fList.Add(item);
  return item;
}

RefPtr<ISortingItem> TSorting::Add(const std::string& dataClass, const std::string& field,
                                   const std::string& order) {
  TSortingItem* item = Find(field);
  if (!item) item = static_cast<TSortingItem*>(_Add());
  RefPtr<ISortingItem> result(item);
  item->SetDataClass(dataClass);
  item->SetField(field);
  item->SetSort(order);
  return result;
}

void TSorting::Clear() {
  for (int32_t k = 0; k < fList.Count(); ++k) fList.Get(k)->fParent = nullptr;
  fList.Clear();
}

void TSorting::Assign(ISorting* source) {
  if (source == static_cast<ISorting*>(this)) return;
  Clear();
  if (!source) return;
  for (int32_t k = 0; k < source->Count(); ++k) {
    RefPtr<ISortingItem> s = source->Get(k);
    Add(s->GetDataClass(), s->GetField(), s->GetSort());
  }
}

}  // namespace velmoran

#include "common/serialization/property_setters.h"
#include "common/serialization/serialization_helpers.h"

namespace velmoran {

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
