// The attributes the walker hands with every written element, seen through a context that
// records them; no form stores them, so the text stays what it is and a read reports none.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/serialization/json_serialization_context.h"
#include "common/serialization/object_serializer.h"
#include "common/serialization/serialization_helpers.h"
#include "support/serializer_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// Leaves out defaults and empty values, so only properties that were given another value reach the
// context and its record.
constexpr TSerializationOptions kWire = soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON;

// The JSON form, recording "<kind> <name>" and the attributes of each element it is given.
class TRecordingContext : public TJSONSerializationContext {
public:
  using TJSONSerializationContext::TJSONSerializationContext;

  // Maps the kind letter and name, such as "V i32", to the attributes. It is not cleared by the
  // context's own reset, as nothing here overrides Clear, so one instance gathers everything it is
  // ever handed.
  std::map<std::string, TSerializationAtributes> Seen;

// Each generated override notes the element and then passes the same arguments on to the JSON
// form, so recording does not alter the output. The parameter list must match the base method
// exactly, which "override" makes the compiler check.
#define VELMORAN_RECORD_VALUE(Op, Type)                                                                 \
  TElement Op(TElement parent, std::string_view name, Type value, TSerializationAtributes a) override { \
    Note("V", name, a);                                                                                 \
    return TJSONSerializationContext::Op(parent, name, value, a);                                       \
  }
  VELMORAN_RECORD_VALUE(WriteBoolean, bool)
  VELMORAN_RECORD_VALUE(WriteInteger, int32_t)
  VELMORAN_RECORD_VALUE(WriteCardinal, uint32_t)
  VELMORAN_RECORD_VALUE(WriteInt64, int64_t)
  VELMORAN_RECORD_VALUE(WriteUInt64, uint64_t)
  VELMORAN_RECORD_VALUE(WriteDateTime, TDateTime)
  VELMORAN_RECORD_VALUE(WriteDouble, double)
  VELMORAN_RECORD_VALUE(WriteAnsiChar, char)
  VELMORAN_RECORD_VALUE(WriteWideChar, char16_t)
  VELMORAN_RECORD_VALUE(WriteAnsiString, std::string_view)
  VELMORAN_RECORD_VALUE(WriteUnicodeString, std::string_view)
  VELMORAN_RECORD_VALUE(WriteWideString, std::string_view)
  VELMORAN_RECORD_VALUE(WriteVariant, const Variant&)
#undef VELMORAN_RECORD_VALUE

  TElement WriteBytes(TElement parent, std::string_view name, const void* data, uint32_t size,
                      TSerializationAtributes a) override {
    // Bytes are noted as a plain value, in the same group as numbers and strings.
    Note("V", name, a);
    return TJSONSerializationContext::WriteBytes(parent, name, data, size, a);
  }
  TElement WriteBlockBegin(TElement parent, std::string_view name, int32_t count, TSerializationAtributes a) override {
    Note("B", name, a);
    return TJSONSerializationContext::WriteBlockBegin(parent, name, count, a);
  }
  TElement WriteListBegin(TElement parent, std::string_view name, int32_t count, TSerializationAtributes a) override {
    Note("L", name, a);
    return TJSONSerializationContext::WriteListBegin(parent, name, count, a);
  }
  TElement WriteListElementBegin(TElement list, std::string_view name, int32_t index,
                                 TSerializationAtributes a) override {
    // The name given for a list element is that of its list, which is why the expected keys hold
    // both "L list" and "E list".
    Note("E", name, a);
    return TJSONSerializationContext::WriteListElementBegin(list, name, index, a);
  }

private:
  // Each element name may come more than once (list items): they all carry the same.
  void Note(const char* kind, std::string_view name, TSerializationAtributes a) {
    // The key has no path, so equal names at different depths share one entry. The variant "value"
    // and the nested object's "value" both become "V value".
    const std::string key = std::string(kind) + " " + std::string(name);
    auto [it, added] = Seen.emplace(key, a);
    // On a repeat, emplace keeps the first attributes, and the new ones are compared with them.
    // Without this check a differing second element would pass unnoticed.
    if (!added) EXPECT_EQ(it->second, a) << key;
  }
};

