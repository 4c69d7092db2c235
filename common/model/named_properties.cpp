/*
 * Keeps an ordered list of entries with name, label, value and flags that can be copied, searched
 * and turned into JSON and back. The property table ties the four fields to their JSON keys, so
 * the list's text conversions depend on it. Names are matched exactly by a linear scan, and Set
 * builds on Find, Add and the entry's own Assign.
 */
#include "common/model/named_properties.h"

#include "common/serialization/serialization_helpers.h"

namespace velmoran {

const TPropertyTable& TNamedProperty::PropertyTable() {
  static const TPropertyTable table(nullptr, {
                                                 Property<&TNamedProperty::fName>("name"),
                                                 Property<&TNamedProperty::fLabel>("label"),
                                                 Property<&TNamedProperty::fValue>("value"),
                                                 Property<&TNamedProperty::fFlags>("flags").Default(0),
                                             });
  return table;
}

void TNamedProperty::Assign(INamedProperty* source) {
  if (!source) {
    fName.clear();
    fLabel.clear();
    fValue = Variant();
    fFlags = 0;
    return;
  }
  fName = source->GetName();
  fLabel = source->GetLabel();
  fValue = source->GetValue();
  fFlags = source->GetFlags();
}

TNamedProperty* TNamedProperties::Find(std::string_view name) const noexcept {
  for (TNamedProperty* p : fList)
    if (p->GetName() == name) return p;
  return nullptr;
}

void TNamedProperties::Assign(INamedProperties* source) {
  if (source == static_cast<INamedProperties*>(this)) return;
  // Clear may drop the last reference to a source held only by a value in this list, so it is kept
  // alive until the copy is done.
  RefPtr<INamedProperties> keep(source);
  Clear();
  if (!source) return;
  const int32_t count = source->Count();
  for (int32_t i = 0; i < count; ++i) {
    TNamedProperty* copy = fList.AddSelf(New<TNamedProperty>());
    copy->Assign(source->Get(i).get());
  }
}

RefPtr<INamedProperty> TNamedProperties::Add(const std::string& name, const Variant& value, const std::string& label) {
  TNamedProperty* p = fList.AddSelf(New<TNamedProperty>());
  p->SetName(name);
  p->SetValue(value);
  p->SetLabel(label);
  return RefPtr<INamedProperty>(p);
}

void TNamedProperties::Set(const std::string& name, INamedProperty* property) {
  RefPtr<INamedProperty> keep(property);
  RefPtr<INamedProperty> target(Find(name));
  if (!target) target = Add(name, property ? property->GetValue() : Variant(), std::string());
  // Assign copies the name as well, so Set("a", p) with p named "b" leaves the entry named "b".
  target->Assign(property);
}

void TNamedProperties::FromString(std::string_view text) {
  Clear();
  StringToObject(text, this, soPreferText | soJSON);
}

std::string TNamedProperties::ToString() {
  // Leaving members out loses nothing on reading, because a new entry starts with flags 0, an
  // empty label and an unassigned value.
  return ObjectToString(this, soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON);
}

}  // namespace velmoran
