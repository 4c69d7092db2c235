/*
 * Checks the XML form of serialized objects in both directions: exact output text, values read
 * back, and the errors raised for bad input. Most tests fill a fixture object, write it through
 * ToXml and compare the whole string, then feed text to StringToObject on another object and
 * compare properties. A few drive TOmniXMLSerializationContext directly, where ReadText has to
 * load a document before elements can be looked up. The tests share only the two option constants
 * and ToXml, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "common/serialization/object_serializer.h"
#include "common/serialization/serialization_helpers.h"
#include "common/serialization/xml_serialization_context.h"
#include "support/forms_fixtures.h"

using namespace velmoran;
using namespace velmoran::formtest;

namespace {

// Despite its name this set is also used for writing: without the two ignore flags, defaults and
// zeros appear in the text, which several tests need to see every element.
constexpr TSerializationOptions kXmlRead = soXML;                                         // 16
// Adds the two ignore flags to the XML flag, so values equal to their declared default and empty
// values are left out of the text. It is the default for ToXml.
constexpr TSerializationOptions kXmlSave = soIgnoreDefaults | soIgnoreEmptyValues | soXML;  // 22

std::string ToXml(TObject* obj, TSerializationOptions options = kXmlSave) { return ObjectToString(obj, options); }

}  // namespace

// ---- Golden texts -----------------------------------------------------------------------------

TEST(XmlFormGoldenTest, TextAndIntegerWithDefault) {
  // The expected strings are compared byte for byte, so the CR LF line ends, the two-space indent
  // and the final line break are all part of the checked format.
  RefPtr<TSized> s(New<TSized>());
  s->name = "abc";
  s->size = 7;
  EXPECT_EQ(ToXml(s.get()),
            "<object version=\"4.0\" className=\"TSized\">\r\n"
            "  <name>abc</name>\r\n"
            "  <size>7</size>\r\n"
            "</object>\r\n");
  s->size = 5;  // the declared default is left out
  EXPECT_EQ(ToXml(s.get()),
            "<object version=\"4.0\" className=\"TSized\">\r\n"
            "  <name>abc</name>\r\n"
            "</object>\r\n");
}

// Covers an enumeration, a date, a string list, a collection and a variant in one object. String
// list entries become item0, while the collection entries here become param0 and param1. The index
// is part of each element name.
TEST(XmlFormGoldenTest, DocumentWithEveryStructure) {
  RefPtr<TDoc> d(New<TDoc>());
  d->name = "n";
  d->shape = shCircle;
  // The date must come out with its milliseconds and a Z suffix, and with the hour unchanged:
  // 12:30:05 and 123 ms give 12:30:05.123Z, so no time zone shift is applied.
  d->when = EncodeDateTime(2024, 5, 1, 12, 30, 5, 123);
  d->notes.Add("x");
  d->params->Add("p", 3);
  // A size of 0 counts as empty under the save options, so param1 is expected with a name element
  // only. The entry itself must still be written, or the count of 2 would be lost on reading.
  d->params->Add("q", 0);
  d->value = Variant(int32_t{9});
  const std::string expected =
      "<object version=\"4.0\" className=\"TDoc\">\r\n"
      "  <name>n</name>\r\n"
      "  <shape>shCircle</shape>\r\n"
      "  <when>2024-05-01T12:30:05.123Z</when>\r\n"
      "  <notes>\r\n"
      "    <item0>x</item0>\r\n"
      "  </notes>\r\n"
      "  <params>\r\n"
      "    <param0>\r\n"
      "      <name>p</name>\r\n"
      "      <size>3</size>\r\n"
      "    </param0>\r\n"
      "    <param1>\r\n"
      "      <name>q</name>\r\n"
      "    </param1>\r\n"
      "  </params>\r\n"
      "  <value type=\"int\">9</value>\r\n"
      "</object>\r\n";
  EXPECT_EQ(ToXml(d.get()), expected);

  // A fresh object is used, so what is checked below comes from the text and not from values set
  // earlier. The date is compared in its ISO form, which avoids an exact comparison of the date
  // values themselves.
  RefPtr<TDoc> back(New<TDoc>());
  StringToObject(expected, back.get(), kXmlRead);
  EXPECT_EQ(back->name, "n");
  EXPECT_EQ(back->shape, shCircle);
  EXPECT_EQ(DateToISO8601(back->when), "2024-05-01T12:30:05.123Z");
  EXPECT_EQ(back->notes.Lines(), (std::vector<std::string>{"x"}));
  ASSERT_EQ(back->params->Count(), 2);
  EXPECT_EQ(back->params->Item(0)->size, 3);
  EXPECT_EQ(back->params->Item(1)->name, "q");
  EXPECT_EQ(back->value, Variant(int32_t{9}));
}

TEST(XmlFormGoldenTest, EmptyNestedObjectsVanishAtEveryLevel) {
  RefPtr<TOuter> o(New<TOuter>());
  EXPECT_EQ(ToXml(o.get()), "<object version=\"4.0\" className=\"TOuter\"/>\r\n");
  // One non-zero value at the bottom forces its parents to be written as well, while the sibling
  // v, still 0, stays out.
  o->mid->leaf->x = 1;
  EXPECT_EQ(ToXml(o.get()),
            "<object version=\"4.0\" className=\"TOuter\">\r\n"
            "  <mid>\r\n"
            "    <leaf>\r\n"
            "      <x>1</x>\r\n"
            "    </leaf>\r\n"
            "  </mid>\r\n"
            "</object>\r\n");
  // Without ignore-empty every level is written.
  o->mid->leaf->x = 0;
  // Uses the set without ignore flags, so v and x appear although both are 0.
  EXPECT_EQ(ToXml(o.get(), kXmlRead),
            "<object version=\"4.0\" className=\"TOuter\">\r\n"
            "  <mid>\r\n"
            "    <v>0</v>\r\n"
            "    <leaf>\r\n"
            "      <x>0</x>\r\n"
            "    </leaf>\r\n"
            "  </mid>\r\n"
            "</object>\r\n");
}

// Each row is written, compared with the expected element and read back into a new holder. The
// type attribute tells the reader which variant type to build, and text variants carry none.
TEST(XmlFormGoldenTest, VariantElements) {
  Variant ints = Variant::CreateArray(varInteger, 2);
  ints.SetElement(0, Variant(int32_t{1}));
  ints.SetElement(1, Variant(int32_t{2}));
  const struct {
    const char* label;
    Variant value;
    const char* element;
    // What reading yields, which is not always what was written. A zero date comes back as null,
    // single and currency come back as double, and uint32 comes back as int64, since 4000000000 is
    // above the int32 maximum of 2147483647. A change to the reader's type mapping has to be
    // matched here.
    Variant back;
  } cases[] = {
      {"empty", Variant(), "<value type=\"empty\"/>", Variant()},
      {"null", Variant::Null(), "<value type=\"null\"/>", Variant::Null()},
      {"zero date", Variant::FromDate(0), "<value type=\"null\"/>", Variant::Null()},
      {"small", Variant(int16_t{-2}), "<value type=\"small\">-2</value>", Variant(int16_t{-2})},
      {"single", Variant(1.5f), "<value type=\"single\">1.5</value>", Variant(1.5)},
      {"double", Variant(5.0), "<value type=\"double\">5.0</value>", Variant(5.0)},
      {"currency", Variant::FromCurrency(2.5), "<value type=\"currency\">2.5</value>", Variant(2.5)},
      {"date", Variant::FromDate(EncodeDate(2024, 1, 2)), "<value type=\"date\">2024-01-02T00:00:00.000Z</value>",
       Variant::FromDate(EncodeDate(2024, 1, 2))},
      {"olestr", Variant::FromString("a", varOleStr), "<value>a</value>", Variant("a")},
      {"string", Variant::FromString("a", varString), "<value>a</value>", Variant("a")},
      {"bool", Variant(true), "<value type=\"bool\">True</value>", Variant(true)},
      {"short", Variant(int8_t{-1}), "<value type=\"short\">-1</value>", Variant(int8_t{-1})},
      {"byte", Variant(uint8_t{200}), "<value type=\"byte\">200</value>", Variant(uint8_t{200})},
      {"word", Variant(uint16_t{7}), "<value type=\"word\">7</value>", Variant(uint16_t{7})},
      {"uint32", Variant(uint32_t{4000000000u}), "<value type=\"uint32\">4000000000</value>", Variant(int64_t{4000000000})},
      {"int64", Variant(int64_t{-5}), "<value type=\"int64\">-5</value>", Variant(int64_t{-5})},
      {"uint64", Variant(uint64_t{~0ull}), "<value type=\"uint64\">18446744073709551615</value>", Variant(uint64_t{~0ull})},
      {"int array", ints, "<value kind=\"array\" type=\"int\">0100000002000000</value>", ints},
      {"bytes", Variant::FromBytes(std::string("\x0A\xFF", 2)), "<value kind=\"array\" type=\"byte\">0AFF</value>",
       Variant::FromBytes(std::string("\x0A\xFF", 2))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RefPtr<TVarHolder> h(New<TVarHolder>());
    h->value = c.value;
    // The ignore flags are left out so that empty and null variants are written too and their
    // elements can be compared. Numeric arrays are written as hexadecimal bytes, lowest byte
    // first: 1 and 2 as 32-bit integers give 01000000 and 02000000.
    const std::string text = ToXml(h.get(), kXmlRead);
    const std::string expected =
        "<object version=\"4.0\" className=\"TVarHolder\">\r\n  " + std::string(c.element) + "\r\n</object>\r\n";
    EXPECT_EQ(text, expected);
    RefPtr<TVarHolder> back(New<TVarHolder>());
    StringToObject(text, back.get(), kXmlRead);
    // The type is checked on its own, so the result does not depend on how Variant equality treats
    // equal numbers of different types.
    EXPECT_EQ(back->value.Type(), c.back.Type());
    EXPECT_EQ(back->value, c.back);
  }
}

TEST(XmlFormGoldenTest, VariantArraysOfTextsAndVariants) {
  RefPtr<TVarHolder> h(New<TVarHolder>());
  // Arrays of variants are written as nested elements instead of hexadecimal text, because each
  // entry has its own type. A child is named after its parent plus its index, so entry 0 of value2
  // is called value20.
  h->value = VarArrayOf({Variant(int32_t{1}), Variant("x"), VarArrayOf({Variant(true)})});
  const std::string text = ToXml(h.get(), kXmlRead);
  EXPECT_EQ(text,
            "<object version=\"4.0\" className=\"TVarHolder\">\r\n"
            "  <value kind=\"array\" type=\"variant\">\r\n"
            "    <value0 type=\"int\">1</value0>\r\n"
            "    <value1>x</value1>\r\n"
            "    <value2 kind=\"array\" type=\"variant\">\r\n"
            "      <value20 type=\"bool\">True</value20>\r\n"
            "    </value2>\r\n"
            "  </value>\r\n"
            "</object>\r\n");
  RefPtr<TVarHolder> back(New<TVarHolder>());
  StringToObject(text, back.get(), kXmlRead);
  EXPECT_EQ(back->value, VarArrayOf({Variant(int32_t{1}), Variant("x"), VarArrayOf({Variant(true)})}));
}

TEST(XmlFormGoldenTest, EscapingKeepsEveryCharacter) {
  RefPtr<TSized> s(New<TSized>());
  // The carriage return must be written as a character reference, because XML parsers turn a raw
  // CR LF into a single LF. The line feed, tab and quotes stay as they are in element text, the
  // two UTF-8 bytes pass through unchanged, and the trailing blank must survive.
  s->name = "a<b>&\"c'\r\n\t\x01 \xC3\xA9 ";
  const std::string text = ToXml(s.get());
  EXPECT_EQ(text,
            "<object version=\"4.0\" className=\"TSized\">\r\n"
            "  <name>a&lt;b&gt;&amp;\"c'&#13;\n\t&#1; \xC3\xA9 </name>\r\n"
            "</object>\r\n");
  RefPtr<TSized> back(New<TSized>());
  StringToObject(text, back.get(), kXmlRead);
  EXPECT_EQ(back->name, s->name);
  // Blanks alone survive as well.
  s->name = "  ";
  StringToObject(ToXml(s.get()), back.get(), kXmlRead);
  EXPECT_EQ(back->name, "  ");
}

// ---- Reading ----------------------------------------------------------------------------------

TEST(XmlFormReadTest, NamesIgnoreLetterCase) {
  RefPtr<TDoc> d(New<TDoc>());
  // Varies the case at three levels: the root, a property and a property inside a collection
  // entry.
  StringToObject("<OBJECT><NAME>x</NAME><Params><param0><NAME>p</NAME></param0></Params></OBJECT>", d.get(), kXmlRead);
  EXPECT_EQ(d->name, "x");
  ASSERT_EQ(d->params->Count(), 1);
  EXPECT_EQ(d->params->Item(0)->name, "p");
}

TEST(XmlFormReadTest, BooleanTexts) {
  // Words match in any letter case, and numbers other than zero count as true, as -3 shows.
  for (const char* text : {"true", "TRUE", "True", "1", "-3"}) {
    RefPtr<TFlag> f(New<TFlag>());
    StringToObject(std::string("<object><active>") + text + "</active></object>", f.get(), kXmlRead);
    EXPECT_TRUE(f->active) << text;
  }
  RefPtr<TFlag> f(New<TFlag>());
  // Starts from true, so the false checked below must come from the text 0 and not from the
  // initial value.
  f->active = true;
  StringToObject("<object><active>0</active></object>", f.get(), kXmlRead);
  EXPECT_FALSE(f->active);
  // A try block is used instead of EXPECT_THROW because the exact message is checked, including
  // the offending text in quotes.
  try {
    StringToObject("<object><active>yes</active></object>", f.get(), kXmlRead);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'yes' is not a valid boolean value");
  }
}

// Writing leaves out the type for both string kinds, so the names oleString and ansiString matter
// for input only. A missing type and the type string must give the same variant.
TEST(XmlFormReadTest, TextTypeNames) {
  const struct {
    const char* element;
    Variant expected;
  } cases[] = {
      {"<value>a</value>", Variant("a")},
      {"<value type=\"string\">a</value>", Variant("a")},
      {"<value type=\"oleString\">a</value>", Variant::FromString("a", varOleStr)},
      {"<value type=\"ansiString\">a</value>", Variant::FromString("a", varString)},
  };
  for (const auto& c : cases) {
    RefPtr<TVarHolder> h(New<TVarHolder>());
    StringToObject(std::string("<object>") + c.element + "</object>", h.get(), kXmlRead);
    EXPECT_EQ(h->value.Type(), c.expected.Type()) << c.element;
    EXPECT_EQ(h->value, c.expected) << c.element;
  }
}

TEST(XmlFormReadTest, SignatureAndMissingRoot) {
  TOmniXMLSerializationContext ctx(kXmlRead);
  // The comment ahead of the root must be skipped, and the attribute names are matched without
  // regard to case.
  ctx.ReadText("<!-- c --><Object Version=\"4.0\" CLASSNAME=\"TX\"/>");
  TSerializationSignature sig;
  ctx.GetSignature(sig);
  EXPECT_EQ(sig.Version, "4.0");
  EXPECT_EQ(sig.ClassName, "TX");
  // A document without the root "object", and blank text, read as empty.
  for (const char* text : {"<other><name>x</name></other>", "", "  \r\n"}) {
    RefPtr<TSized> s(New<TSized>());
    // Both properties get other values first, so the empty name and the 5 below prove that reading
    // resets properties missing from the text to their defaults instead of leaving them alone.
    s->name = "y";
    s->size = 1;
    StringToObject(text, s.get(), kXmlRead);
    EXPECT_EQ(s->name, "");
    EXPECT_EQ(s->size, 5);
  }
}

TEST(XmlFormReadTest, ChildrenCountOnlyElements) {
  TOmniXMLSerializationContext ctx(kXmlRead);
  ctx.ReadText("<object><a>1<!-- c --></a>text<b><c/><!-- d --><e/></b></object>");
  TSerializationChildElementInfo info;
  // A null parent stands for the root element. Index 1 must be b, because the loose text between a
  // and b is not counted, and the count of 2 leaves out the comment between c and e.
  TElement b = ctx.GetChildElementInfo(nullptr, 1, &info);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(info.Name, "b");
  EXPECT_EQ(info.Count, 2);
  // An index past the last child gives null and is not an error.
  EXPECT_EQ(ctx.GetChildElementInfo(nullptr, 2, &info), nullptr);
  // Text content alone makes an element non-empty: a holds 1, while c has neither text nor
  // children. The info argument may be null when only the element is wanted.
  EXPECT_FALSE(ctx.IsElementEmpty(ctx.GetChildElementInfo(nullptr, 0, nullptr)));
  EXPECT_TRUE(ctx.IsElementEmpty(ctx.GetChildElementInfo(b, 0, nullptr)));
  // Starts at -1 to show that the call sets the count. When no element has the name, the result is
  // null and the count must be 0, so a loop over it does nothing.
  int32_t count = -1;
  EXPECT_EQ(ctx.ReadListBegin(nullptr, "B", count), b);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ctx.ReadListBegin(nullptr, "none", count), nullptr);
  EXPECT_EQ(count, 0);
}

// ---- Malformed input ----------------------------------------------------------------------------

TEST(XmlFormMalformedTest, ClearErrors) {
  const struct {
    const char* label;
    const char* text;
    const char* message;  // start of the message
  } cases[] = {
      {"not closed", "<object><name>x</name>", "Serialization: the XML text is not well-formed"},
      {"mismatched", "<object><name>x</nam></object>", "Serialization: the XML text is not well-formed"},
      {"garbage", "\x01\x02<<", "Serialization: the XML text is not well-formed"},
      {"bad integer", "<object><size>x1</size></object>", "'x1' is not a valid integer value"},
      {"integer too big", "<object><size>99999999999</size></object>", "'99999999999' is not a valid integer value"},
      {"bad variant type", "<object><value type=\"pointer\">1</value></object>", "Serialization: Unsupported variant type"},
      {"variant scalar", "<object><value type=\"variant\">1</value></object>", "Serialization: Unsupported variant type"},
      {"bad hex", "<object><value kind=\"array\" type=\"int\">0G</value></object>", "'0G' is not a valid hexadecimal text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RefPtr<TSized> s(New<TSized>());
    RefPtr<TVarHolder> v(New<TVarHolder>());
    try {
      // Rows that mention value need the variant holder, since a property the object does not know
      // would not be converted and so would raise no conversion error. The rows with broken XML
      // work with either object.
      if (std::string_view(c.text).find("value") != std::string_view::npos)
        StringToObject(c.text, v.get(), kXmlRead);
      else
        StringToObject(c.text, s.get(), kXmlRead);
      FAIL() << "no error";
    } catch (const Exception& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // It lets a message carry further detail, such as a parser position, after the checked part.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(XmlFormMalformedTest, WhatXmlCannotCarryRaises) {
  RefPtr<TFlag> f(New<TFlag>());
  RefPtr<TVarHolder> h(New<TVarHolder>());
  // A variant made from an object has no XML form, so writing must raise instead of producing text
  // that could not be read back.
  h->value = f->AsVariant();
  EXPECT_THROW(ToXml(h.get()), ESerializationError);
  TOmniXMLSerializationContext ctx(kXmlSave);
  // None of these is a valid XML name: one has a blank, one starts with a digit, one is empty and
  // one contains markup. The check is made when the element is written.
  for (const char* name : {"a b", "1a", "", "a<b"})
    EXPECT_THROW(ctx.WriteInteger(nullptr, name, 1, {saValue}), ESerializationError) << name;
}

TEST(XmlFormMalformedTest, ElementsNestedTooDeepAreRefusedAndNothingRecursesOverThem) {
  // Taken from the context class, so the boundary rows and the expected message follow if the
  // limit changes.
  constexpr int kLimit = TOmniXMLSerializationContext::MaxElementDepth;
  // Repeats a tag; it serves for opening and closing tags alike.
  auto open = [](int depth, const std::string& tag) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += tag;
    return s;
  };
  const std::string tooDeep = "Serialization: XML text nested deeper than " + std::to_string(kLimit) + " levels";
  // Deep enough that code recursing once per element could exhaust the stack, so a clean exception
  // also shows that neither parsing nor freeing the document works that way.
  const std::string deep = "<object>" + open(200000, "<a>") + open(200000, "</a>") + "</object>";
  const struct {
    const char* label;
    std::string text;
    std::string error;  // the start of the message; empty: read without error
  } cases[] = {
      {"200000 elements under the root", deep, tooDeep},
      {"200000 elements in a variant array",
       "<object><value kind=\"array\" type=\"variant\">" + open(200000, "<v kind=\"array\" type=\"variant\">") +
           open(200000, "</v>") + "</value></object>",
       tooDeep},
      {"200000 elements never closed", "<object>" + open(200000, "<a>"), "Serialization: the XML text is not well-formed"},
      {"one level beyond the limit", "<object>" + open(kLimit, "<a>") + open(kLimit, "</a>") + "</object>", tooDeep},
      {"as deep as the limit", "<object>" + open(kLimit - 1, "<a>") + open(kLimit - 1, "</a>") + "</object>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RefPtr<TSized> s(New<TSized>());
    // Differs from the default of 5, so the accepted document can be seen to reset it.
    s->size = 1;
    try {
      StringToObject(c.text, s.get(), kXmlRead);
      // Reached only when nothing was thrown, so a row that expects an error fails here. The catch
      // block makes the opposite check.
      EXPECT_EQ(c.error, "") << "no error";
      EXPECT_EQ(s->size, 5) << "read as a document without known properties";
    } catch (const ESerializationError& e) {
      EXPECT_NE(c.error, "") << e.what();
      EXPECT_EQ(e.Message().rfind(c.error, 0), 0u) << e.what();
    }
  }
  // A context that refused a text reads the next one.
  TOmniXMLSerializationContext ctx(kXmlRead);
  // The refused text must leave nothing behind in the context, or the lookup below would not find
  // the size element of the second document.
  EXPECT_THROW(ctx.ReadText(deep), ESerializationError);
  ctx.ReadText("<object><size>3</size></object>");
  int32_t size = 0;
  EXPECT_NE(ctx.ReadInteger(nullptr, 0, size), nullptr);
  EXPECT_EQ(size, 3);
}

TEST(XmlFormMalformedTest, DeepNestingIsRefused) {
  std::string text = "<object><value kind=\"array\" type=\"variant\">";
  // With object and value around them, the 100 arrays make 102 element levels. Only the exception
  // type is checked, not which depth limit raised it.
  for (int i = 0; i < 100; ++i) text += "<v kind=\"array\" type=\"variant\">";
  for (int i = 0; i < 100; ++i) text += "</v>";
  text += "</value></object>";
  RefPtr<TVarHolder> h(New<TVarHolder>());
  EXPECT_THROW(StringToObject(text, h.get(), kXmlRead), ESerializationError);
}
