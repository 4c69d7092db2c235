// Sizes of the user-interface model: what a script gives, the pixels it means for a parent
// of 300 pixels with characters 8 pixels wide (and 4 added), and what scripts get back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "client/application/ui/ui_size.h"
#include "platform/exception.h"

using namespace velmoran;

namespace {

// The value that the integer Get returns for a size that was not set; no real size can be told
// from it by sign alone, so compare with it exactly.
constexpr int32_t kNone = std::numeric_limits<int32_t>::min();

// For rows with valid set to false, the pixels and back fields are only filler: the test returns
// before it reads them.
struct TSizeCase {
  const char* name;
  Variant value;
  bool valid;
  int32_t pixels;  // Get(300, 8, 4)
  Variant back;    // Get()
  bool pixelsAsString = false;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TSizeCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const TSizeCase& c, std::ostream* os) { *os << c.name; }

class UISizeValues : public ::testing::TestWithParam<TSizeCase> {};

TEST_P(UISizeValues, ReadsAndGivesBack) {
  const TSizeCase& c = GetParam();
  EXPECT_EQ(TUISize::IsValidValue(c.value), c.valid);
  TUISize size;
  if (!c.valid) {
    try {
      size.Set(c.value);
      FAIL() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Warning: ViewSize value is invalid! Value must be like: 10 or 10px ot 10ch or 10%.");
    }
    // A rejected value must leave the size as it was, here still unset.
    EXPECT_TRUE(size.Get().IsNull()) << "nothing changed";
    return;
  }
  size.Set(c.value);
  EXPECT_EQ(size.PixelsAsString, c.pixelsAsString);
  // Exactly one of the three units may be set. This has to be counted before Get(300, 8, 4),
  // because that call stores the pixels it computes and a percentage would then count twice.
  const int setCount = TUISize::IsSet(size.Pixels) + TUISize::IsSet(size.Characters) + TUISize::IsSet(size.Procentage);
  EXPECT_EQ(setCount, 1);
  EXPECT_EQ(size.Get(300, 8, 4), c.pixels);
  const Variant back = size.Get();
  // The type is compared as well, since the number 10 and the text 10 look the same as strings.
  EXPECT_EQ(back.Type(), c.back.Type());
  EXPECT_EQ(back.AsString(), c.back.AsString());
  // What scripts get back reads as the same size.
  TUISize again;
  again.Set(back);
  EXPECT_EQ(again.Get(300, 8, 4), c.pixels);
  EXPECT_EQ(again.Get().AsString(), back.AsString());
}

// Worked with a parent of 300: 50% gives 150, 10ch gives 10 * 8 + 4 = 84 and 2.5ch gives 20 + 4 =
// 24. A half pixel goes to the even neighbour, so 2.5 becomes 2 and 10.5px becomes 10, though the
// latter is given back with its fraction. The names become part of the test names, so they must be
// unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Texts, UISizeValues,
    ::testing::Values(TSizeCase{"Number", Variant(int32_t{10}), true, 10, Variant(int32_t{10})},
                      TSizeCase{"Text", Variant("10"), true, 10, Variant(int32_t{10})},
                      TSizeCase{"Pixels", Variant("10px"), true, 10, Variant("10px"), true},
                      TSizeCase{"Percent", Variant("50%"), true, 150, Variant("50%")},
                      TSizeCase{"Characters", Variant("10ch"), true, 84, Variant("10ch")},
                      TSizeCase{"FractionOfCharacters", Variant("2.5ch"), true, 24, Variant("2.5ch")},
                      TSizeCase{"HalfPixelToEven", Variant(2.5), true, 2, Variant(int32_t{2})},
                      TSizeCase{"FractionOfPixels", Variant("10.5px"), true, 10, Variant("10.5px"), true},
                      TSizeCase{"Empty", Variant(""), false, 0, Variant()},
                      TSizeCase{"Letters", Variant("abc"), false, 0, Variant()},
                      TSizeCase{"BeyondDouble", Variant("1e999"), false, 0, Variant()},
                      TSizeCase{"NotANumber", Variant(std::nan("")), false, 0, Variant()},
                      TSizeCase{"Infinite", Variant(std::numeric_limits<double>::infinity()), false, 0, Variant()},
                      TSizeCase{"Boolean", Variant(true), false, 0, Variant()},
                      TSizeCase{"Null", Variant::Null(), false, 0, Variant()}),
    [](const ::testing::TestParamInfo<TSizeCase>& info) { return std::string(info.param.name); });

TEST(UISize, UnsetAndStoredPixels) {
  TUISize size;
  EXPECT_TRUE(size.Get().IsNull());
  EXPECT_EQ(size.Get(300, 8, 4), kNone);
  EXPECT_EQ(size.GetF(300, 8, 4), kUnsetSize);
  size.Set(Variant("10%"));
  EXPECT_EQ(size.Get(300, 8, 4), 30);
  // The stored 30 does not replace the unit: the size still gives back 10%, so another parent
  // width can be applied later.
  EXPECT_EQ(size.Pixels, 30) << "the computed pixels are kept";
  EXPECT_EQ(size.Get().AsString(), "10%");
  // GetF keeps the fraction that Get would round away: 10% of 305 is 30.5.
  EXPECT_EQ(TUISize::GetF(Variant("10%"), 305, 8, 4), 30.5);
  // Characters do not depend on the parent, so a parent of 0 still gives 10 * 8 + 4 = 84.
  EXPECT_EQ(TUISize::Get(Variant("10ch"), 0, 8, 4), 84);
  // Pixels beyond the 32-bit range come back at its end, not as an arbitrary number.
  EXPECT_EQ(TUISize::Get(Variant("1e300"), 0, 0, 0), std::numeric_limits<int32_t>::max());
}

}  // namespace
