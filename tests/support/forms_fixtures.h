// A small family of serializable classes for the binary and XML forms: a single Boolean,
// a text with an integer that declares a default, nested objects three levels deep, and a
// document holding an enumeration, a date, a string list, a simple list ("params") and a
// variant.
#pragma once

#include <string>

#include "common/base/enum_type_info.h"
#include "common/base/interfaced_object.h"
#include "common/containers/interfaced_object_list.h"
#include "common/serialization/published_properties.h"
#include "common/serialization/serialization_context.h"
#include "common/containers/string_list.h"

namespace velmoran::formtest {

enum TShape { shNone, shSquare, shCircle };
VELMORAN_ENUM_NAMES(TShape, "shNone", "shSquare", "shCircle")

class TFlag : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  bool active = false;
};

class TSized : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  std::string name;
  int32_t size = 5;  // declared default 5
};

class TLeaf : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  int32_t x = 0;
};

class TMid : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  TMid() : leaf(New<TLeaf>()) {}
  int32_t v = 0;
  RefPtr<TLeaf> leaf;
};

class TOuter : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  TOuter() : mid(New<TMid>()) {}
  RefPtr<TMid> mid;
};

class TParam : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  std::string name;
  int32_t size = 0;
};

class TParamList : public TInterfacedObject, public virtual IListSerialization {
public:
  TObject* _Add() override { return fList.AddSelf(New<TParam>()); }
  TObject* _Items(int32_t index) override { return fList.Get(index); }
  int32_t Count() override { return fList.Count(); }
  void Clear() override { fList.Clear(); }
  bool _IsSimpleList() override { return true; }
  TParam* Add(std::string name, int32_t size) {
    TParam* p = fList.AddSelf(New<TParam>());
    p->name = std::move(name);
    p->size = size;
    return p;
  }
  TParam* Item(int32_t i) { return fList.Get(i); }

private:
  TInterfacedObjectList<TParam> fList;
};

class TDoc : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  TDoc() : params(New<TParamList>()) {}
  std::string name;
  TShape shape = shNone;
  TDateTime when = NoDate;
  TStringList notes;
  RefPtr<TParamList> params;
  Variant value;
};

class TVarHolder : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  Variant value;
};

}  // namespace velmoran::formtest
