// TNamedProperties: a small list of named values, each with a caption (label) and an
// integer of flags, exchanged as JSON (a bare array of {"name","label","value","flags"}).
// Unlike TParameters it compares names exactly and lets Add make duplicates.
//
// Threads: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/base/interfaced_object.h"
#include "common/containers/interfaced_object_list.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"

namespace velmoran {

class INamedProperty : public virtual IInterface {
public:
  virtual int32_t GetFlags() = 0;
  virtual std::string GetLabel() = 0;
  virtual std::string GetName() = 0;
  virtual Variant GetValue() = 0;
  virtual void SetFlags(int32_t flags) = 0;
  virtual void SetLabel(const std::string& label) = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual void SetValue(const Variant& value) = 0;
  // Copies name, label, value and flags; a null source empties them (flags 0).
  virtual void Assign(INamedProperty* source) = 0;
};

class INamedProperties : public virtual IInterface {
public:
  // Empties the list, then appends a copy of every source property.
  virtual void Assign(INamedProperties* source) = 0;
  virtual void Clear() = 0;
  // Always appends (flags 0), even when the name exists.
  virtual RefPtr<INamedProperty> Add(const std::string& name, const Variant& value, const std::string& label) = 0;
  virtual bool Exists(const std::string& name) = 0;
  virtual RefPtr<INamedProperty> Get(int32_t index) = 0;
  // The first property of exactly that name (letter case counts), or null.
  virtual RefPtr<INamedProperty> Get(const std::string& name) = 0;
  // Finds the first property of that name (appending one with the given property's value
  // when there is none) and assigns the given property to it.
  virtual void Set(const std::string& name, INamedProperty* property) = 0;
  virtual int32_t Count() = 0;
  // Empties the list, then reads JSON (options 33).
  virtual void FromString(std::string_view text) = 0;
  // JSON with options 39: zero flags, empty labels and unassigned values are left out.
  virtual std::string ToString() = 0;
};

class TNamedProperty : public TInterfacedObject, public virtual INamedProperty, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  int32_t GetFlags() override { return fFlags; }
  std::string GetLabel() override { return fLabel; }
  std::string GetName() override { return fName; }
  Variant GetValue() override { return fValue; }
  void SetFlags(int32_t flags) override { fFlags = flags; }
  void SetLabel(const std::string& label) override { fLabel = label; }
  void SetName(const std::string& name) override { fName = name; }
  void SetValue(const Variant& value) override { fValue = value; }
  void Assign(INamedProperty* source) override;

private:
  std::string fName;
  Variant fValue;
  std::string fLabel;
  int32_t fFlags = 0;
};

class TNamedProperties : public TInterfacedObject,
                         public virtual IListSerialization,
                         public virtual INamedProperties {
public:
  TNamedProperties() = default;

  // IListSerialization (a simple list)
  TObject* _Add() override { return fList.AddSelf(New<TNamedProperty>()); }
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  int32_t Count() override { return fList.Count(); }
  void Clear() override { fList.Clear(); }
  bool _IsSimpleList() override { return true; }

  // INamedProperties
  void Assign(INamedProperties* source) override;
  RefPtr<INamedProperty> Add(const std::string& name, const Variant& value, const std::string& label) override;
  bool Exists(const std::string& name) override { return Find(name) != nullptr; }
  RefPtr<INamedProperty> Get(int32_t index) override { return RefPtr<INamedProperty>(fList.Get(index)); }
  RefPtr<INamedProperty> Get(const std::string& name) override { return RefPtr<INamedProperty>(Find(name)); }
  void Set(const std::string& name, INamedProperty* property) override;
  void FromString(std::string_view text) override;
  std::string ToString() override;

private:
  TNamedProperty* Find(std::string_view name) const noexcept;

  TInterfacedObjectList<TNamedProperty> fList;
};

}  // namespace velmoran
