// One rich object (every property kind the walker knows) through the JSON, XML and binary
// forms: what is read back equals what was written.
#include <gtest/gtest.h>

#include "common/serialization/serialization_helpers.h"
#include "common/base/var_utils.h"
#include "support/serializer_fixtures.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

RefPtr<TRich> Filled() {
  RefPtr<TRich> r(New<TRich>());
  r->i32 = -3;
  r->card = 4000000000u;
  // This is -(2^53 + 1), which a double cannot hold: a form that passed it through one would read
  // back a neighbouring number.
  r->i64 = -9007199254740993LL;
  // The largest 64-bit unsigned value, too big for a signed 64-bit integer.
  r->u64 = 18446744073709551615ULL;
  r->small = -2;
  r->flag = true;
  r->withDefault = 6;
  r->seven = 0;
  r->color = clBlue;
  r->colors = {clRed, clBlue};
  r->real = 0.1;
  r->when = EncodeDateTime(2024, 5, 1, 12, 30, 5, 123);
  // Mixes a non-ASCII letter, characters with a meaning in XML or JSON, and line breaks. An XML
  // parser turns a bare CR LF into LF, so the CR survives only if it is written as a character
  // reference.
  r->name = "\xC3\xA9<&>\"\r\n\t";
  r->ansi = "a";
  r->ch = u'\u03A9';
  r->value = VarArrayOf({Variant(int32_t{7}), Variant("x")});
  r->numbers = {1, -2};
  r->lines.Add("x");
  // An empty line must survive too, even in the form that is written with soIgnoreEmptyValues.
  r->lines.Add("");
  // The length is given because the data ends in a zero byte, which a plain literal would lose.
  r->data.WriteBuffer(std::string_view("\x01\xAB\x00", 3));
  r->nested->value = 4;
  r->nested->text = "t";
  r->list->Add(1);
  r->list->Add(2, "b");
  // Add is reached through TItems, so ilist must hold one here.
  dynamic_cast<TItems*>(r->ilist.get())->Add(3, "c");
  return r;
}

}  // namespace

TEST(FormsRoundTripTest, RichObjectReadsBackEqualInEveryForm) {
  const struct {
    const char* form;
    TSerializationOptions options;
  } forms[] = {{"json", soPreferText | soJSON}, {"xml", soXML}, {"xml saved", soIgnoreDefaults | soIgnoreEmptyValues | soXML}, {"binary", soBinary}};
  RefPtr<TRich> src = Filled();
  for (const auto& f : forms) {
    SCOPED_TRACE(f.form);
    const std::string text = ObjectToString(src.get(), f.options);
    // A new target for each form: a reused one would still hold the values of the form before and
    // hide a property that was not read.
    RefPtr<TRich> r(New<TRich>());
    r->lines.Add("kept");  // string lists are appended to
    StringToObject(text, r.get(), f.options);
    EXPECT_EQ(r->i32, src->i32);
    EXPECT_EQ(r->card, src->card);
    EXPECT_EQ(r->i64, src->i64);
    EXPECT_EQ(r->u64, src->u64);
    EXPECT_EQ(r->small, src->small);
    EXPECT_EQ(r->flag, src->flag);
    EXPECT_EQ(r->withDefault, src->withDefault);
    EXPECT_EQ(r->seven, src->seven);
    EXPECT_EQ(r->color, src->color);
    EXPECT_EQ(r->colors, src->colors);
    EXPECT_EQ(r->real, src->real);
    EXPECT_EQ(r->when, src->when);
    EXPECT_EQ(r->name, src->name);
    EXPECT_EQ(r->ansi, src->ansi);
    EXPECT_EQ(r->ch, src->ch);
    EXPECT_TRUE(TVarUtils::IsSame(r->value, src->value)) << V2Str(r->value.Element(1));
    EXPECT_EQ(r->numbers, src->numbers);
    EXPECT_EQ(r->lines.Lines(), (std::vector<std::string>{"kept", "x", ""}));
    EXPECT_EQ(r->data.ToString(), src->data.ToString());
    EXPECT_EQ(r->nested->value, 4);
    EXPECT_EQ(r->nested->text, "t");
    // An assertion that stops the test, since the next lines take item 1 and need two items.
    ASSERT_EQ(r->list->Count(), 2);
    EXPECT_EQ(r->list->Item(1)->a, 2);
    EXPECT_EQ(r->list->Item(1)->s, "b");
    ASSERT_EQ(r->ilist->Count(), 1);
    // Written again, the object gives the same document.
    r->lines.Delete(0);
    // Equal only because "kept" was removed just above; with it the list would have one line more
    // than the source.
    EXPECT_EQ(ObjectToString(r.get(), f.options), text);
  }
}
