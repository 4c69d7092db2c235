// One parsed document object reads text after text: its arena, copy and working stacks
// are kept between them, so a large, a failed and a small text in turn must each read
// exactly as they would in a fresh document.
#include <gtest/gtest.h>

#include <string>

#include "common/serialization/json_text.h"
#include "common/serialization/serialization_context.h"

using namespace velmoran;

namespace {

std::string Compact(const TJsonDocument& doc) {
  std::string out;
  AppendNodeJson(out, *doc.Root());
  return out;
}

std::string Large() {
  std::string text = "{\"list\":[";
  for (int i = 0; i < 3000; ++i) text += (i ? "," : "") + std::string("{\"n\":\"item number ") + std::to_string(i) + "\"}";
  text += "],\"deep\":";
  for (int i = 0; i < 200; ++i) text += "[";
  for (int i = 0; i < 200; ++i) text += "]";
  return text + "}";
}

TEST(JsonDocumentReuseTest, TextAfterTextReadsAsInAFreshDocument) {
  struct Case {
    std::string text;
    bool fails;
  };
  const Case cases[] = {
      {R"({"a":1,"b":[true,null,"x"]})", false},
      {Large(), false},
      {R"({"c":"after the large one"})", false},
      {R"({"d":[1,2)", true},
      {std::string("{\"e\":1}\0{", 9), true},
      {R"({"f":{"g":{}}})", false},
      {"  ", false},
      {Large(), false},
      {R"(["bare"])", false},
  };
  TJsonDocument kept;
  for (const Case& c : cases) {
    TJsonDocument fresh;
    if (c.fails) {
      EXPECT_THROW(kept.Parse(c.text), ESerializationError) << c.text;
      EXPECT_THROW(fresh.Parse(c.text), ESerializationError);
      EXPECT_EQ(Compact(kept), "{}");  // nothing of the failed text is left
      continue;
    }
    kept.Parse(c.text);
    fresh.Parse(c.text);
    EXPECT_EQ(Compact(kept), Compact(fresh)) << c.text.substr(0, 40);
  }
  kept.Clear();
  EXPECT_EQ(Compact(kept), "{}");
}

}  // namespace
