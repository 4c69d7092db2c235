// TWriter, TReader and the walker operations of TSerializationContext: how published
// properties become elements of a form and how elements become properties again.
#include "common/serialization/object_serializer.h"

#include <cstring>
#include <map>
#include <optional>
#include <typeinfo>
#include <unordered_map>

#include "common/serialization/bin_serialization_context.h"
#include "common/containers/collection.h"
#include "common/serialization/direct_json_read.h"
#include "common/serialization/json_serialization_context.h"
#include "common/containers/string_list.h"
#include "common/serialization/xml_serialization_context.h"
#include "platform/mutex.h"

namespace velmoran {

namespace {

// Either pointer may be null: FindCustomEnumerationConverter hands both out as registered, and
// WriteEnumeration and ReadEnumerationProperty test the one they need before calling it. A type
// registered with only one converter uses the built-in form in the other direction.
struct TEnumConverters {
  TEnumerationToStringFunc ToText;
  TEnumerationFromStringFunc FromText;
};

// The registered converters, per enumeration type: written when a type registers, read by
// every walk that meets an enumeration.
struct TConverterTable {
  TSharedMutex Lock;
  std::map<const TEnumTypeInfo*, TEnumConverters> Converters GUARDED_BY(Lock);
};

// The table is a function-local static, built on the first call, with the language guarding that
// construction against concurrent callers. Static initialisers of other translation units can
// therefore register converters whatever order they run in.
TConverterTable& ConverterTable() {
  static TConverterTable table;
  return table;
}

// Clears the context however the run ends, so no document is left for the next one.
struct TClearGuard {
  TSerializationContext& Context;
  ~TClearGuard() {
    // A destructor is noexcept by default, so an exception leaving Clear() would end the program,
    // also when the guard runs while another exception unwinds. Swallowing it lets the error that
    // ended the run reach the caller.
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
  // dynamic_cast to void* gives the start of the most derived object, which works only because
  // TObject is polymorphic. If the TObject part begins 16 bytes into its object, the result is 16.
  return reinterpret_cast<char*>(object) - static_cast<char*>(dynamic_cast<void*>(object));
}

// Runs the real dynamic_cast once and keeps the answer as a distance, which Apply replays for
// other objects of the same class. A target 40 bytes into the complete object gives {true, 40}; a
// failed cast gives {false, 0}, whose offset must not be used.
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

// The type alone is not enough as a key: a class can contain more than one TObject part, and each
// of them has its own Self.
struct TFactsKey {
  const std::type_info* Type;
  ptrdiff_t Self;
  bool operator==(const TFactsKey&) const = default;
};

struct TFactsKeyHash {
  size_t operator()(const TFactsKey& k) const noexcept {
    // Small offsets differ only in their low bits, so the multiplication spreads them over the
    // whole word before they are mixed with the type's address. With Self at 0 the hash is that of
    // the pointer alone.
    return std::hash<const void*>()(k.Type) ^ (static_cast<size_t>(k.Self) * 0x9E3779B97F4A7C15ull);
  }
};

// Looks in three places, cheapest first: the last class answered, a 16-slot table of recent
// classes, then the map, which is filled on a miss. Everything is thread_local, so no lock is
// needed and each thread measures a class for itself. A null object gets empty facts in which
// every cast fails, so callers need no null test before Apply. The reference stays valid for the
// life of the thread, because entries are not erased.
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
  // The virtual-table pointer of the TObject part names both the class and where that part
  // lies in it (each base part of a class has a table of its own), so the last class
  // answered is recognised by it alone.
  thread_local const void* lastTable = nullptr;
  thread_local const TClassFacts* lastFacts = nullptr;
  const void* table;
  // This reads the first pointer-sized bytes of the TObject part, so it depends on the
  // virtual-table pointer lying there, as it does in the common C++ ABIs. Copying the bytes avoids
  // reading the object through an unrelated pointer type.
  std::memcpy(&table, static_cast<const void*>(object), sizeof table);
  // On a thread's first call lastTable is null, which the table pointer of a live object is not,
  // so lastFacts is not dereferenced before it has been set.
  if (table == lastTable) return *lastFacts;
  const TFactsKey key{&typeid(*object), SelfOffset(object)};
  const uint64_t mix = (reinterpret_cast<uintptr_t>(key.Type) + static_cast<uintptr_t>(key.Self)) * 0x9E3779B97F4A7C15ull;
  // The top four bits of the 64-bit product give a number from 0 to 15, exactly the range of the
  // 16 slots; a product starting with hex B picks slot 11. Changing the size of the table means
  // changing this shift too. Classes that share a slot simply replace each other.
  TRecent& slot = recent[mix >> 60];
  // An unused slot holds a null type and so equals no real key; its null Facts pointer cannot be
  // returned from here.
  if (slot.Key == key) {
    lastTable = table;
    lastFacts = slot.Facts;
    return *slot.Facts;
  }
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
    // std::unordered_map keeps its elements in place when it rehashes, so the pointers held in the
    // slots and in lastFacts survive later insertions. A container that moves its elements would
    // leave them dangling.
    it = cache.emplace(key, std::move(facts)).first;
  }
  slot.Key = key;
  slot.Facts = &it->second;
  lastTable = table;
  lastFacts = &it->second;
  return it->second;
}

// The cast that `cast` measured for the object's class; the facts must be the object's.
template <class To>
To* Apply(TObject* object, const TClassFacts& facts, const TCast& cast) noexcept {
  // This test must come before the arithmetic: for a null object the facts say no to every cast,
  // and the function returns here without computing an address. Otherwise, with the object at
  // address 1016, Self 16 and Offset 40, the complete object starts at 1000 and the target lies at
  // 1040.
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

// A property without a declared default counts as having 0. ReadProperty's helpers start from this
// value and ResetUnmatched stores it, so both agree on what a missing ordinal means.
int64_t DeclaredDefault(const TPropInfo& p) noexcept {
  return p.HasDefault() ? static_cast<int64_t>(p.DefaultValue) : 0;
}

[[noreturn]] void RaiseOutOfRange(int64_t value, bool isUnsigned) {
  // The same 64 bits read differently by sign: -1 prints as "-1", or as "18446744073709551615"
  // when treated as unsigned.
  const std::string text = isUnsigned ? std::to_string(static_cast<uint64_t>(value)) : std::to_string(value);
  throw EConvertError("'" + text + "' is not a valid integer value for this property");
}

[[noreturn]] void RaiseInvalidElement(const std::string& text) {
  throw EConvertError("Invalid property element: " + text);
}

}  // namespace

// ---- Class operations -------------------------------------------------------------------

std::unique_ptr<TSerializationContext> TSerializationContext::Create(TSerializationOptions options) {
  // The order of the tests settles conflicting options: soXML wins over soBinary, and JSON is the
  // form when neither is set.
  if (options & soXML) return std::make_unique<TOmniXMLSerializationContext>(options);
  if (options & soBinary) return std::make_unique<TBINSerializationContext>(options);
  return std::make_unique<TJSONSerializationContext>(options);
}

// Takes the exclusive lock, while lookups share it. The address of the type information is the key
// and entries are not removed, so the type must live as long as lookups can happen. A null type is
// ignored.
void TSerializationContext::RegisterCustomEnumerationConverter(const TEnumTypeInfo* type,
                                                               TEnumerationToStringFunc toText,
                                                               TEnumerationFromStringFunc fromText) {
  if (!type) return;
  TConverterTable& table = ConverterTable();
  TSharedMutexLock lock(table.Lock);
  table.Converters.emplace(type, TEnumConverters{toText, fromText});  // the first one stands
}

// A result of true means only that the type is registered; the converter handed out can still be
// null, so callers test it as well. Pass null for a direction that is not wanted. On false the
// outputs keep what they held. The pointers are copied out under the lock and called after it is
// released, so a slow converter does not hold up registration.
bool TSerializationContext::FindCustomEnumerationConverter(const TEnumTypeInfo* type,
                                                           TEnumerationToStringFunc* toText,
                                                           TEnumerationFromStringFunc* fromText) {
  TConverterTable& table = ConverterTable();
  TSharedMutexReadLock lock(table.Lock);
  const auto it = table.Converters.find(type);
  if (it == table.Converters.end()) return false;
  if (toText) *toText = it->second.ToText;
  if (fromText) *fromText = it->second.FromText;
  return true;
}

// Gives the element name under which an object's own items are stored: "items", or what the
// object's mapper makes of it. Writing and reading both ask here, which is what lets ReadObject
// find the list that WriteObject wrote. A null object gives "items".
std::string TSerializationContext::ListName(TObject* object) {
  if (auto* mapper = AsMapper(object)) return mapper->_MapProperty("items", true);
  return "items";
}

// True for a simple list, and also for a non-null object that publishes nothing, whether or not it
// holds items. Null gives false.
bool TSerializationContext::ObjectCountsAsList(TObject* object) {
  if (auto* list = AsList(object); list && list->_IsSimpleList()) return true;
  return object && !Publishes(object);
}

// The name is a view into fNameInfo, which the next call overwrites, including calls made while
// nested objects are read. It must be used or copied before going deeper; ReadItems passes it to
// ReadListBegin before reading the first item.
TElement TSerializationContext::GetChildElementName(TElement parent, int32_t index, std::string_view& name) {
  TElement child = GetChildElementInfo(parent, index, &fNameInfo);
  name = child ? std::string_view(fNameInfo.Name) : std::string_view();
  return child;
}

// Removes every trailing c, not just one: with 's', "items" becomes "item", "class" becomes "cla"
// and "s" becomes an empty string.
std::string TrimShortRight(std::string_view name, char c) {
  while (!name.empty() && name.back() == c) name.remove_suffix(1);
  return std::string(name);
}

// ---- TWriter / TReader -----------------------------------------------------------------

TWriter::TWriter(TSerializationOptions options) : fContext(TSerializationContext::Create(options)) {}

// The signature is set before the walk and carries the class name, or an empty one for a null
// object. The null element passed on stands for the top of the document, which has no parent
// element.
void TWriter::WriteDocument(TObject* object) {
  fContext->SetSignature({"4.0", object ? FactsOf(object).Name : std::string()});
  fContext->WriteObject(nullptr, object);
}

// The order matters: Clear drops what an earlier use left, Prepare sees the stream before elements
// are built, WriteDocument builds them in the context, and only Write puts them out. If the walk
// throws, Write is not reached and the guard still empties the context.
void TWriter::WriteObject(TObject* object, TStream& stream) {
  TClearGuard guard{*fContext};
  fContext->Clear();
  fContext->Prepare(stream, object);
  WriteDocument(object);
  fContext->Write(stream, object);
}

std::string TWriter::WriteText(TObject* object) {
  auto* json = dynamic_cast<TJSONSerializationContext*>(fContext.get());
  if (!json) {
    TMemoryStream stream;
    WriteObject(object, stream);
    return stream.ToString();
  }
  // The JSON form hands its text over without a stream between.
  TClearGuard guard{*fContext};
  // This path calls neither Prepare nor Write, since both work on a stream; the text is taken from
  // the context before the guard clears it.
  fContext->Clear();
  WriteDocument(object);
  return json->WriteText(object);
}

TReader::TReader(TSerializationOptions options) : fContext(TSerializationContext::Create(options)) {}

// Read must fill the context before the signature can be asked for or the walk can start.
// Properties are set one by one as their elements are met, so an exception halfway leaves the
// object with some new values and some old ones.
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
  // A class that reads its usual documents itself is asked first.
  if (auto* direct = dynamic_cast<IDirectJsonRead*>(object); direct && direct->_ReadJsonText(text)) return;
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
  // The mapper is looked up once per object rather than once per property. Elements appear in
  // table order, which ReadProperties uses to guess where the next match lies.
  auto* mapper = hasMapper ? AsMapper(object) : nullptr;
  for (const TPropInfo& p : table->Properties()) WriteProperty(element, object, mapper, p);
}

