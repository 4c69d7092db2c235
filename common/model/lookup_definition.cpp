/*
 * Describes where a class field takes its values from: either records of another class, with
 * display fields, filter and sort order, or a fixed list of values. Each definition owns its parts
 * and copies into them in place, so the part objects stay the same through Assign. A definition
 * finds its field by walking up the owner chain. The normalized display fields are built on demand
 * and checked against a text key at each request.
 */
#include "common/model/lookup_definition.h"

#include "common/base/var_utils.h"
#include "common/serialization/property_setters.h"
#include "common/serialization/serialization_helpers.h"

namespace velmoran {

// ---- TClassFieldLookupDefinition --------------------------------------------------------------

TClassFieldLookupDefinition::TClassFieldLookupDefinition(TObject* owner)
    : TOrvPersistent(owner),
      fCondition(New<TCondition>()),
      fAdditionalProps(New<TNamedProperties>()),
      fFields(std::make_unique<TClassFields>(static_cast<TObject*>(this))) {
  RegisterConditionOperatorKeywords();
}

TClassFieldLookupDefinition::~TClassFieldLookupDefinition() {
  // The display fields have this definition as their owner, so the lists are freed here, while the
  // object is still whole, and not in the member destruction that follows the body.
  MarkDestroying();
  fNormalizedFields.reset();
  fFields.reset();
}

const TPropertyTable& TClassFieldLookupDefinition::PropertyTable() {
  // The default of 1 for byRef matches the field's initial value of true, so a left-out key still
  // means by reference.
  static const TPropertyTable table(&TOrvPersistent::PropertyTable(), {
      TextPropertyWithSetter<TClassFieldLookupDefinition, &TClassFieldLookupDefinition::fDataClass,
                             &TClassFieldLookupDefinition::SetDataClass>("dataClass"),
      Property<&TClassFieldLookupDefinition::fType, &TClassFieldLookupDefinition::SetType>("type"),
      Property<&TClassFieldLookupDefinition::fByReference, &TClassFieldLookupDefinition::SetByReference>("byRef")
          .Default(1),
      Property<&TClassFieldLookupDefinition::fKeyField, &TClassFieldLookupDefinition::SetKeyField>("keyField"),
      Property<&TClassFieldLookupDefinition::GetFields>("fields"),
      Property<&TClassFieldLookupDefinition::fSortField, &TClassFieldLookupDefinition::SetSortField>("sortField"),
      Property<&TClassFieldLookupDefinition::fSortOrder, &TClassFieldLookupDefinition::SetSortOrder>("sortOrder"),
      Property<&TClassFieldLookupDefinition::ConditionObject>("condition"),
      Property<&TClassFieldLookupDefinition::GetAdditionalProps>("props"),
  });
  return table;
}

void TClassFieldLookupDefinition::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TClassFieldLookupDefinition*>(source);
  if (!src || src == this) return;
  fDataClass = src->fDataClass;
  // Only the pointer is copied, so the object must outlive both definitions; the default value
  // record below is shared by reference count instead.
  fDataClassObject = src->fDataClassObject;
  fType = src->fType;
  fByReference = src->fByReference;
  fFields->Assign(src->fFields.get());
  fKeyField = src->fKeyField;
  fSortField = src->fSortField;
  fSortOrder = src->fSortOrder;
  fDefaultValueRecord = src->fDefaultValueRecord;
  fCondition->Assign(src->fCondition.get());
  fAdditionalProps->Assign(src->fAdditionalProps.get());
  // A built key contains at least the line break, so an empty one never matches and the next
  // NormalizedFields call refills the list. The list object itself is kept.
  fNormalizedKey.clear();
}

void TClassFieldLookupDefinition::Clear() {
  // Emptied directly, because going through SetDataClass would also clear the condition, which has
  // to stay.
  fDataClass.clear();
  fKeyField.clear();
  fType = "list";
  fFields->Clear();
  fByReference = true;
  fSortField.clear();
  fSortOrder = "asc";
  fAdditionalProps->Clear();
}

void TClassFieldLookupDefinition::SetDataClass(const std::string& value) {
  // Key, sort field and display fields name fields of the old class and mean nothing in a new one.
  // During loading the reset is skipped, as it would wipe parts that were read before the class
  // name. Setting the same name again resets nothing.
  if (value != fDataClass && !IsLoading()) {
    fKeyField.clear();
    fSortField.clear();
    fSortOrder = "asc";
    fCondition->Clear();
    fFields->Clear();
    fAdditionalProps->Clear();
  }
  fDataClass = value;
}

void TClassFieldLookupDefinition::SetFields(TClassFields* fields) {
  // Passing back the list that GetFields returned is a no-op, so the list is never assigned to
  // itself.
  if (fields == fFields.get()) return;
  if (fields)
    fFields->Assign(fields);
  else
    fFields->Clear();
}

RefPtr<ICondition> TClassFieldLookupDefinition::GetCondition() const { return RefPtr<ICondition>(fCondition.get()); }

void TClassFieldLookupDefinition::SetCondition(ICondition* condition) {
  if (condition)
    fCondition->Assign(condition);
  else
    fCondition->Clear();
}

