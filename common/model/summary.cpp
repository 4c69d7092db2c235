/*
 * Keeps summary entries, each naming a field with its kind, position and format, and converts the
 * list to and from JSON text. Add looks a field up first and updates the entry it finds; all edits
 * through setters report changes to the list.
 */
#include "common/model/summary.h"

namespace velmoran {

// With IgnoreEmpty an empty value is dropped and the old one stays. That holds for field, kind and
// position; data class and format can be emptied. Equal values return before Changed is called.
#define VELMORAN_SUMMARY_SETTER(Name, Field, IgnoreEmpty)   \
  void TSummaryItem::Name(const std::string& value) {       \
    if ((IgnoreEmpty) && value.empty()) return;             \
    if (Field == value) return;                             \
    Field = value;                                          \
    Changed();                                              \
  }
VELMORAN_SUMMARY_SETTER(SetDataClass, fDataClass, false)
VELMORAN_SUMMARY_SETTER(SetField, fField, true)
VELMORAN_SUMMARY_SETTER(SetKind, fKind, true)
VELMORAN_SUMMARY_SETTER(SetPosition, fPosition, true)
VELMORAN_SUMMARY_SETTER(SetFormat, fFormat, false)
#undef VELMORAN_SUMMARY_SETTER

void TSummaryItem::Assign(ISummaryItem* source) {
  if (!source) {
    fField.clear();
    fKind.clear();
    fFormat.clear();
    // The position falls back to its default rather than to an empty text, in line with its
    // setter, which refuses empty values.
    fPosition = SummaryDefaultPosition;
    return;
  }
  fField = source->GetField();
  fKind = source->GetKind();
  fPosition = source->GetPosition();
  fFormat = source->GetFormat();
}

// Compares exactly, so "Total" and "total" are two separate entries.
TSummaryItem* TSummary::Find(const std::string& field) {
  return FindItem([&](const TSummaryItem& item) { return item.fField == field; });
}

RefPtr<ISummaryItem> TSummary::Append(TSummaryItem* item) {
  return RefPtr<ISummaryItem>(AppendItem(item, "TSummary.Append needs an item"));
}

TObject* TSummary::_Add() { return AppendNewItem(); }

RefPtr<ISummaryItem> TSummary::Add(const std::string& dataClass, const std::string& field, const std::string& kind,
                                   const std::string& position, const std::string& format) {
  TSummaryItem* item = Find(field);
  if (!item) item = AppendNewItem();
  // Holds the item while the setters report changes.
  RefPtr<ISummaryItem> result(item);
  item->SetDataClass(dataClass);
  item->SetField(field);
  item->SetKind(kind);
  // For a field already present, an empty position keeps the old one, whereas an empty format in
  // the next call clears the old format.
  item->SetPosition(position);
  item->SetFormat(format);
  return result;
}

void TSummary::Clear() { ClearItems(); }

void TSummary::Assign(ISummary* source) {
  // Assigning the list to itself must stop here, before Clear removes the entries to be copied. A
  // null source just leaves the list empty.
  if (source == static_cast<ISummary*>(this)) return;
  Clear();
  if (!source) return;
  for (int32_t k = 0; k < source->Count(); ++k) {
    RefPtr<ISummaryItem> s = source->Get(k);
    Add(s->GetField(), s->GetKind(), s->GetPosition(), s->GetFormat());
  }
}

}  // namespace velmoran

#include "common/serialization/property_setters.h"
#include "common/serialization/serialization_helpers.h"

namespace velmoran {

// Reading goes through the setters, so an empty "kind" in the text leaves the item's kind as it
// was.
const TPropertyTable& TSummaryItem::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      TextPropertyWithSetter<TSummaryItem, &TSummaryItem::fDataClass, &TSummaryItem::SetDataClass>("dataClass"),
      TextPropertyWithSetter<TSummaryItem, &TSummaryItem::fField, &TSummaryItem::SetField>("field"),
      TextPropertyWithSetter<TSummaryItem, &TSummaryItem::fKind, &TSummaryItem::SetKind>("kind"),
      TextPropertyWithSetter<TSummaryItem, &TSummaryItem::fPosition, &TSummaryItem::SetPosition>("position"),
      TextPropertyWithSetter<TSummaryItem, &TSummaryItem::fFormat, &TSummaryItem::SetFormat>("format"),
  });
  return table;
}

std::string TSummary::ToString() {
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

void TSummary::FromString(const std::string& text) { StringToObject(text, this, soPreferText | soJSON); }

}  // namespace velmoran
