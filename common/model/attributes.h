// Attributes: named values with a label, a data type and the value they had before their
// last change. TAttribute is one attribute, TAttributes an ordered list of them, and
// TLogAttributes such a list with the identifiers of a change-log entry. Records expose
// their values as attributes and send changed values as log attributes; the user-interface
// model derives its attribute kinds from these classes.
//
// Both classes notify registered handlers of every change. Change codes sent here:
//   1 name, 2 label, 3 type, 4 value changed (to the attribute's handlers);
//   5 added to a list, 6 deleted from a list (to the attribute's handlers);
//   7 added to, 8 deleted from a child list (to the handlers of the list's parent
//     attribute, with the added or deleted attribute).
// Derived kinds send codes of 10 and above through DoChange.
//
// Back references (attribute -> list, list -> parent attribute) are not counted; a list
// clears the parent link of every attribute it lets go of.
//
// Threads: used on the thread that runs the scripts; handlers run synchronously on the thread
// that made the change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/base/types.h"
#include "common/base/v8_object.h"
#include "common/base/variant.h"
#include "common/containers/interfaced_object_list.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"

namespace velmoran {

class IAttribute;
class IAttributes;

// (attribute, change code, related attribute or null)
using TAttributeChange = std::function<void(IAttribute*, int32_t, IAttribute*)>;
// (list)
using TAttributesChange = std::function<void(IAttributes*)>;

enum TAttributeChangeCode : int32_t {
  acName = 1,
  acLabel = 2,
  acType = 3,
  acValue = 4,
  acAdded = 5,
  acDeleted = 6,
  acChildAdded = 7,
  acChildDeleted = 8,
};

// The text of the error raised by a second handler registration for one target.
inline constexpr const char* AttributeHandlerRegisteredText = "A change handler is already registered for this target";
// The text of the error raised by an addition to a read-only list.
inline constexpr const char* AttributesReadOnlyText = "Cannot add attribute, Attributes list is in ReadOnly state";

// The data type of a value by its variant type; dtSpec for empty, null, arrays and errors.
TFieldDataType TypeFromVariant(const Variant& value);

// {DCC9E7CF-181B-48A4-A06A-521B091494E3}
inline constexpr const char* IID_IAttribute = "{DCC9E7CF-181B-48A4-A06A-521B091494E3}";
class IAttribute : public virtual IBaseInterface {
public:
  virtual TFieldDataType GetType() = 0;
  virtual void SetType(TFieldDataType type) = 0;
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual std::string GetLabel() = 0;
  virtual void SetLabel(const std::string& label) = 0;
  virtual Variant GetValue() = 0;
  virtual void SetValue(const Variant& value) = 0;
  virtual Variant GetOldValue() = 0;
  virtual void SetOldValue(const Variant& value) = 0;
  virtual RefPtr<IAttributes> GetParent() = 0;
  virtual void Assign(IAttribute* source) = 0;
  // Registers the handler for the target (one per target); an empty handler removes the
  // target's registration.
  virtual void OnChange(const void* target, TAttributeChange handler) = 0;
};

// {9C6351B3-63D9-4ED3-8E2A-163DDB227A84}
inline constexpr const char* IID_IAttributes = "{9C6351B3-63D9-4ED3-8E2A-163DDB227A84}";
class IAttributes : public virtual IBaseInterface {
public:
  virtual bool GetReadOnly() = 0;
  virtual void SetReadOnly(bool value) = 0;
  virtual RefPtr<IAttribute> GetParent() = 0;
  virtual RefPtr<IAttribute> Add(IAttribute* attribute) = 0;
  virtual RefPtr<IAttribute> Add(const std::string& name, const Variant& value) = 0;
  virtual RefPtr<IAttribute> AddOrUpdate(const std::string& name, const Variant& value, const Variant& oldValue) = 0;
  virtual void Delete(const std::string& name) = 0;
  virtual void Delete(IAttribute* attribute) = 0;
  virtual void Delete(int32_t index) = 0;
  // Removes the attribute without the delete notices; the caller gets the list's reference.
  virtual RefPtr<IAttribute> Detach(IAttribute* attribute) = 0;
  virtual void Swap(int32_t index1, int32_t index2) = 0;
  virtual void Swap(IAttribute* attribute1, IAttribute* attribute2) = 0;
  virtual int32_t Count() = 0;
  virtual void Clear() = 0;
  virtual void Empty() = 0;
  virtual bool IsModified() = 0;
  virtual void IsModified(bool flag) = 0;
  virtual void FromString(std::string_view text) = 0;
  virtual std::string ToString() = 0;
  virtual void Set(int32_t index, const Variant& value) = 0;
  virtual void Set(const std::string& name, const Variant& value) = 0;
  virtual RefPtr<IAttribute> Get(int32_t index) = 0;
  virtual RefPtr<IAttribute> Get(const std::string& name) = 0;
  virtual Variant Value(const std::string& name) = 0;
  virtual int32_t IndexOf(IAttribute* attribute) = 0;
  virtual int32_t IndexOf(const std::string& name) = 0;
};

class ILogAttributes : public virtual IAttributes {
public:
  virtual std::string GetLogID() = 0;
  virtual std::string GetLogLabel() = 0;
  virtual std::string GetMasterLogID() = 0;
  virtual void SetLogID(const std::string& value) = 0;
  virtual void SetLogLabel(const std::string& value) = 0;
  virtual void SetMasterLogID(const std::string& value) = 0;
  // onlyAttributes: the bare array of attributes instead of the object with "items".
  virtual std::string ToString(bool onlyAttributes) = 0;
  virtual void FromString(std::string_view text, bool onlyAttributes) = 0;
  using IAttributes::FromString;
  using IAttributes::ToString;
};

class TAttributes;

class TAttribute : public Tv8Object, public virtual IAttribute, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  TAttribute() = default;
  // The type when it is not dtSpec, otherwise the type of the value.
  TAttribute(const std::string& name, const Variant& value, TFieldDataType type = dtSpec);
  ~TAttribute() override;

