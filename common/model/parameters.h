// TParameters: the ordered list of named values that travels with every request, comes
// back in every response and rides in every pushed server message. Each entry is a
// TParameter: a name, a value of any variant type and a free-text kind.
//
// Names are looked up without regard to the case of the ASCII letters A to Z (the first
// match in list order wins), and the Add operations never make a second entry of an
// existing name: they find or append. The list serializes as a bare JSON array of objects
// with the keys "name", "value" and "kind":
//
//     [{"name":"CLS","value":"SYS$APP","kind":""}]
//
// Threads: a list and its entries are used by one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/containers/interfaced_object_list.h"
#include "common/serialization/direct_json_read.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"
#include "common/serialization/serialization_helpers.h"
#include "common/base/smart_pointer.h"
#include "common/base/types.h"
#include "common/base/v8_object.h"
#include "common/base/var_utils.h"

namespace velmoran {

class TParameters;

class IParameter : public virtual IInterface {
public:
  virtual std::string GetName() = 0;
  virtual void SetName(const std::string& name) = 0;
  // The address of the stored value (no copy); valid while the entry lives.
  virtual Variant* GetPValue() = 0;
  virtual Variant GetValue() = 0;
  virtual void SetValue(const Variant& value) = 0;
  virtual std::string GetKind() = 0;
  virtual void SetKind(const std::string& kind) = 0;
  virtual bool HasValue() = 0;
  // Copies name, value and kind; a null source empties them.
  virtual void Assign(IParameter* source) = 0;
};

class IParameters : public virtual IInterface {
public:
  // Find or append `name`, then store the value (with asBinary a text becomes a byte
  // array first).
  virtual void Add(const std::string& name, const Variant& value, bool asBinary = false) = 0;
  // Find or append `name`; the kind is set only on a new entry; then store the value.
  virtual void Add(const std::string& name, const Variant& value, const std::string& kind) = 0;
  // Find or append `name`, then store the stream's whole content as a byte array
  // (unassigned for a null stream).
  virtual void Add(const std::string& name, TStream* stream) = 0;
  // Merges: Add(name, value, false) for every entry of the source, in order.
  virtual void Append(IParameters* source) = 0;
  virtual bool Exists(const std::string& name) = 0;
  // Removes every entry of that name.
  virtual void Delete(const std::string& name) = 0;
  virtual void Clear() = 0;
  // Empties the list, then reads the JSON text (options 33).
  virtual void FromString(std::string_view text) = 0;
  // The JSON text (options 33).
  virtual std::string ToString() = 0;
  // Clear, then Append; a null source leaves the list empty.
  virtual void Assign(IParameters* source) = 0;
  // Orders the entries by name (ASCII letters folded); not stable.
  virtual void Sort() = 0;
  virtual int32_t Count() = 0;
  virtual RefPtr<IParameter> Get(int32_t index) = 0;
  // Null when absent.
  virtual RefPtr<IParameter> Get(const std::string& name) = 0;
  // "Parameter at position %d is missing" outside 0..Count-1.
  virtual Variant Value(int32_t index) = 0;
  virtual Variant* PValue(int32_t index) = 0;
  // "Mandatory parameter %s is missing" when absent.
  virtual Variant Value(const std::string& name) = 0;
  virtual Variant* PValue(const std::string& name) = 0;
  // A copy of the default when absent.
  virtual Variant Value(const std::string& name, const Variant& defaultValue) = 0;

  // Keeps a text literal given as the kind from being taken for the Boolean asBinary.
  void Add(const std::string& name, const Variant& value, const char* kind) {
    Add(name, value, std::string(kind));
  }
};

class TParameter : public Tv8Object, public virtual IParameter, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  // The list that created it (not owned, may be null).
  explicit TParameter(TParameters* parent = nullptr) noexcept : fParent(parent) {}

  std::string GetName() override { return fName; }
  void SetName(const std::string& name) override { fName = name; }
  Variant* GetPValue() override { return &fValue; }
  Variant GetValue() override { return fValue; }
  void SetValue(const Variant& value) override { fValue = value; }
  std::string GetKind() override { return fKind; }
  void SetKind(const std::string& kind) override { fKind = kind; }
  // False for null, unassigned, clear, a date of 0 or -700000 and empty text.
  bool HasValue() override { return VarHasValue(fValue); }
  void Assign(IParameter* source) override;