void TClassFieldLookupDefinition::SetAdditionalProps(INamedProperties* props) {
  if (props)
    fAdditionalProps->Assign(props);
  else
    fAdditionalProps->Clear();
}

TClassField* TClassFieldLookupDefinition::OwnerField() const {
  // A missing owner gives null from the cast as well, so it ends in the same exception as an owner
  // of another type.
  auto* field = dynamic_cast<TClassField*>(Parent());
  if (!field) throw EInvalidCast("Invalid class typecast");
  return field;
}

// Everything the normalized display fields are made from: the class name and the display
// fields in full.
std::string TClassFieldLookupDefinition::NormalizationKey() const {
  // Key field, sort order and condition are not part of the key, so changing them does not cause a
  // refill.
  return fDataClass + '\n' + ObjectToString(fFields.get(), soJSON);
}

TClassFields* TClassFieldLookupDefinition::NormalizedFields() {
  // The key is made anew on every call, so even a hit costs one serialization of the display
  // fields. For example, the first call creates and fills the list, a second call with nothing
  // changed returns it at once, and after a display field is added the keys differ and the same
  // list object is refilled.
  std::string key = NormalizationKey();
  if (!fNormalizedFields) {
    fNormalizedFields = std::make_unique<TClassFields>(fDataClass, false);
  } else if (key == fNormalizedKey) {
    return fNormalizedFields.get();
  }
  // Refilled in place: whoever holds the list keeps a valid one.
  fNormalizedFields->Clear();
  // The list got its class name when it was created, and the name may have changed since.
  fNormalizedFields->SetDataClass(fDataClass);
  TClassFields::NormalizeFields(fDataClass, fFields.get(), fNormalizedFields.get());
  fNormalizedKey = std::move(key);
  return fNormalizedFields.get();
}

void TClassFieldLookupDefinition::ClearNormalizedFields() {
  // Unlike a refill, this frees the list, so pointers that NormalizedFields returned before become
  // invalid; the next call creates a new object.
  fNormalizedFields.reset();
  fNormalizedKey.clear();
}

// ---- TClassFieldStaticLookupItem --------------------------------------------------------------

const TPropertyTable& TClassFieldStaticLookupItem::PropertyTable() {
  static const TPropertyTable table(nullptr, {
      Property<&TClassFieldStaticLookupItem::fValue, &TClassFieldStaticLookupItem::SetValue>("value"),
      Property<&TClassFieldStaticLookupItem::fLabel, &TClassFieldStaticLookupItem::SetLabel>("label"),
      Property<&TClassFieldStaticLookupItem::fImage, &TClassFieldStaticLookupItem::SetImage>("image"),
  });
  return table;
}

void TClassFieldStaticLookupItem::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TClassFieldStaticLookupItem*>(source);
  if (!src || src == this) return;
  fValue = src->fValue;
  fLabel = src->fLabel;
  fImage = src->fImage;
}

TClassField* TClassFieldStaticLookupItem::GetParent() const {
  // The chain runs from item to collection to definition to field. Each step passes null on, so a
  // break at any level ends in the one exception below.
  auto* values = dynamic_cast<TOrvCollectionBase*>(Collection());
  auto* definition = values ? dynamic_cast<TClassFieldStaticLookupDefinition*>(values->Parent()) : nullptr;
  auto* field = definition ? dynamic_cast<TClassField*>(definition->Parent()) : nullptr;
  if (!field) throw EInvalidCast("Invalid class typecast");
  return field;
}

// ---- TClassFieldStaticLookupDefinition --------------------------------------------------------

TClassFieldStaticLookupDefinition::TClassFieldStaticLookupDefinition(TObject* owner)
    : TOrvPersistent(owner), fValues(std::make_unique<TClassFieldStaticLookupItems>(static_cast<TObject*>(this))) {}

TClassFieldStaticLookupDefinition::~TClassFieldStaticLookupDefinition() {
  MarkDestroying();
  fValues.reset();
}

const TPropertyTable& TClassFieldStaticLookupDefinition::PropertyTable() {
  static const TPropertyTable table(&TOrvPersistent::PropertyTable(), {
      Property<&TClassFieldStaticLookupDefinition::Values>("values"),
      Property<&TClassFieldStaticLookupDefinition::fFixed, &TClassFieldStaticLookupDefinition::SetFixed>("fixed")
          .Default(1),
  });
  return table;
}

void TClassFieldStaticLookupDefinition::Assign(TPersistent* source) {
  auto* src = dynamic_cast<TClassFieldStaticLookupDefinition*>(source);
  if (!src || src == this) return;
  // Clearing first makes the result an exact copy in the source's order. It is also why the
  // self-check above matters: without it the source would be emptied before the loop.
  fValues->Clear();
  for (TClassFieldStaticLookupItem* item : *src->fValues) fValues->Add()->Assign(item);
  fFixed = src->fFixed;
}

TClassFieldStaticLookupItem* TClassFieldStaticLookupDefinition::ByValue(const Variant& value) const {
  // Labels and images play no part in the match. If two items hold the same value, the earlier one
  // hides the later.
  for (TClassFieldStaticLookupItem* item : *fValues)
    if (TVarUtils::IsSame(item->GetValue(), value)) return item;
  return nullptr;
}

}  // namespace velmoran