  // A new, empty attribute of the same class (what a list's Assign copies into).
  virtual TAttribute* NewEmpty() const;

  TFieldDataType GetType() override { return fType; }
  void SetType(TFieldDataType type) override;
  std::string GetName() override { return fName; }
  // A name that differs only in ASCII letter case is not stored.
  void SetName(const std::string& name) override;
  std::string GetLabel() override { return fLabel; }
  void SetLabel(const std::string& label) override;
  Variant GetValue() override { return fValue; }
  void SetValue(const Variant& value) override;
  Variant GetOldValue() override { return fOldValue; }
  void SetOldValue(const Variant& value) override { fOldValue = value; }
  RefPtr<IAttributes> GetParent() override;
  TAttributes* ParentList() const { return fParent; }
  // Copies type, name, label, value and old value without notices; null clears them.
  void Assign(IAttribute* source) override;
  void OnChange(const void* target, TAttributeChange handler) override;
  // Calls every registered handler with this attribute, the code and the related one.
  void DoChange(int32_t code, IAttribute* related);

protected:
  // Store without notices, for derived kinds that decide themselves what to announce.
  void StoreValue(const Variant& value) { fValue = value; }
  void StoreType(TFieldDataType type) { fType = type; }
  void StoreName(const std::string& name) { fName = name; }
  void StoreLabel(const std::string& label) { fLabel = label; }
  const Variant& StoredValue() const { return fValue; }

private:
  friend class TAttributes;
  const std::string& NameRef() const { return fName; }
  const Variant& ValueRef() const { return fValue; }
  const Variant& OldValueRef() const { return fOldValue; }
  void SetValueProp(const Variant& value) { SetValue(value); }
  void SetNameProp(const std::string& name) { SetName(name); }
  void SetOldValueProp(const Variant& value) { SetOldValue(value); }

