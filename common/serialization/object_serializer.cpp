// TWriter, TReader and the walker operations of TSerializationContext: how published
// properties become elements of a form and how elements become properties again.
#include "common/serialization/object_serializer.h"

#include <map>
#include <mutex>
#include <shared_mutex>
#include <typeinfo>
#include <unordered_map>

#include "common/serialization/bin_serialization_context.h"
#include "common/containers/collection.h"
#include "common/serialization/json_serialization_context.h"
#include "common/containers/string_list.h"
#include "common/serialization/xml_serialization_context.h"

namespace velmoran {

namespace {

struct TEnumConverters {
  TEnumerationToStringFunc ToText;
  TEnumerationFromStringFunc FromText;
};

std::shared_mutex& ConverterLock() {
  static std::shared_mutex lock;
  return lock;
}

std::map<const TEnumTypeInfo*, TEnumConverters>& Converters() {
  static std::map<const TEnumTypeInfo*, TEnumConverters> table;
  return table;
}

// Clears the context however the run ends, so no document is left for the next one.
struct TClearGuard {
  TSerializationContext& Context;
  ~TClearGuard() {
    try {
      Context.Clear();
    } catch (...) {
    }
  }
};

// A cast answered once per class: whether it succeeds and where the target lies from
// the start of the complete object (the same for every object of one class).
struct TCast {
  bool Yes = false;
  ptrdiff_t Offset = 0;
};

// Where an object's TObject lies in its complete object: with that and the dynamic type
// fixed, every cast from it has one answer.
ptrdiff_t SelfOffset(TObject* object) noexcept {
  return reinterpret_cast<char*>(object) - static_cast<char*>(dynamic_cast<void*>(object));
}

template <class To>
TCast Measure(TObject* object) {
  To* to = dynamic_cast<To*>(object);
  if (!to) return {};
  return {true, reinterpret_cast<char*>(to) - static_cast<char*>(dynamic_cast<void*>(object))};
}

// What the walker needs to know of a class, found once per class and thread: the casts
// (the failing ones most of all) compare type names and are the expensive part of a
// small message otherwise.
struct TClassFacts {
  const TPropertyTable* Table = nullptr;
  ptrdiff_t Self = 0;  // of the TObject the casts were measured from
  TCast List;
  TCast Collection;
  TCast Mapper;
  TCast Stream;
  TCast Strings;
  std::string Name;  // ClassName() (demangling is not cheap)
};

struct TFactsKey {
  const std::type_info* Type;
  ptrdiff_t Self;
  bool operator==(const TFactsKey&) const = default;
};

struct TFactsKeyHash {
  size_t operator()(const TFactsKey& k) const noexcept {
    return std::hash<const void*>()(k.Type) ^ (static_cast<size_t>(k.Self) * 0x9E3779B97F4A7C15ull);
  }
};

const TClassFacts& FactsOf(TObject* object) {
  static const TClassFacts none;
  if (!object) return none;
  // The classes of one message take turns: a few recent answers are looked at first.
  struct TRecent {
    TFactsKey Key{nullptr, 0};
    const TClassFacts* Facts = nullptr;
  };
  thread_local TRecent recent[16];
  thread_local std::unordered_map<TFactsKey, TClassFacts, TFactsKeyHash> cache;
  const TFactsKey key{&typeid(*object), SelfOffset(object)};
  const uint64_t mix = (reinterpret_cast<uintptr_t>(key.Type) + static_cast<uintptr_t>(key.Self)) * 0x9E3779B97F4A7C15ull;
  TRecent& slot = recent[mix >> 60];
  if (slot.Key == key) return *slot.Facts;
  auto it = cache.find(key);
  if (it == cache.end()) {
    TClassFacts facts;
    facts.Table = GetPropertyTable(object);
    facts.Self = key.Self;
    facts.List = Measure<IListSerialization>(object);
    facts.Collection = Measure<TCollection>(object);
    facts.Mapper = Measure<ISerialization>(object);
    facts.Stream = Measure<TStream>(object);
    facts.Strings = Measure<TStrings>(object);
    facts.Name = object->ClassName();
    it = cache.emplace(key, std::move(facts)).first;
  }
  slot.Key = key;
  slot.Facts = &it->second;
  return it->second;
}

// The cast that `cast` measured for the object's class; the facts must be the object's.
template <class To>
To* Apply(TObject* object, const TClassFacts& facts, const TCast& cast) noexcept {
  if (!cast.Yes) return nullptr;
  char* complete = reinterpret_cast<char*>(object) - facts.Self;
  return reinterpret_cast<To*>(complete + cast.Offset);
}

IListSerialization* AsList(TObject* object) {
  const TClassFacts& f = FactsOf(object);
  return Apply<IListSerialization>(object, f, f.List);
}
ISerialization* AsMapper(TObject* object) {
  const TClassFacts& f = FactsOf(object);
  return Apply<ISerialization>(object, f, f.Mapper);
}
bool Publishes(TObject* object) {
  const TPropertyTable* table = FactsOf(object).Table;
  return table && !table->Empty();
}

int64_t DeclaredDefault(const TPropInfo& p) noexcept {
  return p.HasDefault() ? static_cast<int64_t>(p.DefaultValue) : 0;
}

[[noreturn]] void RaiseOutOfRange(int64_t value, bool isUnsigned) {
  const std::string text = isUnsigned ? std::to_string(static_cast<uint64_t>(value)) : std::to_string(value);
  throw EConvertError("'" + text + "' is not a valid integer value for this property");
}

[[noreturn]] void RaiseInvalidElement(const std::string& text) {
  throw EConvertError("Invalid property element: " + text);
}

}  // namespace

// ---- Class operations -------------------------------------------------------------------

std::unique_ptr<TSerializationContext> TSerializationContext::Create(TSerializationOptions options) {
  if (options & soXML) return std::make_unique<TOmniXMLSerializationContext>(options);
  if (options & soBinary) return std::make_unique<TBINSerializationContext>(options);
  return std::make_unique<TJSONSerializationContext>(options);
}

void TSerializationContext::RegisterCustomEnumerationConverter(const TEnumTypeInfo* type,
                                                               TEnumerationToStringFunc toText,
                                                               TEnumerationFromStringFunc fromText) {
  if (!type) return;
  std::unique_lock lock(ConverterLock());
  Converters().emplace(type, TEnumConverters{toText, fromText});  // the first one stands
}

bool TSerializationContext::FindCustomEnumerationConverter(const TEnumTypeInfo* type,
                                                           TEnumerationToStringFunc* toText,
                                                           TEnumerationFromStringFunc* fromText) {
  std::shared_lock lock(ConverterLock());
  const auto it = Converters().find(type);
  if (it == Converters().end()) return false;
  if (toText) *toText = it->second.ToText;
  if (fromText) *fromText = it->second.FromText;
  return true;
}

std::string TSerializationContext::ListName(TObject* object) {
  if (auto* mapper = AsMapper(object)) return mapper->_MapProperty("items", true);
  return "items";
}

bool TSerializationContext::ObjectCountsAsList(TObject* object) {
  if (auto* list = AsList(object); list && list->_IsSimpleList()) return true;
  return object && !Publishes(object);
}

TElement TSerializationContext::GetChildElementName(TElement parent, int32_t index, std::string_view& name) {
  TElement child = GetChildElementInfo(parent, index, &fNameInfo);
  name = child ? std::string_view(fNameInfo.Name) : std::string_view();
  return child;
}

std::string TrimShortRight(std::string_view name, char c) {
  while (!name.empty() && name.back() == c) name.remove_suffix(1);
  return std::string(name);
}

// ---- TWriter / TReader -----------------------------------------------------------------

TWriter::TWriter(TSerializationOptions options) : fContext(TSerializationContext::Create(options)) {}

void TWriter::WriteObject(TObject* object, TStream& stream) {
  TClearGuard guard{*fContext};
  fContext->Clear();
  fContext->Prepare(stream, object);
  fContext->SetSignature({"4.0", object ? FactsOf(object).Name : std::string()});
  fContext->WriteObject(nullptr, object);
  fContext->Write(stream, object);
}

TReader::TReader(TSerializationOptions options) : fContext(TSerializationContext::Create(options)) {}

void TReader::ReadObject(TObject* object, TStream& stream) {
  TClearGuard guard{*fContext};
  fContext->Clear();
  fContext->Prepare(stream, object);
  fContext->Read(stream, object);
  TSerializationSignature signature;
  fContext->GetSignature(signature);  // not compared with anything
  fContext->ReadObject(nullptr, object);
}

void TReader::ReadObject(TObject* object, std::string_view text) {
  auto* json = dynamic_cast<TJSONSerializationContext*>(fContext.get());
  if (!json) {
    TMemoryStream stream(text);
    ReadObject(object, stream);
    return;
  }
  // The JSON form parses from the text itself (its own copy), without a stream between.
  TClearGuard guard{*fContext};
  fContext->Clear();
  json->ReadText(text, object);
  TSerializationSignature signature;
  fContext->GetSignature(signature);  // not compared with anything
  fContext->ReadObject(nullptr, object);
}

// ---- Writing ------------------------------------------------------------------------------

void TSerializationContext::WriteObject(TElement element, TObject* object) {
  const TClassFacts& facts = FactsOf(object);
  auto* list = Apply<IListSerialization>(object, facts, facts.List);
  if (list) {
    WriteList(element, list, ListName(object));
  } else if (auto* collection = Apply<TCollection>(object, facts, facts.Collection)) {
    WriteCollection(element, collection, ListName(object));
  }
  if (object && !(list && list->_IsSimpleList())) WriteProperties(element, object, facts.Table, facts.Mapper.Yes);
}

void TSerializationContext::WriteProperties(TElement element, TObject* object) {
  const TClassFacts& facts = FactsOf(object);
  WriteProperties(element, object, facts.Table, facts.Mapper.Yes);
}

void TSerializationContext::WriteProperties(TElement element, TObject* object, const TPropertyTable* table,
                                            bool hasMapper) {
  if (!table) return;
  auto* mapper = hasMapper ? AsMapper(object) : nullptr;
  for (const TPropInfo& p : table->Properties())
    if (p.IsStored(object)) WriteProperty(element, object, mapper, p);
}

void TSerializationContext::WriteList(TElement parent, IListSerialization* list, std::string_view name) {
  const bool ignoreEmpty = IsEffective(soIgnoreEmptyValues);
  if (ignoreEmpty && (!list || list->Count() == 0)) return;
  if (!list) {
    WriteListEnd(WriteListBegin(parent, name, 0, saCollection));
    return;
  }
  const int32_t count = list->Count();
  TElement handle = WriteListBegin(parent, name, count, saCollection);
  const std::string elementName = TrimShortRight(name, 's');
  for (int32_t i = 0; i < count; ++i) {
    TElement e = WriteListElementBegin(handle, elementName, i, saCollectionItem);
    WriteObject(e, list->_Items(i));
    WriteListElementEnd(e);
  }
  WriteListEnd(handle);
}

void TSerializationContext::WriteCollection(TElement parent, TCollection* collection, std::string_view name) {
  const bool ignoreEmpty = IsEffective(soIgnoreEmptyValues);
  if (ignoreEmpty && (!collection || collection->Count() == 0)) return;
  if (!collection) {
    WriteListEnd(WriteListBegin(parent, name, 0, saCollection));
    return;
  }
  const int32_t count = collection->Count();
  TElement handle = WriteListBegin(parent, name, count, saCollection);
  const std::string elementName = TrimShortRight(name, 's');
  for (int32_t i = 0; i < count; ++i) {
    TElement e = WriteListElementBegin(handle, elementName, i, saCollectionItem);
    WriteObject(e, collection->GetItem(i));
    WriteListElementEnd(e);
  }
  WriteListEnd(handle);
}

void TSerializationContext::WritePropertyObject(TElement parent, std::string_view name, TObject* object) {
  const bool ignoreEmpty = IsEffective(soIgnoreEmptyValues);
  const TClassFacts& facts = FactsOf(object);
  auto* list = Apply<IListSerialization>(object, facts, facts.List);
  auto* collection = Apply<TCollection>(object, facts, facts.Collection);
  const bool publishes = facts.Table && !facts.Table->Empty();
  if (ignoreEmpty) {
    if (!object) return;
    if (collection && collection->Count() == 0) return;
    if (!collection && !list && !publishes) return;
  }
  if (list && list->_IsSimpleList()) {
    WriteList(parent, list, name);
    return;
  }
  if (collection && !publishes) {
    WriteCollection(parent, collection, name);
    return;
  }
  TElement block = WriteBlockBegin(parent, name, 1, saClass);
  WriteObject(block, object);
  WriteBlockEnd(block, name);
  if (ignoreEmpty && IsElementEmpty(block)) DeleteBlock(parent, name);
}

void TSerializationContext::WriteProperty(TElement element, TObject* object, ISerialization* mapper,
                                          const TPropInfo& p) {
  if (!(p.HasGetter || p.HasSetter || p.Kind == TTypeKind::Class || p.Kind == TTypeKind::Interface)) return;
  if (!p.HasGetter || !p.IsStored(object)) return;
  const bool ignoreDefaults = IsEffective(soIgnoreDefaults);
  const bool ignoreEmpty = IsEffective(soIgnoreEmptyValues);

  std::string mapped;
  std::string_view name = p.Name;
  auto resolveName = [&] {
    if (mapper) {
      mapped = mapper->_MapProperty(p.Name, true);
      name = mapped;
    }
  };

  if (p.IsOrdinal() || p.Kind == TTypeKind::Int64) {
    const int64_t v = p.Access.GetOrd(object);
    if (ignoreDefaults && p.HasDefault() && v == static_cast<int64_t>(p.DefaultValue)) return;
    if (ignoreEmpty && v == 0 && (!p.HasDefault() || p.DefaultValue == 0)) return;
    resolveName();
    switch (p.Kind) {
      case TTypeKind::Integer:
        if (p.Exact == TExactType::Cardinal)
          WriteCardinal(element, name, static_cast<uint32_t>(v), saValue);
        else
          WriteInteger(element, name, static_cast<int32_t>(v), saValue);
        return;
      case TTypeKind::Int64:
        if (p.Exact == TExactType::UInt64)
          WriteUInt64(element, name, static_cast<uint64_t>(v), saValue);
        else
          WriteInt64(element, name, v, saValue);
        return;
      case TTypeKind::Char:
      case TTypeKind::WChar:
        WriteWideChar(element, name, static_cast<char16_t>(v), saValue);
        return;
      case TTypeKind::Enumeration: {
        if (p.Exact == TExactType::Boolean) {
          WriteBoolean(element, name, v != 0, saValue);
          return;
        }
        TEnumerationToStringFunc toText = nullptr;
        if (FindCustomEnumerationConverter(p.EnumInfo, &toText, nullptr) && toText) {
          WriteUnicodeString(element, name, toText(static_cast<int32_t>(v)), saValue);
        } else if (SupportedOptions() & soPreferText) {
          const std::string_view member = p.EnumInfo ? p.EnumInfo->NameOf(v) : std::string_view();
          if (member.empty())
            WriteUnicodeString(element, name, std::to_string(v), saValue);
          else
            WriteUnicodeString(element, name, member, saValue);
        } else {
          WriteInt64(element, name, v, saValue);
        }
        return;
      }
      case TTypeKind::Set:
        WriteUnicodeString(element, name, SetToString(*p.EnumInfo, static_cast<uint64_t>(v)), saValue);
        return;
      default:
        return;
    }
  }

  switch (p.Kind) {
    case TTypeKind::Float: {
      const double v = p.Access.GetFloat(object);
      if (p.IsDateTime()) {
        if (IsNoDate(v)) return;  // whatever the options
        resolveName();
        WriteDateTime(element, name, v, saValue);
        return;
      }
      if (ignoreEmpty && v == 0) return;
      resolveName();
      WriteDouble(element, name, v, saValue);
      return;
    }
    case TTypeKind::String:
    case TTypeKind::LString:
    case TTypeKind::WString:
    case TTypeKind::UString: {
      std::string copy;
      const std::string* peek = p.Access.PeekStr ? p.Access.PeekStr(object) : nullptr;
      if (!peek) {
        copy = p.Access.GetStr(object);
        peek = &copy;
      }
      const std::string& v = *peek;
      if (ignoreEmpty) {
        const bool ansi = p.Kind == TTypeKind::String || p.Kind == TTypeKind::LString;
        if (v.empty() || (ansi && v[0] == '\0')) return;
      }
      resolveName();
      if (p.Kind == TTypeKind::WString)
        WriteWideString(element, name, v, saValue);
      else if (p.Kind == TTypeKind::UString)
        WriteUnicodeString(element, name, v, saValue);
      else
        WriteAnsiString(element, name, v, saValue);
      return;
    }
    case TTypeKind::Variant: {
      Variant copy;
      const Variant* peek = p.Access.PeekVar ? p.Access.PeekVar(object) : nullptr;
      if (!peek) {
        copy = p.Access.GetVar(object);
        peek = &copy;
      }
      const Variant& v = *peek;
      if (ignoreEmpty && v.IsEmpty()) return;
      resolveName();
      WriteVariant(element, name, v, saValue);
      return;
    }
    case TTypeKind::DynArray: {
      const Variant v = p.Access.GetVar(object);
      if (ignoreEmpty && v.ArrayCount() == 0) return;
      resolveName();
      WriteVariant(element, name, v, saValue);
      return;
    }
    case TTypeKind::Class: {
      TObject* obj = p.Access.GetObj(object);
      resolveName();
      const TClassFacts& facts = FactsOf(obj);
      if (auto* stream = Apply<TStream>(obj, facts, facts.Stream)) {
        const int64_t size = stream->Size();
        if (size == 0) {
          if (!ignoreEmpty) WriteUnicodeString(element, name, std::string_view(), saValue);
          return;
        }
        if (size > UINT32_MAX) throw ESerializationError("Serialization: stream too large");
        std::string buffer(static_cast<size_t>(size), '\0');
        stream->SetPosition(0);
        stream->ReadBuffer(buffer.data(), size);
        stream->SetPosition(0);
        WriteBytes(element, name, buffer.data(), static_cast<uint32_t>(size), saValue);
        return;
      }
      if (auto* strings = Apply<TStrings>(obj, facts, facts.Strings)) {
        if (ignoreEmpty && strings->Count() == 0) return;
        TElement block = WriteBlockBegin(element, name, strings->Count(), saClass);
        for (int32_t i = 0; i < strings->Count(); ++i)
          WriteUnicodeString(block, "item" + std::to_string(i), strings->Get(i), saValue);
        WriteBlockEnd(block, name);
        return;
      }
      WritePropertyObject(element, name, obj);
      return;
    }
    case TTypeKind::Interface: {
      RefPtr<IInterface> intf = p.Access.GetIntf(object);
      auto* list = dynamic_cast<IListSerialization*>(intf.get());
      if (!list) return;
      if (ignoreEmpty && list->Count() == 0) return;
      resolveName();
      TElement written;
      if (list->_IsSimpleList()) {
        const int32_t count = list->Count();
        written = WriteListBegin(element, name, count, saList);
        const std::string elementName = TrimShortRight(name, 's');
        for (int32_t i = 0; i < count; ++i) {
          TElement e = WriteListElementBegin(written, elementName, i, saCollectionItem);
          WriteObject(e, list->_Items(i));
          WriteListElementEnd(e);
        }
        WriteListEnd(written);
      } else {
        written = WriteBlockBegin(element, name, 1, saClass);
        WriteObject(written, dynamic_cast<TObject*>(list));
        WriteBlockEnd(written, name);
      }
      if (ignoreEmpty && IsElementEmpty(written)) DeleteBlock(element, name);
      return;
    }
    default:
      return;  // methods, records, static arrays, class references, pointers, procedures
  }
}

// ---- Reading ------------------------------------------------------------------------------

void TSerializationContext::ReadObject(TElement element, TObject* object) {
  const TClassFacts& facts = FactsOf(object);
  if (auto* list = Apply<IListSerialization>(object, facts, facts.List)) {
    ReadList(element, list, ListName(object));
  } else if (auto* collection = Apply<TCollection>(object, facts, facts.Collection)) {
    ReadCollection(element, collection, ListName(object));
  }
  if (object) ReadProperties(element, object, facts.Table, facts.Mapper.Yes);
}

void TSerializationContext::ReadList(TElement parent, IListSerialization* list, std::string_view name) {
  list->Clear();
  int32_t count = 0;
  TElement handle = ReadListBegin(parent, name, count);
  if (!handle) return;
  for (int32_t i = 0; i < count; ++i) {
    TElement e = ReadListElementBegin(handle, i);
    if (!e) continue;
    ReadObject(e, list->_Add());
    ReadListElementEnd(handle);
  }
  ReadListEnd(parent);
}

void TSerializationContext::ReadCollection(TElement parent, TCollection* collection, std::string_view name) {
  collection->BeginUpdate();
  struct TEndUpdate {
    TCollection* c;
    ~TEndUpdate() { c->EndUpdate(); }
  } endUpdate{collection};
  collection->Clear();
  int32_t count = 0;
  TElement handle = ReadListBegin(parent, name, count);
  if (!handle) return;
  collection->SetCapacity(count);
  for (int32_t i = 0; i < count; ++i) {
    TElement e = ReadListElementBegin(handle, i);
    if (!e) continue;
    ReadObject(e, collection->Add());
    ReadListElementEnd(handle);
  }
  ReadListEnd(parent);
}

namespace {

// Reads a simple list held by a property from the list element named `name`.
void ReadSimpleList(TSerializationContext& ctx, TElement element, IListSerialization* list,
                    std::string_view name) {
  list->Clear();
  int32_t count = 0;
  TElement handle = ctx.ReadListBegin(element, name, count);
  if (handle) {
    for (int32_t i = 0; i < count; ++i) {
      TElement e = ctx.ReadListElementBegin(handle, i);
      if (!e) continue;
      ctx.ReadObject(e, list->_Add());
      ctx.ReadListElementEnd(handle);
    }
  }
  ctx.ReadListEnd(element);
}

}  // namespace

void TSerializationContext::ReadProperties(TElement element, TObject* object) {
  const TClassFacts& facts = FactsOf(object);
  ReadProperties(element, object, facts.Table, facts.Mapper.Yes);
}

void TSerializationContext::ReadProperties(TElement element, TObject* object, const TPropertyTable* table,
                                           bool hasMapper) {
  if (!table) return;
  auto* mapper = hasMapper ? AsMapper(object) : nullptr;
  const auto& props = table->Properties();
  // Matched properties: a bit mask for the usual small tables, a vector beyond 64.
  uint64_t matchedBits = 0;
  size_t matchedCount = 0;  // of the first 64
  std::vector<bool> matchedMore(props.size() > 64 ? props.size() : 0, false);
  TSerializationChildElementInfo info;  // filled only where a property needs more than the name
  size_t hint = 0;

  for (int32_t index = 0;; ++index) {
    std::string_view name;
    TElement child = GetChildElementName(element, index, name);
    if (!child) break;
    int32_t at;
    if (mapper)
      at = table->IndexOf(mapper->_MapProperty(std::string(name), false), hint);
    else
      at = table->IndexOf(name, hint);
    if (at < 0) continue;
    if (at < 64) {
      const uint64_t bit = uint64_t{1} << at;
      matchedCount += (matchedBits & bit) == 0;
      matchedBits |= bit;
    } else
      matchedMore[static_cast<size_t>(at)] = true;
    hint = static_cast<size_t>(at) + 1;
    const TPropInfo& p = props[static_cast<size_t>(at)];
    if (!p.HasGetter || !(p.HasSetter || p.Kind == TTypeKind::Class || p.Kind == TTypeKind::Interface))
      continue;

    // Every value starts at the property's default: a present element that the form
    // cannot read (a Boolean that is no true or false, an empty character) stores it.
    switch (p.Kind) {
      case TTypeKind::Integer: {
        if (p.Exact == TExactType::Cardinal) {
          uint32_t v = static_cast<uint32_t>(DeclaredDefault(p));
          if (ReadCardinal(element, index, v)) p.Access.SetOrd(object, v);
        } else {
          int32_t v = static_cast<int32_t>(DeclaredDefault(p));
          if (ReadInteger(element, index, v)) {
            if (v < p.MinValue || v > p.MaxValue) RaiseOutOfRange(v, false);
            p.Access.SetOrd(object, v);
          }
        }
        break;
      }
      case TTypeKind::Int64: {
        if (p.Exact == TExactType::UInt64) {
          uint64_t v = static_cast<uint64_t>(DeclaredDefault(p));
          if (ReadUInt64(element, index, v)) p.Access.SetOrd(object, static_cast<int64_t>(v));
        } else {
          int64_t v = DeclaredDefault(p);
          if (ReadInt64(element, index, v)) p.Access.SetOrd(object, v);
        }
        break;
      }
      case TTypeKind::Char: {
        char v = static_cast<char>(DeclaredDefault(p));
        if (ReadAnsiChar(element, index, v)) p.Access.SetOrd(object, static_cast<unsigned char>(v));
        break;
      }
      case TTypeKind::WChar: {
        char16_t v = static_cast<char16_t>(DeclaredDefault(p));
        if (ReadWideChar(element, index, v)) p.Access.SetOrd(object, v);
        break;
      }
      case TTypeKind::Enumeration: {
        if (p.Exact == TExactType::Boolean) {
          bool v = DeclaredDefault(p) != 0;
          if (ReadBoolean(element, index, v)) p.Access.SetOrd(object, v ? 1 : 0);
          break;
        }
        TEnumerationFromStringFunc fromText = nullptr;
        const bool custom = FindCustomEnumerationConverter(p.EnumInfo, nullptr, &fromText) && fromText;
        if (custom || (SupportedOptions() & soPreferText)) {
          std::string text;
          if (!ReadUnicodeString(element, index, text)) break;
          const int64_t v = custom ? fromText(text) : (p.EnumInfo ? p.EnumInfo->ValueOf(text) : -1);
          if (v < p.MinValue || v > p.MaxValue) RaiseInvalidElement(text);
          p.Access.SetOrd(object, v);
        } else {
          int64_t v = DeclaredDefault(p);
          if (ReadInt64(element, index, v)) {
            if (v < p.MinValue || v > p.MaxValue) RaiseInvalidElement(std::to_string(v));
            p.Access.SetOrd(object, v);
          }
        }
        break;
      }
      case TTypeKind::Set: {
        std::string text;
        if (!ReadUnicodeString(element, index, text)) break;
        uint64_t bits = 0;
        std::string bad;
        if (!StringToSet(*p.EnumInfo, text, bits, bad)) RaiseInvalidElement(bad);
        p.Access.SetOrd(object, static_cast<int64_t>(bits));
        break;
      }
      case TTypeKind::Float: {
        if (p.IsDateTime()) {
          TDateTime v = NoDate;
          if (ReadDateTime(element, index, v)) p.Access.SetFloat(object, v);
        } else {
          double v = 0;
          if (ReadDouble(element, index, v)) p.Access.SetFloat(object, v);
        }
        break;
      }
      case TTypeKind::String:
      case TTypeKind::LString:
      case TTypeKind::WString:
      case TTypeKind::UString: {
        if (std::string* in = p.Access.InPlaceStr(object)) {
          // A field is read in place: every form assigns it only once the value is read.
          std::string& field = *in;
          if (p.Kind == TTypeKind::WString)
            ReadWideString(element, index, field);
          else if (p.Kind == TTypeKind::UString)
            ReadUnicodeString(element, index, field);
          else
            ReadAnsiString(element, index, field);
          break;
        }
        std::string v;
        TElement got;
        if (p.Kind == TTypeKind::WString)
          got = ReadWideString(element, index, v);
        else if (p.Kind == TTypeKind::UString)
          got = ReadUnicodeString(element, index, v);
        else
          got = ReadAnsiString(element, index, v);
        if (got) p.Access.SetStr(object, std::move(v));
        break;
      }
      case TTypeKind::Variant:
      case TTypeKind::DynArray: {
        if (Variant* in = p.Access.InPlaceVar(object)) {
          // An empty field is read in place; it ends as an empty value would have.
          Variant& field = *in;
          if (field.IsEmpty()) {
            ReadVariant(element, index, field);
            break;
          }
        }
        Variant v;
        if (ReadVariant(element, index, v)) p.Access.SetVar(object, std::move(v));
        break;
      }
      case TTypeKind::Class: {
        TObject* obj = p.Access.GetObj(object);
        if (!obj) break;  // a null object is left alone
        const TClassFacts& facts = FactsOf(obj);
        if (auto* stream = Apply<TStream>(obj, facts, facts.Stream)) {
          std::string bytes;
          if (!ReadBytes(element, index, bytes)) break;
          if (!bytes.empty()) {
            stream->SetPosition(0);
            stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
            // Older, longer content must not survive behind the new one.
            stream->SetSize(static_cast<int64_t>(bytes.size()));
            stream->SetPosition(0);
          } else {
            stream->SetSize(0);
          }
          break;
        }
        if (auto* strings = Apply<TStrings>(obj, facts, facts.Strings)) {
          GetChildElementInfo(element, index, &info);
          TElement block = ReadBlockBegin(child);
          strings->SetCapacity(strings->Count() + info.Count);
          for (int32_t i = 0;; ++i) {
            std::string line;
            if (!ReadUnicodeString(block, i, line)) break;
            strings->Add(std::move(line));
          }
          ReadBlockEnd(block);
          break;
        }
        if (auto* list = Apply<IListSerialization>(obj, facts, facts.List); list && list->_IsSimpleList()) {
          ReadSimpleList(*this, element, list, std::string(name));
          break;
        }
        if (auto* collection = Apply<TCollection>(obj, facts, facts.Collection);
            collection && !(facts.Table && !facts.Table->Empty())) {
          ReadCollection(element, collection, std::string(name));
          break;
        }
        TElement block = ReadBlockBegin(child);
        ReadObject(block, obj);
        ReadBlockEnd(block);
        break;
      }
      case TTypeKind::Interface: {
        RefPtr<IInterface> intf = p.Access.GetIntf(object);
        auto* list = dynamic_cast<IListSerialization*>(intf.get());
        if (!list) break;
        if (list->_IsSimpleList()) {
          ReadSimpleList(*this, element, list, std::string(name));
        } else {
          TElement block = ReadBlockBegin(child);
          ReadList(block, list, ListName(dynamic_cast<TObject*>(list)));
          ReadBlockEnd(block);
        }
        break;
      }
      default:
        break;
    }
  }
  if (props.size() <= 64 && matchedCount == props.size()) return;
  ResetUnmatched(object, [&](size_t i) { return i < 64 ? ((matchedBits >> i) & 1u) != 0 : bool(matchedMore[i]); });
}

void TSerializationContext::_InitializeProperties(TObject* object, const std::vector<bool>* matched) {
  ResetUnmatched(object, [matched](size_t i) { return matched && i < matched->size() && (*matched)[i]; });
}

template <class IsMatched>
void TSerializationContext::ResetUnmatched(TObject* object, const IsMatched& isMatched) {
  const TPropertyTable* table = FactsOf(object).Table;
  if (!table) return;
  const auto& props = table->Properties();
  for (size_t i = 0; i < props.size(); ++i) {
    if (isMatched(i)) continue;
    const TPropInfo& p = props[i];
    if (!p.IsStored(object)) continue;
    // Objects and interfaces are reset in place, so they need no setter.
    if (!p.HasSetter && p.Kind != TTypeKind::Class && p.Kind != TTypeKind::Interface) continue;
    switch (p.Kind) {
      case TTypeKind::Integer:
      case TTypeKind::Char:
      case TTypeKind::Enumeration:
      case TTypeKind::Set:
      case TTypeKind::WChar:
      case TTypeKind::Int64:
        p.Access.SetOrd(object, DeclaredDefault(p));
        break;
      case TTypeKind::Float:
        p.Access.SetFloat(object, p.IsDateTime() ? NoDate : 0.0);
        break;
      case TTypeKind::String:
      case TTypeKind::LString:
      case TTypeKind::WString:
      case TTypeKind::UString:
        p.Access.SetStr(object, std::string());
        break;
      case TTypeKind::Variant:
      case TTypeKind::DynArray:
        p.Access.SetVar(object, Variant());
        break;
      case TTypeKind::Class: {
        TObject* obj = p.Access.GetObj(object);
        if (!obj) break;
        const TClassFacts& facts = FactsOf(obj);
        if (auto* strings = Apply<TStrings>(obj, facts, facts.Strings))
          strings->Clear();
        else if (auto* stream = Apply<TStream>(obj, facts, facts.Stream))
          stream->SetSize(0);
        else if (auto* collection = Apply<TCollection>(obj, facts, facts.Collection))
          collection->Clear();
        else if (auto* list = Apply<IListSerialization>(obj, facts, facts.List))
          list->Clear();
        _InitializeProperties(obj, nullptr);
        break;
      }
      case TTypeKind::Interface: {
        RefPtr<IInterface> intf = p.Access.GetIntf(object);
        if (auto* list = dynamic_cast<IListSerialization*>(intf.get())) list->Clear();
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace velmoran
