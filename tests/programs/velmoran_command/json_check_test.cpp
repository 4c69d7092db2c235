#include "programs/velmoran_command/json_check.h"

#include <gtest/gtest.h>

#include <string>

#include "common/serialization/json_text.h"

namespace velmoran {
namespace {

// What the program's JSON reader makes of the text; blank text counts as no value.
bool ReaderAccepts(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  try {
    TJsonDocument document;
    document.Parse(text);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The one-pass check accepts exactly what the reader accepts.
TEST(JsonCheck, AcceptsWhatTheReaderAccepts) {
  const std::string nested512 = std::string(512, '[') + std::string(512, ']');
  const std::string nested513 = std::string(513, '[') + std::string(513, ']');
  struct Case {
    std::string text;
    bool json;
  } cases[] = {
      {R"({"count":2,"values":[1,2]})", true},
      {" \r\n[1, {\"a\": null}, true, \"x\\u00e9\"]\t", true},
      {"1e400", false},  // an exponent beyond a double: refused by both
      {"123456789012345678901234567890", true},
      {"\"text\"", true},
      {nested512, true},
      {nested513, false},
      {std::string(100000, '['), false},
      {"", false},
      {" \n\t", false},
      {std::string("{\"a\":1}\0", 8), false},
      {std::string("{\"a\":\"x\0y\"}", 11), false},
      {"{\"a\":1} x", false},
      {"{\"a\":1,}", false},
      {"[1,]", false},
      {"// note\n{}", false},
      {"{'a':1}", false},
      {"{\"a\":", false},
      {"NaN", false},
  };
  for (const auto& c : cases) {
    const std::string shown = c.text.substr(0, 40);
    EXPECT_EQ(IsJsonText(c.text), c.json) << shown;
    EXPECT_EQ(ReaderAccepts(c.text), c.json) << "the reader disagrees: " << shown;
  }
}

}  // namespace
}  // namespace velmoran
