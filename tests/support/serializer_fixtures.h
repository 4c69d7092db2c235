// A small family of serializable test classes covering every property kind the walker
// knows: ordinals, enumerations, sets, floating point, dates, texts, variants, dynamic
// arrays, a string list, a byte stream, a nested object, a simple list held as an object
// and as an interface, and an interface that is no list.
#pragma once

#include <string>
#include <vector>

#include "common/base/enum_type_info.h"
#include "common/base/interfaced_object.h"
#include "common/containers/interfaced_object_list.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"
#include "common/containers/string_list.h"
#include "platform/stream.h"

namespace velmoran::test {

enum TColor { clRed, clGreen, clBlue };
VELMORAN_ENUM_NAMES(TColor, "clRed", "clGreen", "clBlue")

class TItem : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  int32_t a = 0;
  std::string s;
};

class IItems : public virtual IListSerialization {};

class TItems : public TInterfacedObject, public virtual IItems {
public:
  TObject* _Add() override { return fList.AddSelf(New<TItem>()); }
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  int32_t Count() override { return fList.Count(); }
  void Clear() override { fList.Clear(); }
  bool _IsSimpleList() override { return true; }
  TItem* Add(int32_t a, std::string s = {}) {
    TItem* item = fList.AddSelf(New<TItem>());
    item->a = a;
    item->s = std::move(s);
    return item;
  }
  TItem* Item(int32_t i) { return fList.Get(i); }

private:
  TInterfacedObjectList<TItem> fList;
};

class TNested : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  int32_t value = 0;
  std::string text;
};

// An interface that is no list: never written nor read.
class IOpaque : public virtual IInterface {};
class TOpaque : public TInterfacedObject, public virtual IOpaque {};

class TRich : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES

  TRich() : nested(New<TNested>()), list(New<TItems>()), ilist(New<TItems>()) {}

  int32_t i32 = 0;
  uint32_t card = 0;
  int64_t i64 = 0;
  uint64_t u64 = 0;
  int16_t small = 0;
  bool flag = false;
  int32_t withDefault = 5;  // declared default 5
  int32_t seven = 7;        // declared default 7
  TColor color = clRed;
  TSet<TColor> colors;
  double real = 0;
  TDateTime when = NoDate;
  std::string name;
  std::string ansi;
  char16_t ch = 0;
  Variant value;
  std::vector<int32_t> numbers;
  TStringList lines;
  TMemoryStream data;
  RefPtr<TNested> nested;
  RefPtr<TItems> list;
  RefPtr<IItems> ilist;
  RefPtr<IOpaque> opaque;
};

// A non-simple list: a block holding "items" next to its own properties.
class TBlockList : public TInterfacedObject, public virtual IListSerialization, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  TObject* _Add() override { return fList.AddSelf(New<TItem>()); }
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  int32_t Count() override { return fList.Count(); }
  void Clear() override { fList.Clear(); }
  bool _IsSimpleList() override { return false; }
  TItem* Add(int32_t a) {
    TItem* item = fList.AddSelf(New<TItem>());
    item->a = a;
    return item;
  }
  std::string title;

private:
  TInterfacedObjectList<TItem> fList;
};

// Maps its property names: "caption" travels as "Title".
class TMapped : public TInterfacedObject, public virtual ISerialization, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  std::string _MapProperty(const std::string& name, bool toElement) override {
    if (toElement) return name == "caption" ? "Title" : name;
    return name == "Title" ? "caption" : name;
  }
  std::string caption;
  int32_t size = 0;
};

}  // namespace velmoran::test
