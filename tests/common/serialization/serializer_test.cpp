/*
 * Fixes the exact text the serializer writes for each kind of property, and checks what it makes
 * of good, partial, wrong and broken text. Most of it rests on one rich test object, used empty,
 * filled by hand or filled at random, which is turned into text and read into a second object.
 * Reads use the options that drop nothing, whatever options wrote the text, so members left out of
 * it return to their declared defaults. Separate groups cover variants, errors, name trimming and
 * custom enumeration names.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "common/serialization/json_serialization_context.h"
#include "common/serialization/object_serializer.h"
#include "common/serialization/serialization_helpers.h"
#include "support/malformed_text_cases.h"
#include "support/serializer_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

constexpr TSerializationOptions kWire = soPreferText | soIgnoreDefaults | soIgnoreEmptyValues | soJSON;  // 39
constexpr TSerializationOptions kRead = soPreferText | soJSON;                                          // 33
constexpr TSerializationOptions kPretty = kRead | soPrettyJSON;

RefPtr<TRich> NewRich() { return RefPtr<TRich>(New<TRich>()); }

// A TRich with a value in every property.
RefPtr<TRich> FilledRich() {
  // Three values here do not show in the wire text: withDefault is given its own default of 5,
  // opaque is no list, and nested is not touched at all.
  RefPtr<TRich> r = NewRich();
  r->i32 = -3;
  r->card = 4000000000u;
  // This is -(2^53 + 1), which a double cannot hold; a detour through floating point would change
  // the last digit.
  r->i64 = -9007199254740993LL;
  r->u64 = 18446744073709551615ULL;
  r->small = -2;
  r->flag = true;
  r->withDefault = 5;
  // Zero, yet it is written, because the declared default of this property is 7.
  r->seven = 0;
  r->color = clBlue;
  r->colors = {clRed, clBlue};
  r->real = 5;
  r->when = EncodeDateTime(2024, 5, 1, 12, 30, 5, 123);
  r->name = "\xC3\xA9\"\\/\t";
  r->ansi = "a";
  r->ch = u'\u03A9';
  r->value = Variant(int32_t{7});
  r->numbers = {1, 2};
  r->lines.Add("x");
  r->lines.Add("y");
  // The length is given explicitly so that exactly two bytes are stored, whatever their values.
  r->data.WriteBuffer(std::string_view("\x01\xAB", 2));
  r->list->Add(1);
  r->list->Add(2, "b");
  dynamic_cast<TItems*>(r->ilist.get())->Add(3);
  r->opaque = RefPtr<IOpaque>(New<TOpaque>());
  return r;
}

std::string Text(TObject* obj, TSerializationOptions options) { return ObjectToString(obj, options); }

}  // namespace

// ---- Golden texts ---------------------------------------------------------------------------

TEST(SerializerGoldenTest, EveryKindUnderTheWireOptions) {
  // The member order is that of the properties. The numbers 1 and 2 appear as four bytes each with
  // the lowest first, 01000000 and 02000000, and the double is a quoted "5.0".
  RefPtr<TRich> r = FilledRich();
  EXPECT_EQ(Text(r.get(), kWire),
            R"({"i32":-3,"card":4000000000,"i64":-9007199254740993,"u64":18446744073709551615,"small":-2,)"
            R"("flag":true,"seven":0,"color":"clBlue","colors":"[clRed,clBlue]","real":"5.0",)"
            R"("when":"2024-05-01T12:30:05.123Z","name":"\u00E9\"\\/\t","ansi":"a","ch":"\u03A9","value":7,)"
            R"("numbers":{"kind":"array","type":"int","value":"0100000002000000"},"lines":{"item0":"x","item1":"y"},)"
            R"("data":"01AB","list":[{"a":1},{"a":2,"s":"b"}],"ilist":[{"a":3}]})");
}

TEST(SerializerGoldenTest, DefaultsAndEmptyValues) {
  RefPtr<TRich> r = NewRich();
  // Options 33 write everything (but a missing date and the interface that is no list).
  EXPECT_EQ(Text(r.get(), kRead),
            R"({"i32":0,"card":0,"i64":0,"u64":0,"small":0,"flag":false,"withDefault":5,"seven":7,)"
            R"("color":"clRed","colors":"[]","real":"0.0","name":"","ansi":"","ch":"\u0000","value":null,)"
            R"("numbers":{"kind":"array","type":"int","value":""},"lines":{},"data":"",)"
            R"("nested":{"value":0,"text":""},"list":[],"ilist":[]})");
  // Options 39 leave out defaults and empty values, and an object that writes nothing.
  EXPECT_EQ(Text(r.get(), kWire), "{}");
  r->withDefault = 0;  // not its default (5), and not empty since the default is not 0
  r->seven = 7;
  r->nested->value = 1;
  EXPECT_EQ(Text(r.get(), kWire), R"({"withDefault":0,"nested":{"value":1}})");

  // Read back with 33: the defaults come back.
  RefPtr<TRich> back = NewRich();
  // Neither 7 nor 0, so the 7 expected below can only come from the declared default being stored
  // for the absent member.
  back->seven = 1;
  StringToObject(R"({"withDefault":0,"nested":{"value":1}})", back.get(), kRead);
  EXPECT_EQ(back->withDefault, 0);
  EXPECT_EQ(back->seven, 7);
  EXPECT_EQ(back->nested->value, 1);
}

TEST(SerializerGoldenTest, PrettyText) {
  RefPtr<TNested> n(New<TNested>());
  // Indented text uses CRLF and four blanks a level, and leaves the two-byte letter unescaped.
  n->value = 1;
  n->text = "\xC3\xA9";
  EXPECT_EQ(Text(n.get(), kPretty), "{\r\n    \"value\": 1,\r\n    \"text\": \"\xC3\xA9\"\r\n}");

  RefPtr<TRich> r = NewRich();
  r->list->Add(1);
  r->i32 = 2;
  EXPECT_EQ(Text(r.get(), kWire | soPrettyJSON),
            "{\r\n    \"i32\": 2,\r\n    \"list\": [\r\n        {\r\n            \"a\": 1\r\n        }\r\n    ]\r\n}");
}

TEST(SerializerGoldenTest, SimpleListIsABareArray) {
  RefPtr<TItems> list(New<TItems>());
  list->Add(1);
  list->Add(2);
  EXPECT_EQ(Text(list.get(), kWire), R"([{"a":1},{"a":2}])");
  // The layout differs from that of an object: items are indented by eight blanks, the closing
  // bracket by four, and a line break follows it. The text is compared literally.
  EXPECT_EQ(Text(list.get(), kWire | soPrettyJSON),
            "[\r\n        {\r\n            \"a\": 1\r\n        },\r\n        {\r\n            \"a\": 2\r\n"
            "        }\r\n    ]\r\n");

  for (const std::string& text : {Text(list.get(), kWire), Text(list.get(), kWire | soPrettyJSON)}) {
    RefPtr<TItems> back(New<TItems>());
    // Both layouts must give the same list, so the odd indentation has no effect on reading.
    StringToObject(text, back.get(), kRead);
    ASSERT_EQ(back->Count(), 2) << text;
    EXPECT_EQ(back->Item(1)->a, 2);
  }
  // The same text read into an object that is no list reads nothing.
  RefPtr<TNested> n(New<TNested>());
  n->value = 9;
  // There is no member called "value" in an array, so the property is reset to 0 like any absent
  // one.
  StringToObject(R"([{"a":1},{"a":2}])", n.get(), kRead);
  EXPECT_EQ(n->value, 0);

  // A list that is not simple is a block holding "items" next to its own properties.
  RefPtr<TBlockList> block(New<TBlockList>());
  block->Add(1);
  block->title = "t";
  // The list comes first, under the name "items", and the title after it; the reader needs the
  // wrapping block to tell the two apart.
  EXPECT_EQ(Text(block.get(), kWire), R"({"items":[{"a":1}],"title":"t"})");
  RefPtr<TBlockList> blockBack(New<TBlockList>());
  StringToObject(R"({"items":[{"a":1},{"a":4}],"title":"t"})", blockBack.get(), kRead);
  EXPECT_EQ(blockBack->Count(), 2);
  EXPECT_EQ(blockBack->title, "t");
}

TEST(SerializerGoldenTest, SignatureIsTheFirstMember) {
  RefPtr<TNested> n(New<TNested>());
  EXPECT_EQ(Text(n.get(), kRead | soSignature),
            R"({"signature":{"version":"4.0","className":"TNested"},"value":0,"text":""})");
  // Read back, the signature is ignored.
  StringToObject(R"({"signature":{"version":"4.0","className":"TNested"},"value":3})", n.get(), kRead);
  EXPECT_EQ(n->value, 3);
}

TEST(SerializerGoldenTest, MappedNames) {
  RefPtr<TMapped> m(New<TMapped>());
  m->caption = "c";
  EXPECT_EQ(Text(m.get(), kRead), R"({"Title":"c","size":0})");
  // Reading matches the published name "Title" and ignores letter case, so "SIZE" reaches size.
  StringToObject(R"({"Title":"x","SIZE":4})", m.get(), kRead);
  EXPECT_EQ(m->caption, "x");
  EXPECT_EQ(m->size, 4);
}

TEST(SerializerGoldenTest, FloatText) {
  // At most 15 significant digits are kept, so 123456789012345678 becomes 1.23456789012346E17. A
  // value with 15 digits before the point stays plain, while 1e15, with 16, takes an exponent. On
  // the small side 0.0001 is plain and 1.5e-5 is not. Whole numbers in plain form get ".0".
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {5, "5.0"},           {0.1, "0.1"},        {2.5, "2.5"},        {-2.5, "-2.5"},       {0, "0.0"},
      {1e20, "1E20"},       {1.5e-5, "1.5E-5"},  {0.0001, "0.0001"},  {1e15, "1E15"},       {123456789012345.0, "123456789012345.0"},
      {1.0 / 3, "0.333333333333333"}, {123456789012345678.0, "1.23456789012346E17"}, {-1e-7, "-1E-7"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToJsonText(c.value), c.text) << c.value;
}

TEST(SerializerGoldenTest, CompactTextReplacesEachMalformedSequenceOnce) {
  for (const auto& c : kMalformedUtf8) {
    SCOPED_TRACE(c.name);
    std::string escaped;
    // Builds the expected text from the UTF-16 units of the case, so the table needs no second
    // column for escapes.
    for (char16_t u : c.utf16) {
      static const char digits[] = "0123456789ABCDEF";
      // Copied without escaping; a case whose text held a quote, backslash or control character
      // would need more than this.
      if (u < 0x80) {
        escaped.push_back(static_cast<char>(u));
        continue;
      }
      escaped += "\\u";
      // Takes four bits at a time from the top: for 0xFFFD the shifts 12, 8, 4 and 0 give F, F, F
      // and D.
      for (int shift = 12; shift >= 0; shift -= 4) escaped.push_back(digits[(u >> shift) & 15]);
    }
    RefPtr<TNested> n(New<TNested>());
    n->text = std::string(c.utf8);
    EXPECT_EQ(Text(n.get(), kRead), R"({"value":0,"text":")" + escaped + R"("})");
  }
}

TEST(SerializerGoldenTest, CompactTextIsAscii) {
  RefPtr<TNested> n(New<TNested>());
  n->text = std::string("\xF0\x9F\x98\x80\x01\b\f\n\r", 9) + "\xFF";  // emoji, controls, a stray byte
  EXPECT_EQ(Text(n.get(), kRead), R"({"value":0,"text":"\uD83D\uDE00\u0001\b\f\n\r\uFFFD"})");
  // Indented text keeps the characters but still escapes control characters.
  EXPECT_EQ(Text(n.get(), kPretty),
            "{\r\n    \"value\": 0,\r\n    \"text\": \"\xF0\x9F\x98\x80\\u0001\\b\\f\\n\\r\xFF\"\r\n}");
}

// ---- Reading --------------------------------------------------------------------------------

TEST(SerializerReadTest, FullRoundTripOfTheGoldenText) {
  RefPtr<TRich> src = FilledRich();
  RefPtr<TRich> r = NewRich();
  // Written with the short wire options and read with the full ones, which is the pairing used all
  // through these tests.
  StringToObject(Text(src.get(), kWire), r.get(), kRead);
  EXPECT_EQ(r->i32, -3);
  EXPECT_EQ(r->card, 4000000000u);
  EXPECT_EQ(r->i64, -9007199254740993LL);
  EXPECT_EQ(r->u64, 18446744073709551615ULL);
  EXPECT_EQ(r->small, -2);
  EXPECT_TRUE(r->flag);
  EXPECT_EQ(r->seven, 0);
  EXPECT_EQ(r->color, clBlue);
  EXPECT_EQ(r->colors, (TSet<TColor>{clRed, clBlue}));
  EXPECT_EQ(r->real, 5.0);
  EXPECT_EQ(DateToISO8601(r->when), "2024-05-01T12:30:05.123Z");
  EXPECT_EQ(r->name, src->name);
  EXPECT_EQ(r->ch, u'\u03A9');
  // The source held a 32-bit 7, so this property does not come back with the type it had.
  EXPECT_EQ(r->value, Variant(int64_t{7}));  // integers come back as 64-bit
  EXPECT_EQ(r->numbers, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(r->lines.Lines(), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(r->data.ToString(), std::string("\x01\xAB", 2));
  ASSERT_EQ(r->list->Count(), 2);
  EXPECT_EQ(r->list->Item(1)->s, "b");
  ASSERT_EQ(r->ilist->Count(), 1);
}

TEST(SerializerReadTest, PartialDocumentResetsTheRest) {
  RefPtr<TRich> r = FilledRich();
  // The filled object leaves these three at their defaults, so they are changed here; otherwise
  // their reset could not be seen.
  r->withDefault = 1;
  r->nested->value = 4;
  r->nested->text = "t";
  // Just one known member is present. Each property checked below was set to something else before
  // and has to return to its default.
  StringToObject(R"({"I32":9,"unknown":1})", r.get(), kRead);  // letter case is ignored
  EXPECT_EQ(r->i32, 9);
  EXPECT_EQ(r->withDefault, 5);  // declared default
  EXPECT_EQ(r->seven, 7);
  EXPECT_EQ(r->card, 0u);
  EXPECT_FALSE(r->flag);
  EXPECT_EQ(r->color, clRed);
  EXPECT_TRUE(r->colors.Empty());
  EXPECT_EQ(r->real, 0.0);
  EXPECT_EQ(r->when, NoDate);
  EXPECT_EQ(r->name, "");
  EXPECT_EQ(r->ch, 0);
  EXPECT_TRUE(r->value.IsEmpty());
  EXPECT_TRUE(r->numbers.empty());
  EXPECT_EQ(r->lines.Count(), 0);
  EXPECT_EQ(r->data.Size(), 0);
  EXPECT_EQ(r->nested->value, 0);
  EXPECT_EQ(r->nested->text, "");
  EXPECT_EQ(r->list->Count(), 0);
  EXPECT_EQ(r->ilist->Count(), 0);
}

TEST(SerializerReadTest, DateZeroIsNeverWritten) {
  RefPtr<TRich> r = NewRich();
  // Zero and NoDate are different values. Neither is written, so a stored 0 comes back as NoDate.
  r->when = 0;
  const std::string text = Text(r.get(), kRead);
  EXPECT_EQ(text.find("when"), std::string::npos);
  StringToObject(text, r.get(), kRead);
  EXPECT_EQ(r->when, NoDate);
  // A zone offset is turned into UTC; a text that is no date gives 0.
  StringToObject(R"({"when":"2024-05-01T14:30:05.123+02:00"})", r.get(), kRead);
  // 14:30:05 at two hours ahead of UTC is 12:30:05 in UTC; the milliseconds are kept.
  EXPECT_EQ(DateToISO8601(r->when), "2024-05-01T12:30:05.123Z");
  StringToObject(R"({"when":"soon"})", r.get(), kRead);
  // A member that is present but is no date gives 0, while an absent one gives NoDate.
  EXPECT_EQ(r->when, 0);
}

TEST(SerializerReadTest, UnreadableValuesStoreTheDefault) {
  RefPtr<TRich> r = NewRich();
  // Both start with other values, so the results below show that a default was stored and the old
  // value not merely kept.
  r->flag = true;
  r->ch = u'x';
  // A Boolean given as text and an empty character are present but cannot be read.
  StringToObject(R"({"flag":"true","ch":""})", r.get(), kRead);
  EXPECT_FALSE(r->flag);
  EXPECT_EQ(r->ch, 0);
}

TEST(SerializerReadTest, StringListAppendsAndStreamIsReplacedWhole) {
  RefPtr<TRich> r = NewRich();
  // This line survives because a string list that is present in the text is added to. An absent
  // one is emptied instead.
  r->lines.Add("z");
  // Eight old bytes against two new ones: had the stream only been overwritten, "CDEFGH" would
  // still follow.
  r->data.WriteBuffer("ABCDEFGH");
  StringToObject(R"({"lines":{"item0":"x","item1":"y"},"data":"0102"})", r.get(), kRead);
  EXPECT_EQ(r->lines.Lines(), (std::vector<std::string>{"z", "x", "y"}));
  EXPECT_EQ(r->data.ToString(), std::string("\x01\x02", 2));  // no old bytes behind the new ones
  // The stream is left at its start, ready to be read by its owner.
  EXPECT_EQ(r->data.Position(), 0);
  StringToObject(R"({"data":""})", r.get(), kRead);
  EXPECT_EQ(r->data.Size(), 0);
}

TEST(SerializerReadTest, InterfaceThatIsNoListIsSkipped) {
  RefPtr<TRich> r = NewRich();
  TOpaque* opaque = New<TOpaque>();
  r->opaque = RefPtr<IOpaque>(opaque);
  StringToObject(R"({"opaque":{"a":1}})", r.get(), kRead);
  // The same object must still be there: the member is passed over, neither replacing nor clearing
  // the interface.
  EXPECT_EQ(r->opaque.get(), static_cast<IOpaque*>(opaque));
  EXPECT_EQ(Text(r.get(), kRead).find("opaque"), std::string::npos);
}

TEST(SerializerReadTest, BlankTextReadsAsEmpty) {
  RefPtr<TNested> n(New<TNested>());
  n->value = 3;
  // Blank text is no error; it acts like a document without members, so the value is reset.
  StringToObject("  \r\n", n.get(), kRead);
  EXPECT_EQ(n->value, 0);
}

// ---- Variants -------------------------------------------------------------------------------

TEST(SerializerVariantTest, WrittenForms) {
  const Variant date = Variant::FromDate(EncodeDateTime(2024, 5, 1, 12, 30, 5, 123));
  // A typed array writes its integers as one hex string, while string and mixed arrays list their
  // elements one by one, as the cases below show.
  Variant ints = Variant::CreateArray(varInteger, 2);
  ints.SetElement(0, Variant(int32_t{1}));
  ints.SetElement(1, Variant(int32_t{2}));
  Variant texts = Variant::CreateArray(varUString, 2);
  texts.SetElement(0, Variant("a"));
  texts.SetElement(1, Variant("b"));
  // Integers are bare numbers, but doubles and currency are quoted. Dates and arrays are wrapped
  // in an object that names their type, and soSimpleVariant removes that wrapper. Both an empty
  // variant and a date without a value become null.
  const struct {
    Variant value;
    TSerializationOptions options;
    const char* text;
  } cases[] = {
      {Variant(int32_t{7}), kWire, "7"},
      {Variant(1.5), kWire, "\"1.5\""},
      {Variant(true), kWire, "true"},
      {Variant(), kWire, "null"},
      {Variant::Null(), kWire, "null"},
      {Variant("abc"), kWire, "\"abc\""},
      {Variant(uint64_t{18446744073709551615ULL}), kWire, "18446744073709551615"},
      {Variant::FromCurrency(2.5), kWire, "\"2.5\""},
      {date, kWire, R"({"type":"date","value":"2024-05-01T12:30:05.123Z"})"},
      {date, kWire | soSimpleVariant, "\"2024-05-01T12:30:05.123Z\""},
      {Variant::FromDate(NoDate), kWire, "null"},
      {ints, kWire, R"({"kind":"array","type":"int","value":"0100000002000000"})"},
      {ints, kWire | soSimpleVariant, "\"0100000002000000\""},
      {texts, kWire, R"({"kind":"array","type":"string","value":["a","b"]})"},
      {Variant::FromBytes(std::string_view("\x0A\xFF", 2)), kWire, R"({"kind":"array","type":"byte","value":"0AFF"})"},
      {VarArrayOf({Variant(int32_t{1}), Variant("x"), ints}), kWire,
       R"({"kind":"array","type":"variant","value":[1,"x",{"kind":"array","type":"int","value":"0100000002000000"}]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(VariantToString(c.value, c.options), c.text) << c.text;
}

TEST(SerializerVariantTest, ReadForms) {
  Variant ints = Variant::CreateArray(varInteger, 2);
  ints.SetElement(0, Variant(int32_t{1}));
  ints.SetElement(1, Variant(int32_t{2}));
  // A string array is read back with the varOleStr element type, so the expected value must be
  // built with that type and not with varUString as in the write test.
  Variant wide = Variant::CreateArray(varOleStr, 2);
  wide.SetElement(0, Variant::FromString("a", varOleStr));
  wide.SetElement(1, Variant::FromString("b", varOleStr));
  // A number becomes a signed 64-bit integer if it is whole and fits, even when written as 1.0 or
  // 1e3. 9223372036854775808 is one above the signed limit and turns unsigned; 1.5 stays a double.
  // A flat array becomes a variant array, but a nested array or an unknown object is kept as its
  // own JSON text.
  const struct {
    const char* json;
    Variant expected;
  } cases[] = {
      {"7", Variant(int64_t{7})},
      {"0", Variant(int64_t{0})},
      {"-0", Variant(int64_t{0})},
      {"-42", Variant(int64_t{-42})},
      {"999999999999999999", Variant(int64_t{999999999999999999})},    // 18 digits
      {"-999999999999999999", Variant(int64_t{-999999999999999999})},
      {"1000000000000000000", Variant(int64_t{1000000000000000000})},  // 19 digits
      {"9223372036854775807", Variant(int64_t{INT64_MAX})},
      {"-9223372036854775808", Variant(int64_t{INT64_MIN})},
      {"9223372036854775808", Variant(uint64_t{9223372036854775808ULL})},
      {"1e3", Variant(int64_t{1000})},
      {"-2.5E-1", Variant(-0.25)},
      {"1.0", Variant(int64_t{1})},
      {"1.5", Variant(1.5)},
      {"18446744073709551615", Variant(uint64_t{18446744073709551615ULL})},
      {"\"1.5\"", Variant("1.5")},
      {"null", Variant::Null()},
      {"false", Variant(false)},
      {"[1,\"x\"]", VarArrayOf({Variant(int64_t{1}), Variant("x")})},
      {"[[1]]", Variant("[[1]]")},
      {R"({"a":1})", Variant(R"({"a":1})")},
      {R"({"kind":"array","type":"int","value":"0100000002000000"})", ints},
      {R"({"kind":"array","type":"string","value":["a","b"]})", wide},
      {R"({"type":"byte","value":"200"})", Variant(uint8_t{200})},
      {R"({"type":"bool","value":"1"})", Variant(true)},
      {R"({"type":"uint64","value":"18446744073709551615"})", Variant(uint64_t{18446744073709551615ULL})},
      {R"({"type":"ansiString","value":"x"})", Variant::FromString("x", varString)},
      {R"({"type":"string","value":"x"})", Variant("x")},
      {R"({"type":"oleString","value":"x"})", Variant("x")},  // a UTF-16 string, as "string"
      {R"({"type":"variant","value":"x"})", Variant::FromString("x", varOleStr)},
      {R"({"value":"plain"})", Variant("plain")},
  };
  for (const auto& c : cases) {
    TJsonDocument doc;
    doc.Parse(c.json);
    const std::optional<Variant> got = TJSONSerializationContext::NodeToVariant(*doc.Root());
    // Stops here if there is no result, since the next lines dereference it.
    ASSERT_TRUE(got) << c.json;
    // The type is checked apart from the value because it is part of what this table promises, for
    // instance int64 and not int32 for 7.
    EXPECT_EQ(got->Type(), c.expected.Type()) << c.json;
    EXPECT_EQ(*got, c.expected) << c.json;
  }
  TJsonDocument doc;
  doc.Parse(R"({"type":"date","value":"2024-05-01T12:30:05.123Z"})");
  // Compared as ISO text, which is exact to the millisecond, and not as a raw date value.
  EXPECT_EQ(DateToISO8601(TJSONSerializationContext::NodeToVariant(*doc.Root())->AsDate()),
            "2024-05-01T12:30:05.123Z");
}

TEST(SerializerVariantTest, UnsupportedTypesRaise) {
  EXPECT_THROW(VariantToString(Variant::FromError(1), kWire), ESerializationError);
  // An interface is refused only as an array element here; as a direct property value it is
  // written as its object, which a later test shows.
  RefPtr<IInterface> intf(static_cast<IInterface*>(New<TOpaque>()));
  try {
    VariantToString(VarArrayOf({Variant(intf)}), kWire);
    // Reached only when nothing was thrown; it then fails the test and leaves it.
    FAIL();
  } catch (const ESerializationError& e) {
    EXPECT_EQ(e.Message(), "Serialization: Unsupported nested variant IUnknown type");
  }
  // The unknown type name is tried as a single value and as an array, and both must give the same
  // message.
  for (const char* json : {R"({"type":"bogus","value":"x"})", R"({"kind":"array","type":"bogus","value":""})"}) {
    TJsonDocument doc;
    doc.Parse(json);
    try {
      TJSONSerializationContext::NodeToVariant(*doc.Root());
      FAIL() << json;
    } catch (const ESerializationError& e) {
      EXPECT_EQ(e.Message(), "Serialization: Unsupported variant type");
    }
  }
  // A failing variant stops the write: nothing reaches the stream.
  RefPtr<TRich> r = NewRich();
  // Other members come before this one, so by the time the error is raised part of the text has
  // already been made.
  r->value = Variant::FromError(3);
  TMemoryStream out;
  EXPECT_THROW(ObjectToStream(r.get(), out, kRead), ESerializationError);
  EXPECT_EQ(out.Size(), 0);
}

TEST(SerializerVariantTest, InterfaceVariantIsWrittenAsItsObject) {
  RefPtr<TNested> n(New<TNested>());
  n->value = 2;
  RefPtr<TRich> r = NewRich();
  // The outer "value" is the variant property and the inner one belongs to the nested object. No
  // type wrapper is put around it.
  r->value = Variant(RefPtr<IInterface>(static_cast<IInterface*>(n.get())));
  EXPECT_EQ(Text(r.get(), kWire), R"({"value":{"value":2}})");
}

TEST(SerializerVariantTest, VariantToStringShortcuts) {
  constexpr TSerializationOptions k295 = kWire | soSimpleVariant;
  EXPECT_EQ(VariantToString(Variant(int32_t{7}), k295), "7");
  EXPECT_EQ(VariantToString(Variant("abc"), k295), "\"abc\"");
  EXPECT_EQ(VariantToString(Variant::Null(), k295), "null");
  EXPECT_EQ(VariantToString(Variant(), k295), "null");
  RefPtr<TNested> n(New<TNested>());
  n->value = 4;
  // An object, an interface and a dispatch interface all lead to the same instance and must give
  // the same text.
  EXPECT_EQ(VariantToString(Variant::FromObject(n.get()), k295), R"({"value":4})");
  EXPECT_EQ(VariantToString(Variant(RefPtr<IInterface>(static_cast<IInterface*>(n.get()))), k295), R"({"value":4})");
  EXPECT_EQ(VariantToString(Variant::FromInterface(RefPtr<IInterface>(static_cast<IInterface*>(n.get())), varDispatch), k295),
            R"({"value":4})");
}

// ---- Malformed input ----------------------------------------------------------------------------

TEST(SerializerMalformedTest, ClearErrors) {
  // Text that breaks the syntax or nests too deeply raises ESerializationError; well-formed text
  // with a value that does not fit its property raises EConvertError. The range cases lie just
  // outside where possible: 2147483648 is one above the signed 32-bit limit and 4294967296 one
  // above the unsigned one. The texts with a zero byte need an explicit length, or they would end
  // at that byte.
  const struct {
    std::string json;
    const char* errorClass;
  } cases[] = {
      {R"({"i32":)", "ESerializationError"},
      {R"({"i32":1} x)", "ESerializationError"},
      {R"({"i32":1)", "ESerializationError"},
      {std::string("{\"name\":\"a\0b\"}", 14), "ESerializationError"},
      {std::string("{\"i32\":1}\0{", 11), "ESerializationError"},
      {std::string(100000, '['), "ESerializationError"},
      {"{\"value\":" + std::string(600, '[') + std::string(600, ']') + "}", "ESerializationError"},
      {R"({"i32":"abc"})", "EConvertError"},
      {R"({"i32":null})", "EConvertError"},
      {R"({"i32":1.5})", "EConvertError"},
      {R"({"i32":2147483648})", "EConvertError"},
      {R"({"card":4294967296})", "EConvertError"},
      {R"({"card":-1})", "EConvertError"},
      {R"({"small":40000})", "EConvertError"},
      {R"({"i64":99999999999999999999})", "EConvertError"},
      {R"({"u64":-1})", "EConvertError"},
      {R"({"real":"x"})", "EConvertError"},
      {R"({"value":99999999999999999999999})", "EConvertError"},
      {R"({"value":{"type":"byte","value":"300"}})", "EConvertError"},
      {R"({"data":"XYZW"})", "EConvertError"},
      {R"({"color":"clPurple"})", "EConvertError"},
      {R"({"colors":"[clRed,bad]"})", "EConvertError"},
  };
  for (const auto& c : cases) {
    RefPtr<TRich> r = NewRich();
    r->i32 = 42;
    try {
      StringToObject(c.json, r.get(), kRead);
      // Does not leave the loop, so one missing error does not hide the cases after it.
      ADD_FAILURE() << "no error for " << c.json.substr(0, 60);
    } catch (const Exception& e) {
      // Compares the exact class name; catching the common base alone would let the two error
      // kinds be mixed up.
      EXPECT_STREQ(e.ClassName(), c.errorClass) << c.json.substr(0, 60) << ": " << e.Message();
      EXPECT_FALSE(e.Message().empty());
    }
  }
  // A document that does not parse changes nothing.
  RefPtr<TRich> r = NewRich();
  // The text below holds a good i32 before the break. The 42 stays because the whole document is
  // parsed before the first property is set.
  r->i32 = 42;
  EXPECT_THROW(StringToObject(R"({"i32":1,)", r.get(), kRead), ESerializationError);
  EXPECT_EQ(r->i32, 42);
}

TEST(SerializerMalformedTest, MessagesNameTheFault) {
  RefPtr<TRich> r = NewRich();
  try {
    StringToObject(R"({"colors":"[clRed,bad]"})", r.get(), kRead);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid property element: bad");
  }
  try {
    StringToObject(R"({"i32":"abc"})", r.get(), kRead);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
  try {
    StringToObject(R"({"real":"x"})", r.get(), kRead);
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'x' is not a valid floating point value");
  }
}

TEST(SerializerMalformedTest, WrongShapesReadAsEmpty) {
  for (const char* json : {R"({"nested":5})", R"({"list":{"a":1}})", R"({"lines":"str"})", R"({"ilist":7})",
                           R"({"list":[1,"x",null]})", "5", "\"x\"", "[]"}) {
    RefPtr<TRich> r = NewRich();
    // Only the first case names "nested", and with a wrong shape; in the others it is absent.
    // Either way the old 3 has to become 0.
    r->nested->value = 3;
    EXPECT_NO_THROW(StringToObject(json, r.get(), kRead)) << json;
    EXPECT_EQ(r->nested->value, 0) << json;
  }
}

// ---- Randomized round trip -------------------------------------------------------------------

namespace {

std::string RandomText(std::mt19937& rng, bool ascii) {
  // The order counts: the first nine entries are ASCII without the raw control byte \x01, and the
  // ascii flag limits the choice to them. Insert new entries with that border in mind.
  static const char* const pool[] = {"a", "Z", "0", " ", "\"", "\\", "/", "\t", "\n", "\x01", "\xC3\xA9",
                                     "\xCE\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "{", "]"};
  std::string s;
  // Gives 0 to 11 pieces, so empty strings occur too.
  const int n = static_cast<int>(rng() % 12);
  for (int i = 0; i < n; ++i) s += pool[rng() % (ascii ? 9 : std::size(pool))];
  return s;
}

Variant RandomVariant(std::mt19937& rng) {
  switch (rng() % 6) {
    // The product stays below 2^45 and so fits easily, yet it often needs more than 32 bits. The
    // type is int64 because that is what a read returns.
    case 0: return Variant(static_cast<int64_t>(rng()) * (rng() % 2 ? 1 : -1) * 4099);
    case 1: return Variant(RandomText(rng, false));
    case 2: return Variant(rng() % 2 == 0);
    case 3: return Variant::Null();
    case 4: {
      // May have no elements at all, which tests the empty array as well.
      Variant a = Variant::CreateArray(varInteger, rng() % 4);
      for (size_t i = 0; i < a.ArrayCount(); ++i) a.SetElement(i, Variant(static_cast<int32_t>(rng())));
      return a;
    }
    default: return VarArrayOf({Variant(static_cast<int64_t>(rng() % 1000)), Variant(RandomText(rng, true))});
  }
}

RefPtr<TRich> RandomRich(std::mt19937& rng) {
  auto below = [&rng](uint32_t n) { return static_cast<int>(rng() % n); };
  RefPtr<TRich> r = NewRich();
  r->i32 = static_cast<int32_t>(rng());
  r->card = static_cast<uint32_t>(rng());
  // Two 32-bit draws fill the upper and the lower half, so the whole 64-bit range can occur.
  r->i64 = static_cast<int64_t>((static_cast<uint64_t>(rng()) << 32) | rng());
  r->u64 = (static_cast<uint64_t>(rng()) << 32) | rng();
  r->small = static_cast<int16_t>(rng());
  r->flag = rng() % 2;
  r->withDefault = static_cast<int32_t>(rng() % 10);
  r->seven = static_cast<int32_t>(rng() % 10);
  r->color = static_cast<TColor>(rng() % 3);
  // Three colors give three bits, so 0 to 7 covers every possible set, the empty one included.
  r->colors = TSet<TColor>::FromBits(rng() % 8);
  // Eighths are exact in binary and short in decimal. The largest, 268435455.875, has 12 digits
  // and so survives the 15-digit text without loss.
  r->real = static_cast<double>(static_cast<int32_t>(rng())) / 8;
  // One object in four has no date. Days stop at 28 so that each month and year drawn is valid.
  r->when = rng() % 4 == 0 ? NoDate
                           : EncodeDateTime(1900 + below(200), 1 + below(12), 1 + below(28), below(24),
                                            below(60), below(60), below(1000));
  r->name = RandomText(rng, false);
  r->ansi = RandomText(rng, true);
  // Keeps the character below the surrogate range, which starts at 0xD800; half of a pair is not a
  // character by itself.
  r->ch = static_cast<char16_t>(rng() % 0xD000);
  r->value = RandomVariant(rng);
  for (int n = below(4); n > 0; --n) r->numbers.push_back(static_cast<int32_t>(rng()));
  for (int n = below(3); n > 0; --n) r->lines.Add(RandomText(rng, false));
  std::string bytes(rng() % 6, '\0');
  // Any byte value can occur, zero included, so the stream must be handled by length.
  for (auto& b : bytes) b = static_cast<char>(rng());
  r->data.WriteBuffer(bytes);
  r->nested->value = static_cast<int32_t>(rng() % 3);
  r->nested->text = RandomText(rng, false);
  for (int n = below(3); n > 0; --n) r->list->Add(static_cast<int32_t>(rng() % 5), RandomText(rng, false));
  for (int n = below(3); n > 0; --n) dynamic_cast<TItems*>(r->ilist.get())->Add(static_cast<int32_t>(rng() % 5), RandomText(rng, true));
  return r;
}

void ExpectSame(TRich& a, TRich& b, const std::string& text) {
  EXPECT_EQ(a.i32, b.i32) << text;
  EXPECT_EQ(a.card, b.card) << text;
  EXPECT_EQ(a.i64, b.i64) << text;
  EXPECT_EQ(a.u64, b.u64) << text;
  EXPECT_EQ(a.small, b.small) << text;
  EXPECT_EQ(a.flag, b.flag) << text;
  EXPECT_EQ(a.withDefault, b.withDefault) << text;
  EXPECT_EQ(a.seven, b.seven) << text;
  EXPECT_EQ(a.color, b.color) << text;
  EXPECT_EQ(a.colors, b.colors) << text;
  EXPECT_EQ(a.real, b.real) << text;
  // A missing date is compared as such; others are compared as text, since milliseconds are all
  // that the written form keeps.
  if (IsNoDate(a.when))
    EXPECT_TRUE(IsNoDate(b.when)) << text;
  else
    EXPECT_EQ(DateToISO8601(a.when), DateToISO8601(b.when)) << text;
  EXPECT_EQ(a.name, b.name) << text;
  EXPECT_EQ(a.ansi, b.ansi) << text;
  EXPECT_EQ(a.ch, b.ch) << text;
  EXPECT_EQ(a.value, b.value) << text;
  EXPECT_EQ(a.numbers, b.numbers) << text;
  EXPECT_EQ(a.lines.Lines(), b.lines.Lines()) << text;
  EXPECT_EQ(a.data.ToString(), b.data.ToString()) << text;
  EXPECT_EQ(a.nested->value, b.nested->value) << text;
  EXPECT_EQ(a.nested->text, b.nested->text) << text;
  // Must stop here on a difference, or the loop would ask the shorter list for an item it does not
  // have. An assertion leaves this function only, not the test that called it.
  ASSERT_EQ(a.list->Count(), b.list->Count()) << text;
  for (int32_t i = 0; i < a.list->Count(); ++i) {
    EXPECT_EQ(a.list->Item(i)->a, b.list->Item(i)->a) << text;
    EXPECT_EQ(a.list->Item(i)->s, b.list->Item(i)->s) << text;
  }
  ASSERT_EQ(a.ilist->Count(), b.ilist->Count()) << text;
}

}  // namespace

TEST(SerializerRoundTripTest, RandomObjectsCompactAndPretty) {
  // A fixed seed repeats the same draws in each run, so a failure can be reproduced.
  std::mt19937 rng(20240501);
  for (int round = 0; round < 300; ++round) {
    RefPtr<TRich> src = RandomRich(rng);
    for (TSerializationOptions options : {kRead, kPretty, kWire, TSerializationOptions(kWire | soPrettyJSON)}) {
      const std::string text = Text(src.get(), options);
      RefPtr<TRich> back = NewRich();
      // Always reads with the full options. Text written by kWire lacks defaults, and the fresh
      // object must still end up equal to the source.
      StringToObject(text, back.get(), kRead);
      ExpectSame(*src, *back, text);
      // Ends the test at the first object that differs; the text printed with each check shows
      // which one it was.
      if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
  }
}

// ---- Names and converters ----------------------------------------------------------------------

TEST(SerializerNamesTest, TrimShortRight) {
  // All trailing matches are removed, not just one: "address" loses both its last letters and
  // gives "addre", and "s" gives an empty string.
  const struct {
    const char* name;
    const char* trimmed;
  } cases[] = {{"items", "item"}, {"address", "addre"}, {"s", ""}, {"params", "param"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(TrimShortRight(c.name, 's'), c.trimmed) << c.name;
}

namespace {
enum TShade { shLight, shDark };
VELMORAN_ENUM_NAMES(TShade, "shLight", "shDark")

class TShaded : public TInterfacedObject, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  TShade shade = shLight;
};

const TPropertyTable& TShaded::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&TShaded::shade>("shade")});
  return table;
}
}  // namespace

TEST(SerializerNamesTest, RegisteredEnumerationConverters) {
  // The address of the type information identifies the enumeration. The null pointer only selects
  // the overload by its type.
  const TEnumTypeInfo* info = &GetEnumTypeInfo(static_cast<TShade*>(nullptr));
  // The registration goes through a static method and not through a context, so it applies to the
  // later calls that make their own. TShade is local to this file, so other enumerations keep
  // their names. The reader returns -1 for a text it does not know.
  TSerializationContext::RegisterCustomEnumerationConverter(
      info, [](int32_t v) { return std::string(v ? "dark" : "light"); },
      [](const std::string& t) { return t == "dark" ? 1 : t == "light" ? 0 : -1; });
  // The first registration stands.
  TSerializationContext::RegisterCustomEnumerationConverter(
      info, [](int32_t) { return std::string("x"); }, [](const std::string&) { return 0; });
  RefPtr<TShaded> s(New<TShaded>());
  s->shade = shDark;
  EXPECT_EQ(Text(s.get(), kRead), R"({"shade":"dark"})");
  StringToObject(R"({"shade":"light"})", s.get(), kRead);
  EXPECT_EQ(s->shade, shLight);
  // The built-in name no longer works once a converter is registered: it maps "shDark" to -1,
  // which is reported as a conversion error.
  EXPECT_THROW(StringToObject(R"({"shade":"shDark"})", s.get(), kRead), EConvertError);
}