namespace {

// Writes a list element with one element per item, named after the list without its
// trailing "s"; returns the list's handle. The list carries the given attributes (saList for
// a list held in an interface property, saCollection for the others), each item
// saCollectionItem.
template <class ItemAt>
TElement WriteItems(TSerializationContext& ctx, TElement parent, std::string_view name, int32_t count,
                    TSerializationAtributes listAttributes, const ItemAt& itemAt) {
  // A list named "Orders" with two items gives the list element and two elements named "Order",
  // with indexes 0 and 1. The handle goes back to the caller so that WriteInterfaceProperty can
  // ask afterwards whether anything was written.
  TElement handle = ctx.WriteListBegin(parent, name, count, listAttributes);
  const std::string elementName = TrimShortRight(name, 's');
  for (int32_t i = 0; i < count; ++i) {
    TElement e = ctx.WriteListElementBegin(handle, elementName, i, {saCollectionItem});
    ctx.WriteObject(e, itemAt(i));
    ctx.WriteListElementEnd(e);
  }
  ctx.WriteListEnd(handle);
  return handle;
}

}  // namespace

void TSerializationContext::WriteList(TElement parent, IListSerialization* list, std::string_view name) {
  // A null list counts as one with no items: it is left out under soIgnoreEmptyValues and
  // otherwise written as an empty list element. The item function is then not called, so the null
  // pointer is not followed.
  const int32_t count = list ? list->Count() : 0;
  if (count == 0 && IsEffective(soIgnoreEmptyValues)) return;
  WriteItems(*this, parent, name, count, {saCollection}, [list](int32_t i) { return list->_Items(i); });
}

