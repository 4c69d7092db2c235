// Texts in named encodings, both ways, with what cannot be converted.
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

#include "platform/exception.h"

using namespace velmoran;

TEST(TextEncoding, BothWays) {
  const struct {
    const char* encoding;
    std::string utf8;
    std::string bytes;
  } cases[] = {
      {"windows-1250", "\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", "\x9Elu\x9Dou\xE8k\xFD"},  // "žluťoučký"
      {"ISO-8859-2", "\xC5\xBE", "\xBE"},
      {"utf-16le", "a\xE2\x82\xAC", std::string("a\0\xAC\x20", 4)},
      {"UTF-8", "\xE2\x82\xAC", "\xE2\x82\xAC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    EXPECT_TRUE(TextEncodingKnown(c.encoding));
    EXPECT_EQ(EncodeText(c.utf8, c.encoding), c.bytes);
    EXPECT_EQ(DecodeText(c.bytes, c.encoding), c.utf8);
  }
}

// A character the encoding lacks becomes "?", bytes that are no character U+FFFD; an
// unknown encoding is an argument error.
TEST(TextEncoding, WhatCannotBeConverted) {
  EXPECT_EQ(EncodeText("a\xE2\x82\xAC" "b", "ISO-8859-2"), "a?b");
  EXPECT_EQ(EncodeText("a\xFF" "b", "windows-1250"), "a?b");
  EXPECT_EQ(DecodeText("a\xFF" "b", "UTF-8"), "a\xEF\xBF\xBD" "b");
  EXPECT_FALSE(TextEncodingKnown("no-such-encoding"));
  EXPECT_FALSE(TextEncodingKnown(""));
  EXPECT_THROW(EncodeText("a", "no-such-encoding"), EArgumentException);
  EXPECT_THROW(DecodeText("a", "no-such-encoding"), EArgumentException);
}
