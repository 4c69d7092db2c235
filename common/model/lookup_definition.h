// The lookup definitions of class fields. TClassFieldLookupDefinition describes a field
// of kind LookUp: the looked-up class, its key field, the display fields taken from it,
// the filter and sort order. TClassFieldStaticLookupDefinition with its
// TClassFieldStaticLookupItem entries is the fixed value list of a StaticLookUp field.
// Both are owned by their field and travel inside it (keys lookUp and staticLookUp).
//
// The display fields' list is owned by the definition, which makes them lookup children
// of the owning field. The normalized display fields are kept as a cache that stays the
// same object for the definition's life; it is refilled whenever the display fields or
// the looked-up class have changed since it was last built.
//
// Threads: one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "common/base/base_interface.h"
#include "common/model/class_fields.h"
#include "common/model/condition.h"
#include "common/model/named_properties.h"
#include "common/serialization/orv_collection.h"
#include "common/serialization/orv_persistent.h"
#include "platform/exception.h"

namespace velmoran {

// An owner chain that does not end where a definition expects it.
VELMORAN_EXCEPTION_CLASS(EInvalidCast, Exception);

class TClassFieldLookupDefinition : public TOrvPersistent {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  explicit TClassFieldLookupDefinition(TObject* owner);
  ~TClassFieldLookupDefinition() override;

  // Copies everything from another lookup definition (the data class object as a weak
  // reference); other sources are ignored.
  void Assign(TPersistent* source) override;
  // Data class, key and sort field empty, type "list", byRef true, sort order "asc", no
  // display fields and no named properties; the condition stays.
  void Clear();

  const std::string& GetDataClass() const { return fDataClass; }
  // A different class outside loading empties key, sort field, condition, display fields
  // and named properties and sets the sort order "asc"; while loading only the name is
  // stored.
  void SetDataClass(const std::string& value);
  const std::string& GetType() const { return fType; }
  void SetType(const std::string& value) { fType = value; }
  bool GetByReference() const { return fByReference; }
  void SetByReference(bool value) { fByReference = value; }
  const std::string& GetKeyField() const { return fKeyField; }
  void SetKeyField(const std::string& value) { fKeyField = value; }
  const std::string& GetSortField() const { return fSortField; }
  void SetSortField(const std::string& value) { fSortField = value; }
  const std::string& GetSortOrder() const { return fSortOrder; }
  void SetSortOrder(const std::string& value) { fSortOrder = value; }
  TClassFields* GetFields() const { return fFields.get(); }
  // The display fields become a copy of the list (emptied for null).
  void SetFields(TClassFields* fields);
  RefPtr<ICondition> GetCondition() const;
  TCondition* ConditionObject() const { return fCondition.get(); }
  // Copies the condition into the owned one; null clears it.
  void SetCondition(ICondition* condition);
  TNamedProperties* GetAdditionalProps() const { return fAdditionalProps.get(); }
  void SetAdditionalProps(INamedProperties* props);

  // The owning field; EInvalidCast when the owner is none.
  TClassField* OwnerField() const;

  // The normalized display fields (see the header comment); not counted.
  TClassFields* NormalizedFields();
  void ClearNormalizedFields();

  // Run-time references of the data class layer, read and written directly; never
  // serialized.
  IBaseInterface* DataClassObject() const { return fDataClassObject; }
  void SetDataClassObject(IBaseInterface* value) { fDataClassObject = value; }
  IBaseInterface* DefaultValueRecord() const { return fDefaultValueRecord.get(); }
  void SetDefaultValueRecord(RefPtr<IBaseInterface> value) { fDefaultValueRecord = std::move(value); }

private:
  std::string NormalizationKey() const;

  bool fByReference = true;
  RefPtr<TCondition> fCondition;
  RefPtr<TNamedProperties> fAdditionalProps;
  std::string fKeyField;
  std::unique_ptr<TClassFields> fFields;
  std::unique_ptr<TClassFields> fNormalizedFields;
  std::string fNormalizedKey;  // what the cache was built from
  std::string fSortField;
  std::string fSortOrder;
  std::string fType = "search";
  RefPtr<IBaseInterface> fDefaultValueRecord;  // a record of the looked-up class for default values
  std::string fDataClass;
  IBaseInterface* fDataClassObject = nullptr;  // weak: the looked-up data class object once resolved
};

class TClassFieldStaticLookupItem : public TOrvCollectionItem, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  explicit TClassFieldStaticLookupItem(TCollection* collection) : TOrvCollectionItem(collection) {}
  explicit TClassFieldStaticLookupItem(TObject* parent) : TOrvCollectionItem(parent) {}

  void Assign(TPersistent* source) override;
  const Variant& GetValue() const { return fValue; }
  void SetValue(const Variant& value) { fValue = value; }
  const std::string& GetLabel() const { return fLabel; }
  void SetLabel(const std::string& value) { fLabel = value; }
  const std::string& GetImage() const { return fImage; }
  void SetImage(const std::string& value) { fImage = value; }
  // The field that owns the item's definition; EInvalidCast when there is none.
  TClassField* GetParent() const;

private:
  Variant fValue;
  std::string fLabel;
  std::string fImage;
};

using TClassFieldStaticLookupItems = TOrvCollection<TClassFieldStaticLookupItem>;

class TClassFieldStaticLookupDefinition : public TOrvPersistent {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  explicit TClassFieldStaticLookupDefinition(TObject* owner);
  ~TClassFieldStaticLookupDefinition() override;

  void Assign(TPersistent* source) override;
  bool GetFixed() const { return fFixed; }
  void SetFixed(bool value) { fFixed = value; }
  TClassFieldStaticLookupItems* Values() const { return fValues.get(); }
  // The first item whose value is the same by the variant same-value comparison; null.
  TClassFieldStaticLookupItem* ByValue(const Variant& value) const;

private:
  bool fFixed = true;
  std::unique_ptr<TClassFieldStaticLookupItems> fValues;
};

}  // namespace velmoran