  TFieldDataType fType = dtSpec;
  std::string fName;
  std::string fLabel;
  Variant fValue;
  Variant fOldValue;
  std::unique_ptr<std::map<const void*, TAttributeChange>> fOnChange;
  TAttributes* fParent = nullptr;  // not counted
};

class TAttributes : public Tv8Object, public virtual IListSerialization, public virtual IAttributes {
public:
  TAttributes() = default;
  ~TAttributes() override;

  // IAttributes
  bool GetReadOnly() override { return fReadOnly; }
  void SetReadOnly(bool value) override { fReadOnly = value; }
  RefPtr<IAttribute> GetParent() override;
  RefPtr<IAttribute> Add(IAttribute* attribute) override;
  RefPtr<IAttribute> Add(const std::string& name, const Variant& value) override;
  RefPtr<IAttribute> AddOrUpdate(const std::string& name, const Variant& value, const Variant& oldValue) override;
  void Delete(const std::string& name) override;
  void Delete(IAttribute* attribute) override;
  void Delete(int32_t index) override;
  RefPtr<IAttribute> Detach(IAttribute* attribute) override;
  void Swap(int32_t index1, int32_t index2) override;
  void Swap(IAttribute* attribute1, IAttribute* attribute2) override;
  int32_t Count() override { return fList.Count(); }
  void Clear() override;
  void Empty() override;
  bool IsModified() override { return fIsModified; }
  void IsModified(bool flag) override;
  void FromString(std::string_view text) override;
  std::string ToString() override;
  void Set(int32_t index, const Variant& value) override;
  void Set(const std::string& name, const Variant& value) override;
  RefPtr<IAttribute> Get(int32_t index) override { return RefPtr<IAttribute>(fList.Get(index)); }
  RefPtr<IAttribute> Get(const std::string& name) override;
  Variant Value(const std::string& name) override;
  int32_t IndexOf(IAttribute* attribute) override;
  int32_t IndexOf(const std::string& name) override;

  // Outside the interface.
  virtual void Assign(IAttributes* source);
  void OnChange(const void* target, TAttributesChange handler);
  void DoChange();
  Variant Value(int32_t index) { return fList.Get(index)->fValue; }
  // Replaces the entry at the index without notices (nothing outside the list).
  void Set(int32_t index, TAttribute* attribute);
  // The attribute this list is the child list of; set by the user-interface model.
  void SetParentAttribute(TAttribute* parent) { fParent = parent; }

  // IListSerialization (a simple list)
  TObject* _Add() override;
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  bool _IsSimpleList() override { return true; }

protected:
  // A new, empty item for reading.
  virtual TAttribute* NewItem() const { return New<TAttribute>(); }

private:
  TAttribute* Find(const std::string& name) const;
  void CheckWritable() const;
  void Remove(int32_t index, bool notify);

  TInterfacedObjectList<TAttribute> fList;
  bool fIsModified = false;
  bool fReadOnly = false;
  std::unique_ptr<std::map<const void*, TAttributesChange>> fOnChange;
  TAttribute* fParent = nullptr;  // not counted
};

class TLogAttributes : public TAttributes, public virtual ILogAttributes, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  std::string GetLogID() override { return fLogID; }
  std::string GetLogLabel() override { return fLogLabel; }
  std::string GetMasterLogID() override { return fMasterLogID; }
  void SetLogID(const std::string& value) override { fLogID = value; }
  void SetLogLabel(const std::string& value) override { fLogLabel = value; }
  void SetMasterLogID(const std::string& value) override { fMasterLogID = value; }
  std::string ToString(bool onlyAttributes) override;
  void FromString(std::string_view text, bool onlyAttributes) override;
  std::string ToString() override { return ToString(false); }
  void FromString(std::string_view text) override { FromString(text, false); }

  bool _IsSimpleList() override { return fIsSimpleList; }

private:
  std::string fLogID;
  std::string fMasterLogID;
  std::string fLogLabel;
  bool fIsSimpleList = false;
};

}  // namespace velmoran