void TSerializationContext::WriteCollection(TElement parent, TCollection* collection, std::string_view name) {
  const int32_t count = collection ? collection->Count() : 0;
  if (count == 0 && IsEffective(soIgnoreEmptyValues)) return;
  WriteItems(*this, parent, name, count, {saCollection}, [collection](int32_t i) { return collection->GetItem(i); });
}

// Chooses between two shapes. A simple list, or a collection that publishes nothing, becomes a
// list element directly under the parent. Anything else gets a block, in which its items and its
// properties stand side by side. ReadClassProperty makes the same choice, so a change here must be
// made there too. Without soIgnoreEmptyValues a null object becomes an empty block.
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
  TElement block = WriteBlockBegin(parent, name, 1, {saClass});
  WriteObject(block, object);
  WriteBlockEnd(block, name);
  // Whether a block is empty shows only after writing, because each property inside decides for
  // itself whether to be left out. An object whose properties were all skipped thus leaves no
  // element behind.
  if (ignoreEmpty && IsElementEmpty(block)) DeleteBlock(parent, name);
}

namespace {

// One property being written: where, from which object, and its element name, which the
// mapper gives only once a value is known to be written.
class TPropertyWrite {
public:
  TPropertyWrite(TSerializationContext& ctx, TElement element, TObject* object, ISerialization* mapper,
                 const TPropInfo& p)
      : Ctx(ctx), Element(element), Object(object), P(p), IgnoreDefaults(ctx.IsEffective(soIgnoreDefaults)),
        IgnoreEmpty(ctx.IsEffective(soIgnoreEmptyValues)), fMapper(mapper) {}

  // The view points into the property's own name or into fMapped, so it holds as long as this
  // object does. The mapped name is kept after the first call, so writers that need it twice, for
  // the begin and the end of a block, get the same text and ask the mapper once.
  std::string_view Name() {
    if (!fMapper) return P.Name;
    if (!fMapped) fMapped = fMapper->_MapProperty(P.Name, true);
    return *fMapped;
  }