  const std::string& Name() const noexcept { return fName; }
  const Variant& ValueRef() const noexcept { return fValue; }
  const std::string& Kind() const noexcept { return fKind; }
  TParameters* Parent() const noexcept { return fParent; }

  // Reads / writes JSON with soPreferText and soJSON (or the given options).
  void FromString(std::string_view text);
  std::string ToString();
  std::string ToString(TSerializationOptions options);

private:
  friend class TParametersJsonRead;  // fills new entries while it parses

  std::string fName;
  Variant fValue;
  std::string fKind;
  TParameters* fParent;  // not owned
};

class TParameters : public Tv8Object,
                    public virtual IListSerialization,
                    public virtual IParameters,
                    public virtual IDirectJsonRead {
public:
  TParameters() = default;

  // IListSerialization (a simple list)
  TObject* _Add() override;
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  int32_t Count() override { return fList.Count(); }
  void Clear() override { fList.Clear(); }
  bool _IsSimpleList() override { return true; }
  // A bare array of parameter objects is read straight into new entries, without the
  // parsed tree between (common/model/parameters_json_read.cpp).
  bool _ReadJsonText(std::string_view text) override;

  // IParameters
  using IParameters::Add;
  void Add(const std::string& name, const Variant& value, bool asBinary = false) override;
  void Add(const std::string& name, const Variant& value, const std::string& kind) override;
  void Add(const std::string& name, TStream* stream) override;
  void Append(IParameters* source) override;
  bool Exists(const std::string& name) override { return Parameter(name) != nullptr; }
  void Delete(const std::string& name) override;
  void FromString(std::string_view text) override;
  std::string ToString() override;
  void Assign(IParameters* source) override;
  void Sort() override;
  RefPtr<IParameter> Get(int32_t index) override { return RefPtr<IParameter>(fList.Get(index)); }
  RefPtr<IParameter> Get(const std::string& name) override { return RefPtr<IParameter>(Parameter(name)); }
  Variant Value(int32_t index) override { return *PValue(index); }
  Variant* PValue(int32_t index) override;
  Variant Value(const std::string& name) override { return *PValue(name); }
  Variant* PValue(const std::string& name) override;
  Variant Value(const std::string& name, const Variant& defaultValue) override;

  // The first entry of that name, or null.
  TParameter* Parameter(std::string_view name) const noexcept;
  // The entry at that position (a valid index expected: EListError otherwise).
  TParameter* Parameter(int32_t index) const { return fList.Get(index); }
  // Appends a copy of the entry (duplicate names allowed).
  void Append(TParameter* parameter);
  // Appends a copy of every entry of the other list, kinds included (duplicates allowed).
  void Append(TParameters* parameters);
  // Copies the entries at first .. last-1 into target with Add(name, value, false);
  // nothing when last <= 0, last > Count, first < 0, first > Count-1 or target is null.
  void SubParams(int32_t first, int32_t last, IParameters* target);
  std::string ToString(TSerializationOptions options);

  // The named entry's value as an object of class T: empty when there is no such entry;
  // a stream receives the value's bytes (rewound); any other class is read from the
  // value's text as JSON (options 33).
  template <class T>
  TSmartPointer<T> Object(const std::string& name) {
    TParameter* p = Parameter(name);
    if (!p) return TSmartPointer<T>();
    TSmartPointer<T> result = TSmartPointer<T>::Make();
    if constexpr (std::is_base_of_v<TStream, T>) {
      TVarUtils::VariantToStream(p->ValueRef(), result.get(), true);
    } else {
      StringToObject(V2Str(p->ValueRef()), result.get(), soPreferText | soJSON);
    }
    return result;
  }

  const TInterfacedObjectList<TParameter>& List() const noexcept { return fList; }

private:
  friend class TParametersJsonRead;  // hands the entries read over to the list

  // Find or append.
  TParameter* Ensure(const std::string& name, bool* created = nullptr);

  TInterfacedObjectList<TParameter> fList;
};

// Sizes the array to Count and copies each entry's name and value.
void ParametersToArray(TParameters* parameters, std::vector<TParameterRec>& array);

}  // namespace velmoran
