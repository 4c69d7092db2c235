#include "common/base/var_utils.h"
#include "common/base/variant.h"
#include "support/malformed_text_cases.h"

#include <gtest/gtest.h>

using namespace velmoran;
using velmoran::test::kMalformedUtf8;

namespace {

std::string Utf16LE(std::u16string_view units) {
  std::string bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  return bytes;
}

}  // namespace

// A variant text of a UTF-16 kind becomes its UTF-16 units, and bytes read as UTF-8 come
// back as text, with malformed input replaced as everywhere else.
TEST(VariantTextTest, MalformedUtf8BecomesTheSameTextOnEveryPath) {
  for (const auto& c : kMalformedUtf8) {
    SCOPED_TRACE(c.name);
    const Variant text = Variant::FromString(std::string(c.utf8), varOleStr);
    EXPECT_EQ(TVarUtils::VariantBlobToArray(text).Bytes(), Utf16LE(c.utf16));
    const Variant bytes = TVarUtils::BytesToVariantArray(c.utf8);
    EXPECT_EQ(TVarUtils::VariantToString(bytes), Utf16ToUtf8(c.utf16));
  }
}
