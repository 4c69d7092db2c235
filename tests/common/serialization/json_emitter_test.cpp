// The emitter keeps its buffer between texts: texts around the size it keeps, one after
// another and growing in small and large steps, must come out whole.
#include <gtest/gtest.h>

#include <string>

#include "common/serialization/json_text.h"

namespace velmoran {
namespace {

// An array of `count` strings of `length` letters, written by the emitter and by hand.
std::string Written(TJsonEmitter& out, size_t count, size_t length) {
  out.Reset();
  out.BeginArray();
  for (size_t i = 0; i < count; ++i) {
    out.Element();
    out.String(std::string(length, static_cast<char>('a' + i % 26)));
  }
  out.End();
  return std::string(out.Text());
}

std::string Expected(size_t count, size_t length) {
  std::string text = "[";
  for (size_t i = 0; i < count; ++i) {
    if (i) text += ',';
    text += '"' + std::string(length, static_cast<char>('a' + i % 26)) + '"';
  }
  return text + "]";
}

TEST(JsonEmitterTest, TextsAroundTheKeptSizeComeOutWhole) {
  struct Case {
    size_t count, length;
  };
  // About 0.5, 1 (just under and just over) and 3 MB, then small again, then one string
  // longer than the kept size.
  const Case cases[] = {{5000, 100}, {10150, 100}, {10190, 100}, {30000, 100}, {3, 5}, {1, 1500000}, {10300, 100}};
  TJsonEmitter out;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " strings of " << c.length);
    EXPECT_EQ(Written(out, c.count, c.length), Expected(c.count, c.length));
  }
}

}  // namespace
}  // namespace velmoran