RefPtr<TRich> Filled() {
  RefPtr<TRich> r(New<TRich>());
  // A property left out here, or set to its default, is not written under kWire and must then be
  // missing from the expected map. Change both together.
  r->i32 = -3;
  r->card = 4;
  r->i64 = 5;
  r->u64 = 6;
  r->flag = true;
  r->color = clBlue;
  r->colors = {clRed};
  r->real = 0.5;
  r->when = EncodeDateTime(2024, 5, 1, 12, 30, 5, 0);
  r->name = "n";
  r->ansi = "a";
  r->ch = u'c';
  r->value = Variant(int32_t{7});
  r->numbers = {1};
  r->lines.Add("x");
  // The explicit length makes this exactly one byte.
  r->data.WriteBuffer(std::string_view("\x01", 1));
  r->nested->value = 4;
  r->list->Add(1);
  // The property holds an interface; the cast leads back to the class that has Add.
  dynamic_cast<TItems*>(r->ilist.get())->Add(3);
  return r;
}

}  // namespace

TEST(SerializationAttributesTest, TheWalkerHandsEachElementItsAttributes) {
  RefPtr<TRich> r = Filled();
  TRecordingContext ctx(kWire);
  ctx.Clear();
  // Writes the object directly, with a null parent because it is the root. The comparison that
  // follows runs WriteText on the same context, so the elements are handed over again and must
  // carry the same attributes.
  ctx.WriteObject(nullptr, r.get());
  // What the form makes of it is what the plain form makes: the attributes are not stored.
  EXPECT_EQ(ctx.WriteText(r.get()), ObjectToString(r.get(), kWire));

  // The whole map is compared, so an element too many fails as surely as a missing one. "V a"
  // stands for the items of both lists, "V item0" for the one line of the string list.
  const std::map<std::string, TSerializationAtributes> expected = {
      {"V i32", {saValue}},    {"V card", {saValue}},           {"V i64", {saValue}},
      {"V u64", {saValue}},    {"V flag", {saValue}},           {"V color", {saValue}},
      {"V colors", {saValue}}, {"V real", {saValue}},           {"V when", {saValue}},
      {"V name", {saValue}},   {"V ansi", {saValue}},           {"V ch", {saValue}},
      {"V value", {saValue}},  {"V numbers", {saValue}},        {"V data", {saValue}},
      {"V a", {saValue}},      {"B lines", {saClass}},          {"V item0", {saValue}},
      {"B nested", {saClass}}, {"L list", {saCollection}},      {"E list", {saCollectionItem}},
      {"L ilist", {saList}},   {"E ilist", {saCollectionItem}},
  };
  EXPECT_EQ(ctx.Seen, expected);
}

TEST(SerializationAttributesTest, AReadReportsNoAttributes) {
  RefPtr<TRich> r = Filled();
  for (TSerializationOptions options :
       {TSerializationOptions(soJSON), TSerializationOptions(soXML), TSerializationOptions(soBinary)}) {
    SCOPED_TRACE(options);
    TMemoryStream stream(ObjectToString(r.get(), options));
    // The context is driven by hand here, in the order Clear, Prepare, Read, GetSignature, before
    // any element is asked for.
    std::unique_ptr<TSerializationContext> ctx = TSerializationContext::Create(options);
    ctx->Clear();
    ctx->Prepare(stream, r.get());
    ctx->Read(stream, r.get());
    TSerializationSignature signature;
    ctx->GetSignature(signature);
    TSerializationChildElementInfo info;
    // Filled on purpose: the set can only be empty afterwards if the call cleared it. The same is
    // done again before GetElementInfo.
    info.Attr = {saNull, saValue};
    // A null parent means the root, and index 0 its first member, which is i32 because that is the
    // first property written.
    TElement child = ctx->GetChildElementInfo(nullptr, 0, &info);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(info.Name, "i32");
    EXPECT_TRUE(info.Attr.Empty());
    info.Attr = {saClass};
    ctx->GetElementInfo(child, info);
    EXPECT_TRUE(info.Attr.Empty());
    ctx->Clear();
  }
}
