/*
 * Pins down how values become text and text becomes values, mostly through tables walked by a
 * loop, so that a new case is a new row. Format is run over directives that succeed and over ones
 * that must raise EConvertError with an exact message. FloatToStr and CurrToStr cover plain number
 * output, and the TryStrTo functions cover the way back, where refusal is a false result and not
 * an exception.
 */
#include "common/base/format.h"

#include <gtest/gtest.h>

#include "platform/exception.h"

using namespace velmoran;

// An index such as %1:s moves the argument position and later directives go on from there: in
// "%1:s %0:s %s" the last %s follows argument 0 and so takes argument 1, "b". A * uses up an
// argument before the value does, so "%-*.*f" with 6, 1, 2.25 means width 6, one decimal, value
// 2.25.
TEST(FormatTest, Directives) {
  struct Case {
    const char* fmt;
    std::vector<Variant> args;
    // The exact text fixes the finer rules. Ties go to the even digit (2.5 gives "2", 2.25 gives
    // "2.2"), and -0.001 at two decimals loses its sign. Precision in %e counts significant
    // digits, so %.3e gives "-1.20E-004". Width and precision of %s count characters, not bytes:
    // the two-byte character in "%3s|" gets two blanks.
    const char* expected;
  } cases[] = {
      {"%d items", {5}, "5 items"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%.4d", {-42}, "-0042"},
      {"%u", {uint32_t(4000000000u)}, "4000000000"},
      {"%x %X %.4x", {255, int64_t(-1), 10}, "FF FFFFFFFFFFFFFFFF 000A"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%s and %s", {"a", "b"}, "a and b"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%.2s|%4s|%-4s|", {"abcdef", "ab", "ab"}, "ab|  ab|ab  |"},
      {"%s", {1.5}, "1.5"},
      {"%s", {true}, "True"},
      {"%f", {3.14159}, "3.14"},
      {"%.3f", {2}, "2.000"},
      {"%.0f", {2.5}, "2"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-0.00012}, "-1.20E-004"},
      {"%g", {0.1}, "0.1"},
      {"%g", {1e20}, "1E20"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%.0n", {-1234}, "-1,234"},
      {"%m", {Variant::FromCurrency(1234.5)}, "1,234.50"},
      {"%p", {255}, "00000000000000FF"},
      {"%*d", {4, 7}, "   7"},
      {"%-*.*f", {6, 1, 2.25}, "2.2   "},
      {"100%%", {}, "100%"},
      {"%s", {"\xC3\xA9"}, "\xC3\xA9"},
      {"%3s|", {"\xC3\xA9"}, "  \xC3\xA9|"},
      {"%.1s", {"\xC3\xA9x"}, "\xC3\xA9"},
      {"%f", {std::numeric_limits<double>::infinity()}, "INF"},
      {"%.2f", {-0.001}, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.expected) << c.fmt;
}

// The message quotes the whole format string, not just the failing directive. Argument types are
// not converted to suit: the string "1.5" is refused by %f, though the integer 2 is accepted in
// the table above.
TEST(FormatTest, MismatchesRaiseConvertError) {
  struct Case {
    const char* fmt;
    std::vector<Variant> args;
    const char* message;
  } cases[] = {
      {"%d", {"x"}, "Format '%d' invalid or incompatible with argument"},
      {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
      {"%f", {"1.5"}, "Format '%f' invalid or incompatible with argument"},
      {"%f", {true}, "Format '%f' invalid or incompatible with argument"},
      {"%s", {VarArrayOf({1})}, "Format '%s' invalid or incompatible with argument"},
      {"%d %d", {1}, "No argument for format '%d %d'"},
      {"%5:d", {1}, "No argument for format '%5:d'"},
      {"%q", {1}, "Format '%q' invalid or incompatible with argument"},
      {"abc %", {1}, "Format 'abc %' invalid or incompatible with argument"},
      {"%.", {1}, "Format '%.' invalid or incompatible with argument"},
      {"%999999999999d", {1}, "Format '%999999999999d' invalid or incompatible with argument"},
      {"%*d", {"x", 1}, "Format '%*d' invalid or incompatible with argument"},
  };
  for (const auto& c : cases) {
    try {
      Format(c.fmt, c.args);
      // Records the failure without leaving the loop, so the remaining rows still run.
      ADD_FAILURE() << c.fmt << " did not raise";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

// Output stops at 15 significant digits, as 1.0 / 3 shows. Exponent form begins at 1E15 and at
// 1E-5, while 1e14 and 0.0001 are still written out.
TEST(FormatTest, FloatToStrGeneralForm) {
  struct Case {
    double value;
    const char* expected;
  } cases[] = {
      {0, "0"},          {5, "5"},           {2.5, "2.5"},
      {-2.5, "-2.5"},    {0.1, "0.1"},       {0.0001, "0.0001"},
      {0.00001, "1E-5"}, {1e14, "100000000000000"}, {1e15, "1E15"},
      {1.5e20, "1.5E20"}, {123456.789, "123456.789"}, {1.0 / 3, "0.333333333333333"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;
  // CurrToStr takes the raw integer in ten-thousandths: 125000 / 10000 is 12.5. INT64_MIN is
  // included because its magnitude does not fit in an int64_t, so simply negating it would
  // overflow.
  EXPECT_EQ(CurrToStr(125000), "12.5");
  EXPECT_EQ(CurrToStr(-1), "-0.0001");
  EXPECT_EQ(CurrToStr(INT64_MIN), "-922337203685477.5808");
}

// Leading blanks are accepted but a trailing one is not, and both $ and 0x introduce hexadecimal.
// The limits are tested on each side: INT64_MAX parses, one more fails.
TEST(FormatTest, ReadingNumbers) {
  struct IntCase {
    const char* text;
    bool ok;
    int64_t value;
  } ints[] = {
      {"12", true, 12},           {"  -12", true, -12},     {"+7", true, 7},
      {"$FF", true, 255},         {"0x10", true, 16},       {"12.5", false, 0},
      {"12 ", false, 0},          {"", false, 0},           {"-", false, 0},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const auto& c : ints) {
    int64_t v = 0;
    EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  int32_t i32;
  EXPECT_FALSE(TryStrToInt("2147483648", i32));
  EXPECT_TRUE(TryStrToInt("-2147483648", i32));
  EXPECT_EQ(i32, INT32_MIN);

  // Too small and too large differ: 1e-400 is accepted as 0, 1e400 is refused.
  struct FloatCase {
    const char* text;
    bool ok;
    double value;
  } floats[] = {
      {"1.5", true, 1.5},   {" -1.5e2 ", true, -150}, {".5", true, 0.5},
      {"5.", true, 5},      {"1e-400", true, 0},      {"1e400", false, 0},
      {"1,5", false, 0},    {"inf", false, 0},        {"nan", false, 0},
      {"e5", false, 0},     {"1e", false, 0},         {"", false, 0},
  };
  for (const auto& c : floats) {
    // Starting at -1 exposes a call that reports success without writing v, which the 1e-400 row,
    // expecting 0, would otherwise hide.
    double v = -1;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  bool b;
  EXPECT_TRUE(TryStrToBool("tRuE", b) && b);
  EXPECT_TRUE(TryStrToBool("0", b) && !b);
  EXPECT_TRUE(TryStrToBool("2", b) && b);
  EXPECT_FALSE(TryStrToBool("yes", b));
  EXPECT_THROW(StrToInt("x"), EConvertError);
}
