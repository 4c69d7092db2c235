// Values made in place by readers: texts and byte arrays prepared in a variant, long ones
// carved from arena chunks that live as long as any value made in them, and byte arrays
// kept in one block with the bytes after the store.
#include "common/base/variant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/exception.h"

using namespace velmoran;

namespace {

std::string Pattern(size_t n, char seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + static_cast<int>(i % 23));
  return s;
}

Variant Text(uint16_t code, const std::string& text, TVariantArena* arena) {
  Variant v;
  char* at = v.PrepareText(code, text.size(), arena);
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return v;
}

Variant Bytes(const std::string& bytes, TVariantArena* arena) {
  Variant v;
  char* at = v.PrepareBytes(bytes.size(), arena);
  if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
  return v;
}

}  // namespace

TEST(VariantArenaTest, PreparedTextsAndBytesEqualTheOrdinaryOnes) {
  // Around the payload's limit, a value in a chunk and one too large for any chunk.
  TVariantArena arena;
  for (size_t n : {0u, 1u, 16u, 17u, 100u, 4096u, 4097u, 100000u}) {
    for (TVariantArena* a : {static_cast<TVariantArena*>(nullptr), &arena}) {
      SCOPED_TRACE(std::to_string(n) + (a ? " in the arena" : " on the heap"));
      const std::string text = Pattern(n, 'a');
      for (uint16_t code : {uint16_t(varUString), uint16_t(varOleStr), uint16_t(varString)}) {
        const Variant v = Text(code, text, a);
        EXPECT_EQ(v.Type(), code);
        EXPECT_EQ(v.StringView(), text);
        EXPECT_EQ(v, Variant::FromString(text, code));
      }
      const Variant b = Bytes(text, a);
      EXPECT_EQ(b.Type(), varArray | varByte);
      EXPECT_EQ(b.ArrayCount(), n);
      EXPECT_EQ(b.ByteView(), text);
      EXPECT_EQ(b.Bytes(), text);
      EXPECT_EQ(b.ArrayData(), text);
      EXPECT_EQ(b, Variant::FromBytes(text));
      if (n > 0) EXPECT_EQ(b.Element(n - 1), Variant(static_cast<uint8_t>(text[n - 1])));
    }
  }
}

TEST(VariantArenaTest, ValuesOfTheLargestSizeInAChunkFitTheFirstChunk) {
  // The largest values a chunk takes, each the first value of its arena.
  for (size_t n = 4060; n <= 4096; ++n) {
    SCOPED_TRACE(n);
    Variant text, bytes;
    {
      TVariantArena textArena, bytesArena;
      text = Text(varUString, Pattern(n, 'c'), &textArena);
      bytes = Bytes(Pattern(n, 'd'), &bytesArena);
    }
    ASSERT_EQ(text.StringView(), Pattern(n, 'c'));
    ASSERT_EQ(bytes.ByteView(), Pattern(n, 'd'));
  }
}

TEST(VariantArenaTest, ValuesOutliveTheArenaAndEachOther) {
  // Enough values for several chunks; they are dropped in an order unrelated to how they
  // were made, the arena first.
  std::vector<Variant> values;
  std::vector<std::string> expected;
  {
    TVariantArena arena;
    for (int i = 0; i < 20000; ++i) {
      const std::string s = Pattern(17 + static_cast<size_t>(i % 90), static_cast<char>('A' + i % 20));
      values.push_back(i % 2 ? Text(varUString, s, &arena) : Bytes(s, &arena));
      expected.push_back(s);
    }
  }
  std::vector<Variant> kept;
  for (size_t i = 0; i < values.size(); i += 7) kept.push_back(values[i]);
  for (size_t i = 0; i < values.size(); i += 2) values[i] = Variant();
  for (size_t i = 0; i < values.size(); ++i) {
    if (i % 2 == 0) continue;
    ASSERT_EQ(values[i].StringView(), expected[i]) << i;
  }
  values.clear();
  for (size_t k = 0; k < kept.size(); ++k) {
    const size_t i = k * 7;
    ASSERT_EQ(i % 2 ? kept[k].StringView() : kept[k].ByteView(), expected[i]) << i;
  }
}

TEST(VariantArenaTest, ByteArraysCopyOnWriteAndBytesFollowsChanges) {
  TVariantArena arena;
  Variant original = Bytes("abcdefghijklmnopqrstuvwxyz", &arena);
  const std::string& before = original.Bytes();
  Variant copy = original;
  copy.SetElement(0, Variant(uint8_t{'Z'}));
  EXPECT_EQ(original.Bytes(), "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(&original.Bytes(), &before);  // made once
  EXPECT_EQ(copy.Bytes(), "Zbcdefghijklmnopqrstuvwxyz");
  EXPECT_FALSE(copy == original);
  // A change to a value held alone shows in the text Bytes() gave before.
  const std::string& mine = copy.Bytes();
  copy.SetElement(25, Variant(int32_t{'!'}));
  EXPECT_EQ(mine, "Zbcdefghijklmnopqrstuvwxy!");
  EXPECT_EQ(copy.ByteView(), "Zbcdefghijklmnopqrstuvwxy!");
  EXPECT_THROW(copy.SetElement(26, Variant(1)), EArgumentOutOfRangeException);

  const Variant zeros = Variant::CreateArray(varByte, 5);
  EXPECT_EQ(zeros.Bytes(), std::string(5, '\0'));
  EXPECT_EQ(Variant::CreateArray(varByte, 0).ByteView(), "");
  EXPECT_EQ(Variant(5).ByteView(), "");
  EXPECT_EQ(Variant("text").ByteView(), "");
  EXPECT_THROW(Variant("text").Bytes(), EConvertError);
}