  TSerializationContext& Ctx;
  const TElement Element;
  TObject* const Object;
  const TPropInfo& P;
  const bool IgnoreDefaults;
  const bool IgnoreEmpty;

private:
  ISerialization* fMapper;
  std::optional<std::string> fMapped;
};

// The choices are tried in order: Boolean, a registered converter, the member's name if the form
// prefers text, and last the number.
void WriteEnumeration(TPropertyWrite& w, int64_t v) {
  TSerializationContext& ctx = w.Ctx;
  if (w.P.Exact == TExactType::Boolean) {
    ctx.WriteBoolean(w.Element, w.Name(), v != 0, {saValue});
    return;
  }
  TEnumerationToStringFunc toText = nullptr;
  if (TSerializationContext::FindCustomEnumerationConverter(w.P.EnumInfo, &toText, nullptr) && toText) {
    ctx.WriteUnicodeString(w.Element, w.Name(), toText(static_cast<int32_t>(v)), {saValue});
  } else if (ctx.SupportedOptions() & soPreferText) {
    const std::string_view member = w.P.EnumInfo ? w.P.EnumInfo->NameOf(v) : std::string_view();
    // A value without a member name is written as its digits, so 7 becomes "7", and is not lost.
    if (member.empty())
      ctx.WriteUnicodeString(w.Element, w.Name(), std::to_string(v), {saValue});
    else
      ctx.WriteUnicodeString(w.Element, w.Name(), member, {saValue});
  } else {
    ctx.WriteInt64(w.Element, w.Name(), v, {saValue});
  }
}

// Integers, characters, enumerations and sets.
void WriteOrdinalProperty(TPropertyWrite& w) {
  const TPropInfo& p = w.P;
  TSerializationContext& ctx = w.Ctx;
  const int64_t v = p.Access.GetOrd(w.Object);
  // The two options differ. With a declared default of 5, soIgnoreDefaults leaves out 5, while
  // soIgnoreEmptyValues still writes 0, because an absent element is reset to 5 on reading and the
  // 0 would be lost. Without a declared default, 0 counts as empty and is left out.
  if (w.IgnoreDefaults && p.HasDefault() && v == static_cast<int64_t>(p.DefaultValue)) return;
  if (w.IgnoreEmpty && v == 0 && (!p.HasDefault() || p.DefaultValue == 0)) return;
  switch (p.Kind) {
    case TTypeKind::Integer:
      // GetOrd carries every ordinal in a signed 64-bit value, so the exact type decides how it is
      // narrowed: a Cardinal of 4294967295 would come out as -1 through the signed branch.
      if (p.Exact == TExactType::Cardinal)
        ctx.WriteCardinal(w.Element, w.Name(), static_cast<uint32_t>(v), {saValue});
      else
        ctx.WriteInteger(w.Element, w.Name(), static_cast<int32_t>(v), {saValue});
      return;
    case TTypeKind::Int64:
      if (p.Exact == TExactType::UInt64)
        ctx.WriteUInt64(w.Element, w.Name(), static_cast<uint64_t>(v), {saValue});
      else
        ctx.WriteInt64(w.Element, w.Name(), v, {saValue});
      return;
    case TTypeKind::Char:
    case TTypeKind::WChar:
      ctx.WriteWideChar(w.Element, w.Name(), static_cast<char16_t>(v), {saValue});
      return;
    case TTypeKind::Enumeration:
      WriteEnumeration(w, v);
      return;
    case TTypeKind::Set:
      ctx.WriteUnicodeString(w.Element, w.Name(), SetToString(*p.EnumInfo, static_cast<uint64_t>(v)), {saValue});
      return;
    default:
      return;
  }
}

void WriteFloatProperty(TPropertyWrite& w) {
  const double v = w.P.Access.GetFloat(w.Object);
  if (w.P.IsDateTime()) {
    if (IsNoDate(v)) return;  // whatever the options
    w.Ctx.WriteDateTime(w.Element, w.Name(), v, {saValue});
    return;
  }
  // A plain 0 can be left out because ResetUnmatched restores 0 for an absent float. A date has
  // its own mark for no value, so a date of 0 is written.
  if (w.IgnoreEmpty && v == 0) return;
  w.Ctx.WriteDouble(w.Element, w.Name(), v, {saValue});
}

void WriteStringProperty(TPropertyWrite& w) {
  const TPropInfo& p = w.P;
  std::string copy;
  // When the accessor offers a pointer to the stored string, the text is used where it lies.
  // Otherwise it is fetched into copy, which is declared outside the branch because v refers to it
  // until the end.
  const std::string* peek = p.Access.PeekStr ? p.Access.PeekStr(w.Object) : nullptr;
  if (!peek) {
    copy = p.Access.GetStr(w.Object);
    peek = &copy;
  }
  const std::string& v = *peek;
  if (w.IgnoreEmpty) {
    // For the String and LString kinds a text that begins with a zero character counts as empty,
    // even if more follows; the wide and Unicode kinds are judged by length alone. The empty()
    // test comes first so that v[0] is an actual character.
    const bool ansi = p.Kind == TTypeKind::String || p.Kind == TTypeKind::LString;
    if (v.empty() || (ansi && v[0] == '\0')) return;
  }
  if (p.Kind == TTypeKind::WString)
    w.Ctx.WriteWideString(w.Element, w.Name(), v, {saValue});
  else if (p.Kind == TTypeKind::UString)
    w.Ctx.WriteUnicodeString(w.Element, w.Name(), v, {saValue});
  else
    w.Ctx.WriteAnsiString(w.Element, w.Name(), v, {saValue});
}

void WriteVariantProperty(TPropertyWrite& w) {
  Variant copy;
  const Variant* peek = w.P.Access.PeekVar ? w.P.Access.PeekVar(w.Object) : nullptr;
  if (!peek) {
    copy = w.P.Access.GetVar(w.Object);
    peek = &copy;
  }
  if (w.IgnoreEmpty && peek->IsEmpty()) return;
  w.Ctx.WriteVariant(w.Element, w.Name(), *peek, {saValue});
}

void WriteArrayProperty(TPropertyWrite& w) {
  const Variant v = w.P.Access.GetVar(w.Object);
  if (w.IgnoreEmpty && v.ArrayCount() == 0) return;
  w.Ctx.WriteVariant(w.Element, w.Name(), v, {saValue});
}

// The whole stream is written, whatever its position, and the position is left at 0 afterwards
// rather than restored. An empty stream becomes an empty text, unless empty values are ignored.
void WriteStreamValue(TPropertyWrite& w, TStream* stream) {
  const int64_t size = stream->Size();
  if (size == 0) {
    if (!w.IgnoreEmpty) w.Ctx.WriteUnicodeString(w.Element, w.Name(), std::string_view(), {saValue});
    return;
  }
  // WriteBytes takes a 32-bit length: 4294967295 bytes still pass, and one more would wrap to 0 in
  // the cast below without this test.
  if (size > UINT32_MAX) throw ESerializationError("Serialization: stream too large");
  std::string buffer(static_cast<size_t>(size), '\0');
  stream->SetPosition(0);
  stream->ReadBuffer(buffer.data(), size);
  stream->SetPosition(0);
  w.Ctx.WriteBytes(w.Element, w.Name(), buffer.data(), static_cast<uint32_t>(size), {saValue});
}

void WriteStringsValue(TPropertyWrite& w, TStrings* strings) {
  if (w.IgnoreEmpty && strings->Count() == 0) return;
  TElement block = w.Ctx.WriteBlockBegin(w.Element, w.Name(), strings->Count(), {saClass});
  for (int32_t i = 0; i < strings->Count(); ++i)
    w.Ctx.WriteUnicodeString(block, "item" + std::to_string(i), strings->Get(i), {saValue});
  w.Ctx.WriteBlockEnd(block, w.Name());
}

// Streams as bytes, string lists as blocks of lines, other objects as lists or blocks.
void WriteClassProperty(TPropertyWrite& w) {
  // The object may be null. All its casts then fail, and it reaches WritePropertyObject, which
  // decides whether a null leaves an empty block or nothing.
  TObject* obj = w.P.Access.GetObj(w.Object);
  const TClassFacts& facts = FactsOf(obj);
  if (auto* stream = Apply<TStream>(obj, facts, facts.Stream))
    WriteStreamValue(w, stream);
  else if (auto* strings = Apply<TStrings>(obj, facts, facts.Strings))
    WriteStringsValue(w, strings);
  else
    w.Ctx.WritePropertyObject(w.Element, w.Name(), obj);
}

// Only lists are written from interfaces: a simple one as its items, another as a block.
void WriteInterfaceProperty(TPropertyWrite& w) {
  // The RefPtr holds the interface for the whole function, and list points into the same object,
  // so intf must outlive every use of it. A null interface fails the cast and is skipped.
  RefPtr<IInterface> intf = w.P.Access.GetIntf(w.Object);
  auto* list = dynamic_cast<IListSerialization*>(intf.get());
  if (!list) return;
  if (w.IgnoreEmpty && list->Count() == 0) return;
  TSerializationContext& ctx = w.Ctx;
  TElement written;
  if (list->_IsSimpleList()) {
    written =
        WriteItems(ctx, w.Element, w.Name(), list->Count(), {saList}, [list](int32_t i) { return list->_Items(i); });
  } else {
    written = ctx.WriteBlockBegin(w.Element, w.Name(), 1, {saClass});
    // This casts across from the list interface to the object behind it. If that is no TObject the
    // result is null and WriteObject adds nothing to the block.
    ctx.WriteObject(written, dynamic_cast<TObject*>(list));
    ctx.WriteBlockEnd(written, w.Name());
  }
  if (w.IgnoreEmpty && ctx.IsElementEmpty(written)) ctx.DeleteBlock(w.Element, w.Name());
}

}  // namespace

