/*
 * Checks text enciphered under a key and IV taken from environment variables: what EncipherText
 * stores is a marker followed by Base64 cipher text, and DecipherText turns that back. Content
 * without the marker comes back unchanged, while marked content that does not decipher raises
 * EClientError with its source in the message. The tests set the variables first through
 * CipherSettings and pass the same constants straight to Encrypt, which gives expected cipher text
 * that does not depend on EncipherText.
 */
#include "common/services/enciphered_text.h"

#include <gtest/gtest.h>

#include <string>

#include "common/base/base_error.h"
#include "common/services/crypto.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ScopedEnv;

namespace {

constexpr const char* kKey = "0123456789abcdef0123456789ABCDEF";
constexpr const char* kIV = "fedcba9876543210";

struct CipherSettings {
  ScopedEnv env{{"VELMORAN_FILE_KEY", std::string(kKey)}, {"VELMORAN_PASSWORD_IV", std::string(kIV)}};
};

const std::string kMarker(kEncipheredModuleMarker);

}  // namespace

TEST(EncipheredText, RoundTripsUnderTheFileKey) {
  CipherSettings settings;
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"short", "export const a = 1;"},
      {"non-ASCII", "let s = '\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80';"},
      {"several lines of Base64", std::string(500, 'x') + "\r\n" + std::string(300, 'y')},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stored = EncipherText(c.text, kEncipheredModuleMarker);
    ASSERT_TRUE(stored.starts_with(kMarker));
    // Right after the marker comes exactly what Encrypt returns, with no separator or length in
    // between.
    EXPECT_EQ(stored.substr(kMarker.size()), Encrypt(c.text, kKey, kIV));
    EXPECT_EQ(DecipherText(stored, kEncipheredModuleMarker, "f"), c.text);
  }
}

TEST(EncipheredText, Base64LinesOf76WithCrLfAndLineBreaksAcceptedOnReading) {
  CipherSettings settings;
  const std::string text(1000, 'a');
  const std::string stored = EncipherText(text, kEncipheredModuleMarker);
  const std::string base64 = stored.substr(kMarker.size());
  // Every line but the last holds 76 characters and ends with CR LF; no bare LF.
  size_t begin = 0, lines = 0;
  // Stepping by end + 2 skips the CR LF. A text of 1000 bytes needs at least 1336 Base64
  // characters, so 17 full lines come before the rest.
  for (size_t end; (end = base64.find("\r\n", begin)) != std::string::npos; begin = end + 2, ++lines)
    EXPECT_EQ(end - begin, 76u) << "line " << lines;
  EXPECT_GT(lines, 10u);
  EXPECT_LE(base64.size() - begin, 76u);
  EXPECT_EQ(base64.find('\n', begin), std::string::npos);
  // Readers accept the text with other line breaks too: LF only, or one long line.
  std::string lfOnly, oneLine;
  for (char c : base64) {
    if (c != '\r') lfOnly += c;
    if (c != '\r' && c != '\n') oneLine += c;
  }
  for (const std::string& variant : {lfOnly, oneLine}) EXPECT_EQ(DecipherText(kMarker + variant, kMarker, "f"), text);
}

// Deciphered bytes that are no well-formed UTF-8 come out with U+FFFD in place of each
// malformed sequence.
TEST(EncipheredText, DecipheredTextIsWellFormedUtf8) {
  CipherSettings settings;
  const struct {
    std::string stored, text;
  } cases[] = {{"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
               {"\xC0\xAF!", "\xEF\xBF\xBD\xEF\xBF\xBD!"},
               {"cut \xE2\x82", "cut \xEF\xBF\xBD"},
               {"kept \xE2\x82\xAC", "kept \xE2\x82\xAC"}};
  // C0 can begin no valid sequence, so C0 AF gives two replacements; E2 82 is the start of a valid
  // sequence cut short and gives one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DecipherText(kMarker + Encrypt(c.stored, kKey, kIV), kEncipheredModuleMarker, "f"), c.text);
  }
}

TEST(EncipheredText, WithoutTheMarkerTheTextIsPlain) {
  CipherSettings settings;
  const std::string enciphered = Encrypt("hidden", kKey, kIV);
  // The marker counts only when complete and at the very start: a space before it or another
  // kind's marker leaves the content as it is.
  for (const std::string& content :
       {std::string(), std::string("export default 1;"), enciphered, std::string("#encrypted.vel.moran.modul"),
        " " + kMarker + enciphered, EncipherText("class text", "#encrypted.vel.moran.class#")}) {
    SCOPED_TRACE(content);
    EXPECT_EQ(DecipherText(content, kEncipheredModuleMarker, "f"), content);
  }
}

TEST(EncipheredText, MarkedContentThatDoesNotDecipherRaisesNamingItsSource) {
  CipherSettings settings;
  const std::string otherKey = kMarker + Encrypt("text", std::string(32, 'k'), kIV);
  // 40 Base64 characters decode to 30 bytes, so the cut is still readable Base64 but has lost most
  // of the cipher text.
  const std::string cut = EncipherText(std::string(100, 'z'), kMarker).substr(0, kMarker.size() + 40);
  for (const std::string& content : {kMarker + "not base64!", kMarker + "AAAA", otherKey, cut}) {
    SCOPED_TRACE(content);
    try {
      DecipherText(content, kEncipheredModuleMarker, "/apps/Demo/main.mjs");
      // ADD_FAILURE does not leave the test, so the remaining contents are still tried.
      ADD_FAILURE() << "no error";
    } catch (const EClientError& e) {
      EXPECT_NE(e.Message().find("\"/apps/Demo/main.mjs\" cannot be deciphered"), std::string::npos) << e.Message();
    }
  }
}
