// Lists of rows against bytes built by hand: texts of every length in UTF-16 (whole words
// and the tail), row names across the decimal carries, and values read that outlive the
// stream and the context that read them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/serialization/bin_serialization_context.h"
#include "platform/utf_codec.h"

using namespace velmoran;

namespace {

// Copies the value as it lies in memory, which is low byte first on a little-endian machine.
std::string Le16(uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); }
std::string Le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string Text(std::string_view s) { return Le32(static_cast<int32_t>(s.size())) + std::string(s); }

// The count is in UTF-16 units, not in bytes or characters: U+1F600 takes four bytes in UTF-8 but
// counts as 2 units, which fill four bytes here.
std::string Utf16Value(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  return Le16(varUString) + Le32(static_cast<int32_t>(units.size())) +
         std::string(reinterpret_cast<const char*>(units.data()), units.size() * 2);
}

// Each entry of rows is the finished bytes of one row's values; this adds the row's start, its
// name and the end marks. The name's count grows with the number: r9 has 2 bytes, r10 has 3.
std::string List(const std::vector<std::string>& rows) {
  std::string out = std::string("\x00", 1) + Text("records") + Le32(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r) out += std::string("\x00", 1) + Text("r" + std::to_string(r)) + rows[r] + "\x01";
  return out + "\x01";
}

std::string Written(const std::vector<Variant>& values, const std::vector<std::string>& columns) {
  TMemoryStream m;
  TBINSerializationContext ctx(0);
  ctx.Prepare(m, nullptr);
  // The row count comes from a division, so columns must not be empty and values should fill whole
  // rows.
  ctx.WriteVariantRows("records", "r", columns, values.data(), static_cast<int32_t>(values.size() / columns.size()));
  return m.ToString();
}

// Stream and context live on the heap and are freed on return, the context first because it was
// made last. A value that still pointed into either would be left dangling, which the lifetime
// test relies on.
std::vector<Variant> Read(const std::string& bytes, int32_t columns) {
  auto m = std::make_unique<TMemoryStream>(bytes);
  auto ctx = std::make_unique<TBINSerializationContext>(0);
  ctx->Prepare(*m, nullptr);
  int32_t count = 0;
  if (!ctx->ReadListBegin(nullptr, "records", count)) throw ESerializationError("no list");
  std::vector<Variant> values;
  ctx->ReadVariantRows(count, columns, values);
  return values;  // the stream and the context go now
}

}  // namespace

TEST(BinRowsValuesTest, TextsOfEveryLengthAreUtf16) {
  // ASCII of every length around the word sizes, and one other character at each place.
  std::vector<Variant> values;
  std::string rowsBytes;
  std::vector<std::string> rows;
  for (size_t n = 0; n <= 40; ++n) {
    std::string ascii;
    // Runs from '0' up to 'W' at 40 characters. No character repeats, so a lost or swapped unit
    // changes the text.
    for (size_t i = 0; i < n; ++i) ascii += static_cast<char>('0' + i % 75);
    values.emplace_back(ascii);
    rows.push_back("\x02" + Text("V0") + Utf16Value(ascii));
    // An empty text has no character to replace, and n - 1 would wrap around to a huge index.
    if (n == 0) continue;
    for (size_t at : {size_t{0}, n / 2, n - 1}) {
      std::string mixed = ascii;
      // One ASCII byte gives way to a longer character: é (one unit) for odd n, an emoji (two
      // units) for even n. With n = 4 the text becomes 7 bytes and 5 units.
      mixed.replace(at, 1, n % 2 ? "\xC3\xA9" : "\xF0\x9F\x98\x80");
      values.emplace_back(mixed);
      rows.push_back("\x02" + Text("V0") + Utf16Value(mixed));
    }
  }
  const std::string bytes = Written(values, {"V0"});
  EXPECT_EQ(bytes, List(rows));
  const std::vector<Variant> back = Read(bytes, 1);
  ASSERT_EQ(back.size(), values.size());
  for (size_t i = 0; i < back.size(); ++i) EXPECT_EQ(back[i], values[i]) << i;
}

TEST(BinRowsValuesTest, RowNamesCountAcrossEveryCarry) {
  std::vector<Variant> values;
  std::vector<std::string> rows;
  // Runs from r0 to r10000, so the name gains a digit at 10, 100, 1000 and 10000. Each value
  // equals its row number, so rows out of order would show.
  for (int32_t r = 0; r < 10001; ++r) {
    values.emplace_back(r);
    rows.push_back("\x02" + Text("V0") + Le16(varInteger) + Le32(r));
  }
  const std::string bytes = Written(values, {"V0"});
  EXPECT_EQ(bytes, List(rows));
  EXPECT_EQ(Read(bytes, 1), values);
}

TEST(BinRowsValuesTest, ValuesReadOutliveTheStreamAndTheContext) {
  std::vector<Variant> values;
  for (int i = 0; i < 1000; ++i) {
    values.emplace_back("a text longer than the cell, number " + std::to_string(i));
    // Lengths run from 1 to 40 bytes, all filled with the low byte of i.
    values.push_back(Variant::FromBytes(std::string(static_cast<size_t>(1 + i % 40), static_cast<char>(i))));
    values.push_back(Variant::FromString("ansi text longer than the cell " + std::to_string(i), varString));
    values.push_back(Variant::FromString(std::string(i % 2 ? 5000 : 3, 'w'), varOleStr));
  }
  const std::vector<std::string> columns = {"V0", "V1", "V2", "V3"};
  std::vector<Variant> back = Read(Written(values, columns), 4);
  ASSERT_EQ(back.size(), values.size());
  // Some values copied and the rest dropped, before the copies are compared.
  std::vector<Variant> kept;
  // A step of 5 over four columns moves one column on each time (indices 0, 5, 10, 15), so copies
  // of all four kinds are kept.
  for (size_t i = 0; i < back.size(); i += 5) kept.push_back(back[i]);
  // Destroys the values the copies were made from, so each copy must keep its own content alive.
  back.clear();
  for (size_t k = 0; k < kept.size(); ++k) {
    EXPECT_EQ(kept[k].Type(), values[k * 5].Type()) << k;
    EXPECT_EQ(kept[k], values[k * 5]) << k;
  }
}