void TSerializationContext::WriteProperty(TElement element, TObject* object, ISerialization* mapper,
                                          const TPropInfo& p) {
  if (!p.HasGetter || !p.IsStored(object)) return;
  TPropertyWrite w(*this, element, object, mapper, p);
  if (p.IsOrdinal() || p.Kind == TTypeKind::Int64) {
    WriteOrdinalProperty(w);
    return;
  }
  switch (p.Kind) {
    case TTypeKind::Float: WriteFloatProperty(w); return;
    case TTypeKind::String:
    case TTypeKind::LString:
    case TTypeKind::WString:
    case TTypeKind::UString: WriteStringProperty(w); return;
    case TTypeKind::Variant: WriteVariantProperty(w); return;
    case TTypeKind::DynArray: WriteArrayProperty(w); return;
    case TTypeKind::Class: WriteClassProperty(w); return;
    case TTypeKind::Interface: WriteInterfaceProperty(w); return;
    default: return;  // methods, records, static arrays, class references, pointers, procedures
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
  // Runs after the list part and walks all children of the element again. The list element itself
  // comes up in that walk and is passed over unless a property has its name.
  if (object) ReadProperties(element, object, facts.Table, facts.Mapper.Yes);
}

namespace {

// Reads the list element `name` of parent: reserve(count) once the list is found, then
// every element into a new item; nothing when the list is absent.
template <class Reserve, class NewItem>
void ReadItems(TSerializationContext& ctx, TElement parent, std::string_view name, const Reserve& reserve,
               const NewItem& newItem) {
  // The count comes from the document, but an index without an element is skipped before newItem
  // is called, so the result can hold fewer items than count and has no blank ones. The closing
  // calls take the list handle and the parent, unlike the writing side, which passes the element
  // being closed.
  int32_t count = 0;
  TElement handle = ctx.ReadListBegin(parent, name, count);
  if (!handle) return;
  reserve(count);
  for (int32_t i = 0; i < count; ++i) {
    TElement e = ctx.ReadListElementBegin(handle, i);
    if (!e) continue;
    ctx.ReadObject(e, newItem());
    ctx.ReadListElementEnd(handle);
  }
  ctx.ReadListEnd(parent);
}

}  // namespace

void TSerializationContext::ReadList(TElement parent, IListSerialization* list, std::string_view name) {
  // Clearing comes before the list is looked for, so a document without it leaves the object's
  // list empty instead of keeping its old items.
  list->Clear();
  ReadItems(*this, parent, name, [](int32_t) {}, [list] { return list->_Add(); });
}

void TSerializationContext::ReadCollection(TElement parent, TCollection* collection, std::string_view name) {
  // The update bracket encloses the clearing and all the additions, and the destructor closes it
  // even when an item fails to read, so the collection is not left in its updating state.
  collection->BeginUpdate();
  struct TEndUpdate {
    TCollection* c;
    ~TEndUpdate() { c->EndUpdate(); }
  } endUpdate{collection};
  collection->Clear();
  ReadItems(*this, parent, name, [collection](int32_t count) { collection->SetCapacity(count); },
            [collection] { return collection->Add(); });
}

void TSerializationContext::ReadProperties(TElement element, TObject* object) {
  const TClassFacts& facts = FactsOf(object);
  ReadProperties(element, object, facts.Table, facts.Mapper.Yes);
}

namespace {

// One property being read from the parent's child at Index (the element Child named Name).
// Every value starts at the property's default: a present element that the form cannot read
// (a Boolean that is no true or false, an empty character) stores it.
struct TPropertyRead {
  // Holds only references, pointers and a view of the name. ReadProperties builds one as a
  // temporary for a single ReadProperty call, and it must not be kept beyond that.
  TSerializationContext& Ctx;
  TElement Element;
  int32_t Index;
  TElement Child;
  std::string_view Name;
  TObject* Object;
  const TPropInfo& P;

  int64_t Default() const noexcept { return DeclaredDefault(P); }
};

void ReadIntegerProperty(const TPropertyRead& r) {
  if (r.P.Exact == TExactType::Cardinal) {
    uint32_t v = static_cast<uint32_t>(r.Default());
    if (r.Ctx.ReadCardinal(r.Element, r.Index, v)) r.P.Access.SetOrd(r.Object, v);
    return;
  }
  int32_t v = static_cast<int32_t>(r.Default());
  if (!r.Ctx.ReadInteger(r.Element, r.Index, v)) return;
  // A property limited to 0..255 that meets 300 raises an EConvertError and keeps its old value,
  // since the setter has not been called yet. A Cardinal is stored without this test.
  if (v < r.P.MinValue || v > r.P.MaxValue) RaiseOutOfRange(v, false);
  r.P.Access.SetOrd(r.Object, v);
}

void ReadInt64Property(const TPropertyRead& r) {
  if (r.P.Exact == TExactType::UInt64) {
    uint64_t v = static_cast<uint64_t>(r.Default());
    if (r.Ctx.ReadUInt64(r.Element, r.Index, v)) r.P.Access.SetOrd(r.Object, static_cast<int64_t>(v));
    return;
  }
  int64_t v = r.Default();
  if (r.Ctx.ReadInt64(r.Element, r.Index, v)) r.P.Access.SetOrd(r.Object, v);
}

void ReadCharProperty(const TPropertyRead& r) {
  char v = static_cast<char>(r.Default());
  // Where char is signed, the byte 0xE9 would widen to -23; the cast to unsigned char stores 233.
  if (r.Ctx.ReadAnsiChar(r.Element, r.Index, v)) r.P.Access.SetOrd(r.Object, static_cast<unsigned char>(v));
}

void ReadWideCharProperty(const TPropertyRead& r) {
  char16_t v = static_cast<char16_t>(r.Default());
  if (r.Ctx.ReadWideChar(r.Element, r.Index, v)) r.P.Access.SetOrd(r.Object, v);
}

void ReadEnumerationProperty(const TPropertyRead& r) {
  const TPropInfo& p = r.P;
  if (p.Exact == TExactType::Boolean) {
    bool v = r.Default() != 0;
    if (r.Ctx.ReadBoolean(r.Element, r.Index, v)) p.Access.SetOrd(r.Object, v ? 1 : 0);
    return;
  }
  TEnumerationFromStringFunc fromText = nullptr;
  // A registered converter is used whatever the form prefers, as in WriteEnumeration. A converter
  // must therefore be registered in the reading program too if the document was written with one.
  const bool custom = TSerializationContext::FindCustomEnumerationConverter(p.EnumInfo, nullptr, &fromText) && fromText;
  if (custom || (r.Ctx.SupportedOptions() & soPreferText)) {
    std::string text;
    if (!r.Ctx.ReadUnicodeString(r.Element, r.Index, text)) return;
    // Without type information the result is -1, which the next test refuses when the range starts
    // at 0. What a custom converter returns goes through the same test, so it cannot store a value
    // outside the range.
    const int64_t v = custom ? fromText(text) : (p.EnumInfo ? p.EnumInfo->ValueOf(text) : -1);
    if (v < p.MinValue || v > p.MaxValue) RaiseInvalidElement(text);
    p.Access.SetOrd(r.Object, v);
    return;
  }
  int64_t v = r.Default();
  if (!r.Ctx.ReadInt64(r.Element, r.Index, v)) return;
  if (v < p.MinValue || v > p.MaxValue) RaiseInvalidElement(std::to_string(v));
  p.Access.SetOrd(r.Object, v);
}

void ReadSetProperty(const TPropertyRead& r) {
  std::string text;
  if (!r.Ctx.ReadUnicodeString(r.Element, r.Index, text)) return;
  uint64_t bits = 0;
  std::string bad;
  // The bits are gathered in a local first, so one unknown member raises an error and leaves the
  // property's old set whole instead of storing part of the new one.
  if (!StringToSet(*r.P.EnumInfo, text, bits, bad)) RaiseInvalidElement(bad);
  r.P.Access.SetOrd(r.Object, static_cast<int64_t>(bits));
}

void ReadFloatProperty(const TPropertyRead& r) {
  if (r.P.IsDateTime()) {
    TDateTime v = NoDate;
    if (r.Ctx.ReadDateTime(r.Element, r.Index, v)) r.P.Access.SetFloat(r.Object, v);
    return;
  }
  double v = 0;
  if (r.Ctx.ReadDouble(r.Element, r.Index, v)) r.P.Access.SetFloat(r.Object, v);
}

// The text element of the property's kind into value; null when absent. Every form assigns
// the value only once it is read.
TElement ReadText(const TPropertyRead& r, std::string& value) {
  if (r.P.Kind == TTypeKind::WString) return r.Ctx.ReadWideString(r.Element, r.Index, value);
  if (r.P.Kind == TTypeKind::UString) return r.Ctx.ReadUnicodeString(r.Element, r.Index, value);
  return r.Ctx.ReadAnsiString(r.Element, r.Index, value);
}

void ReadStringProperty(const TPropertyRead& r) {
  // With direct access to the field the text is read straight into it, without a temporary or the
  // setter. An absent element leaves the field alone. A property that gives no such access goes
  // through the local string and SetStr.
  if (std::string* field = r.P.Access.InPlaceStr(r.Object)) {
    ReadText(r, *field);
    return;
  }
  std::string v;
  if (ReadText(r, v)) r.P.Access.SetStr(r.Object, std::move(v));
}

void ReadVariantProperty(const TPropertyRead& r) {
  if (Variant* field = r.P.Access.InPlaceVar(r.Object); field && field->IsEmpty()) {
    // An empty field is read in place; it ends as an empty value would have.
    r.Ctx.ReadVariant(r.Element, r.Index, *field);
    return;
  }
  Variant v;
  if (r.Ctx.ReadVariant(r.Element, r.Index, v)) r.P.Access.SetVar(r.Object, std::move(v));
}

void ReadStreamValue(const TPropertyRead& r, TStream* stream) {
  std::string bytes;
  if (!r.Ctx.ReadBytes(r.Element, r.Index, bytes)) return;
  if (bytes.empty()) {
    stream->SetSize(0);
    return;
  }
  // The new bytes go over the start and the rest is then cut off: 4 bytes read into a 10-byte
  // stream overwrite bytes 0 to 3, and SetSize(4) drops the other 6. The position ends at 0, ready
  // for reading from the start.
  stream->SetPosition(0);
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Older, longer content must not survive behind the new one.
  stream->SetSize(static_cast<int64_t>(bytes.size()));
  stream->SetPosition(0);
}

void ReadStringsValue(const TPropertyRead& r, TStrings* strings) {
  TSerializationChildElementInfo info;
  r.Ctx.GetChildElementInfo(r.Element, r.Index, &info);
  TElement block = r.Ctx.ReadBlockBegin(r.Child);
  // Lines are added after those the list already holds, and nothing is cleared here: 2 present
  // lines and 3 in the block ask for room for 5. The count serves only to reserve; the loop below
  // stops at the first index that yields no text.
  strings->SetCapacity(strings->Count() + info.Count);
  for (int32_t i = 0;; ++i) {
    std::string line;
    if (!r.Ctx.ReadUnicodeString(block, i, line)) break;
    strings->Add(std::move(line));
  }
  r.Ctx.ReadBlockEnd(block);
}

void ReadBlockInto(const TPropertyRead& r, TObject* obj) {
  TElement block = r.Ctx.ReadBlockBegin(r.Child);
  r.Ctx.ReadObject(block, obj);
  r.Ctx.ReadBlockEnd(block);
}

// Into the object the property holds (a null object is left alone), as it was written.
void ReadClassProperty(const TPropertyRead& r) {
  TObject* obj = r.P.Access.GetObj(r.Object);
  if (!obj) return;
  // The tests follow the order used by WriteClassProperty and WritePropertyObject, so a class that
  // fits several of them is read in the shape it was written in. Lists are looked up under the
  // parent by name, since their element is the property's own; a block is opened from the child.
  const TClassFacts& facts = FactsOf(obj);
  if (auto* stream = Apply<TStream>(obj, facts, facts.Stream)) {
    ReadStreamValue(r, stream);
  } else if (auto* strings = Apply<TStrings>(obj, facts, facts.Strings)) {
    ReadStringsValue(r, strings);
  } else if (auto* list = Apply<IListSerialization>(obj, facts, facts.List); list && list->_IsSimpleList()) {
    r.Ctx.ReadList(r.Element, list, r.Name);
  } else if (auto* collection = Apply<TCollection>(obj, facts, facts.Collection);
             collection && !(facts.Table && !facts.Table->Empty())) {
    r.Ctx.ReadCollection(r.Element, collection, r.Name);
  } else {
    ReadBlockInto(r, obj);
  }
}

void ReadInterfaceProperty(const TPropertyRead& r) {
  RefPtr<IInterface> intf = r.P.Access.GetIntf(r.Object);
  auto* list = dynamic_cast<IListSerialization*>(intf.get());
  if (!list) return;
  if (list->_IsSimpleList()) {
    r.Ctx.ReadList(r.Element, list, r.Name);
    return;
  }
  TElement block = r.Ctx.ReadBlockBegin(r.Child);
  // A list that is no TObject gives a null here, for which ListName answers plain "items".
  r.Ctx.ReadList(block, list, TSerializationContext::ListName(dynamic_cast<TObject*>(list)));
  r.Ctx.ReadBlockEnd(block);
}

void ReadProperty(const TPropertyRead& r) {
  switch (r.P.Kind) {
    case TTypeKind::Integer: ReadIntegerProperty(r); return;
    case TTypeKind::Int64: ReadInt64Property(r); return;
    case TTypeKind::Char: ReadCharProperty(r); return;
    case TTypeKind::WChar: ReadWideCharProperty(r); return;
    case TTypeKind::Enumeration: ReadEnumerationProperty(r); return;
    case TTypeKind::Set: ReadSetProperty(r); return;
    case TTypeKind::Float: ReadFloatProperty(r); return;
    case TTypeKind::String:
    case TTypeKind::LString:
    case TTypeKind::WString:
    case TTypeKind::UString: ReadStringProperty(r); return;
    case TTypeKind::Variant:
    // A dynamic array travels as a Variant, so it shares the Variant reader, although writing has
    // a separate function for its own test of emptiness.
    case TTypeKind::DynArray: ReadVariantProperty(r); return;
    case TTypeKind::Class: ReadClassProperty(r); return;
    case TTypeKind::Interface: ReadInterfaceProperty(r); return;
    default: return;
  }
}

}  // namespace

// The walk follows the document's elements, not the table: their order is free, unknown ones are
// skipped, and a repeated one is read again, so a later simple value replaces the earlier. What
// the document did not name is handed to ResetUnmatched at the end.
void TSerializationContext::ReadProperties(TElement element, TObject* object, const TPropertyTable* table,
                                           bool hasMapper) {
  if (!table) return;
  auto* mapper = hasMapper ? AsMapper(object) : nullptr;
  const auto& props = table->Properties();
  // Matched properties: a bit mask for the usual small tables, a vector beyond 64.
  uint64_t matchedBits = 0;
  size_t matchedCount = 0;  // of the first 64
  // The vector is indexed by the property's full position, so in a table of 70 it has 70 entries
  // and the first 64 stay unused. For 64 or fewer it is empty and allocates nothing.
  std::vector<bool> matchedMore(props.size() > 64 ? props.size() : 0, false);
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
      // Counts a property only the first time its bit is set. With three properties and the
      // elements A, A, B the count is 2, so the third is still reset; counting elements instead
      // would give 3 and skip that.
      matchedCount += (matchedBits & bit) == 0;
      matchedBits |= bit;
    } else
      matchedMore[static_cast<size_t>(at)] = true;
    // A document in table order has its next match one further on, so the search is given that
    // position as its starting guess.
    hint = static_cast<size_t>(at) + 1;
    const TPropInfo& p = props[static_cast<size_t>(at)];
    // The property is already marked as matched here, so one that cannot be stored is skipped
    // without being treated as absent. Classes and interfaces pass without a setter, because they
    // are read into the object the property already holds.
    if (!p.HasGetter || !(p.HasSetter || p.Kind == TTypeKind::Class || p.Kind == TTypeKind::Interface))
      continue;
    ReadProperty({*this, element, index, child, name, object, p});
  }
  if (props.size() <= 64 && matchedCount == props.size()) return;
  ResetUnmatched(object, [&](size_t i) { return i < 64 ? ((matchedBits >> i) & 1u) != 0 : bool(matchedMore[i]); });
}

// A null vector means that nothing was matched, so every property is a candidate for resetting.
// Positions beyond the end of a shorter vector count as unmatched too.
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
    // Properties that are not stored, or not marked ResetWhenAbsent, keep their present value when
    // the document leaves them out.
    if (!p.IsStored(object) || !p.ResetWhenAbsent) continue;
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
      // The held object itself stays; only its contents go. Only the first kind that fits is
      // cleared, strings before streams, collections and other lists.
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
        // Goes on into the object's own published properties with nothing matched, so one missing
        // element resets the whole tree below it, within the limits each property sets. A tree
        // whose objects refer back to each other through such properties would not come to an end
        // here.
        _InitializeProperties(obj, nullptr);
        break;
      }
      case TTypeKind::Interface: {
        RefPtr<IInterface> intf = p.Access.GetIntf(object);
        // Only lists can be reset through an interface; another kind of interface, or a null one,
        // is left as it is.
        if (auto* list = dynamic_cast<IListSerialization*>(intf.get())) list->Clear();
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace velmoran
