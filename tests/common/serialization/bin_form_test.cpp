/*
 * Pins down the binary form of serialized objects byte by byte, then checks how it is read and how
 * damaged input is refused. Expected streams are put together by hand with Hex and Bin and
 * compared with what the serializer writes; most are then read back from the handmade bytes, so
 * writing and reading are checked independently. Variants travel inside a TVarHolder, whose single
 * value leaves just the signature and one name around the payload. The tests of single reading
 * operations drive the serialization context directly, on records without a signature.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "common/serialization/bin_serialization_context.h"
#include "common/serialization/object_serializer.h"
#include "common/serialization/serialization_helpers.h"
#include "support/forms_fixtures.h"

using namespace velmoran;
using namespace velmoran::formtest;

namespace {

constexpr TSerializationOptions kBin = soBinary;

// Bytes from hexadecimal digits; blanks are ignored.
std::string Hex(std::string_view digits) {
  std::string bytes;
  // `hi` keeps the first digit of a pair, and -1 means that none is waiting. For "7A" it holds 7
  // and then gives 7 * 16 + 10 = 122.
  int hi = -1;
  for (const char c : digits) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else continue;
    // A blank does not end a pair, and a single digit left at the end adds no byte.
    if (hi < 0) {
      hi = d;
    } else {
      bytes += static_cast<char>(hi * 16 + d);
      hi = -1;
    }
  }
  return bytes;
}

// The records of the form, spelled out for expected streams.
struct Bin {
  // A record starts with a tag byte: 0 opens a block, 1 ends it, 2 is a single value. The calls
  // can be chained because each returns the same object.
  std::string b;
  Bin& Raw(std::string_view s) { b += s; return *this; }
  Bin& Tag(int t) { b += static_cast<char>(t); return *this; }
  // Copies the bytes as they lie in memory, which agrees with the hexadecimal payloads below on a
  // little-endian machine, where 1 is 01 00 00 00.
  Bin& I32(int32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); return *this; }
  Bin& Text(std::string_view s) { I32(static_cast<int32_t>(s.size())); b += s; return *this; }
  // The length counts characters, not bytes: "n" becomes 01000000 6E00. Adding a zero byte to each
  // character is right for ASCII only.
  Bin& Utf16(std::string_view ascii) {
    I32(static_cast<int32_t>(ascii.size()));
    for (char c : ascii) { b += c; b += '\0'; }
    return *this;
  }
  // The signature is the form's version and the class name, two plain texts without a tag.
  Bin& Signature(std::string_view cls) { return Text("4.0").Text(cls); }
  Bin& Value(std::string_view name) { return Tag(2).Text(name); }
  // For a list the count is the number of items, but an object block has 1 however many members it
  // holds. Items of an object list have no count, so the tests build them from Tag and Text.
  Bin& Block(std::string_view name, int32_t count) { return Tag(0).Text(name).I32(count); }
  Bin& End() { return Tag(1); }
};

std::string ToBin(TObject* obj) { return ObjectToString(obj, kBin); }

std::string VariantStream(const Variant& v) {
  // A new holder for each call keeps one value from showing up in the result of another.
  RefPtr<TVarHolder> h(New<TVarHolder>());
  h->value = v;
  return ToBin(h.get());
}

Variant ReadVariantBack(const std::string& stream) {
  RefPtr<TVarHolder> h(New<TVarHolder>());
  StringToObject(stream, h.get(), kBin);
  return h->value;
}

}  // namespace

// ---- Golden streams -------------------------------------------------------------------------

TEST(BinFormGoldenTest, BooleanActive) {
  RefPtr<TFlag> f(New<TFlag>());
  f->active = true;
  // A boolean property takes a single byte; 06000000 is the length of the name "active".
  EXPECT_EQ(ToBin(f.get()), Bin().Signature("TFlag").Raw(Hex("02 06000000")).Raw("active").Raw(Hex("01")).b);
}

TEST(BinFormGoldenTest, DocumentWithEveryStructure) {
  RefPtr<TDoc> d(New<TDoc>());
  d->name = "n";
  d->shape = shCircle;
  // As a double, 2.5 is 0x4004000000000000, which lies in the stream with its lowest byte first
  // and so ends in 04 40.
  d->when = 2.5;
  d->notes.Add("x");
  d->notes.Add("yz");
  d->params->Add("p", 3);
  d->params->Add("q", 4);
  d->value = Variant(int32_t{9});
  Bin expected;
  expected.Signature("TDoc")
      .Value("name").Utf16("n")
      .Value("shape").Raw(Hex("0200000000000000"))  // enumerations travel as ordinals
      .Value("when").Raw(Hex("0000000000000440"))
      .Block("notes", 2).Value("item0").Utf16("x").Value("item1").Utf16("yz").End()
      .Block("params", 2)
      .Tag(0).Text("param0").Value("name").Utf16("p").Value("size").I32(3).End()
      .Tag(0).Text("param1").Value("name").Utf16("q").Value("size").I32(4).End()
      .End()
      .Value("value").Raw(Hex("0300 09000000"));
  // Writing is compared as a whole, so a change in the order of the properties fails here too.
  EXPECT_EQ(ToBin(d.get()), expected.b);

  RefPtr<TDoc> back(New<TDoc>());
  back->notes.Add("old");  // a string list is appended to
  // Reads the handmade bytes, not the serializer's own output, so an error made in both directions
  // cannot cancel itself out.
  StringToObject(expected.b, back.get(), kBin);
  EXPECT_EQ(back->name, "n");
  EXPECT_EQ(back->shape, shCircle);
  EXPECT_EQ(back->when, 2.5);
  EXPECT_EQ(back->notes.Lines(), (std::vector<std::string>{"old", "x", "yz"}));
  ASSERT_EQ(back->params->Count(), 2);
  EXPECT_EQ(back->params->Item(1)->name, "q");
  EXPECT_EQ(back->params->Item(1)->size, 4);
  EXPECT_EQ(back->value, Variant(int32_t{9}));
}

TEST(BinFormGoldenTest, NestedEmptyObjectsAreKept) {
  RefPtr<TOuter> o(New<TOuter>());
  // No options: defaults and empty values are always written.
  EXPECT_EQ(ToBin(o.get()), Bin().Signature("TOuter")
                                .Block("mid", 1).Value("v").I32(0).Block("leaf", 1).Value("x").I32(0).End().End()
                                .b);
}

// `back` is a field of its own because some types do not survive: a single comes back as a double,
// a longword as an int64, and a zero date as null.
struct VariantCase {
  const char* label;
  Variant value;
  const char* payload;  // type word and payload after the tag and the name "value"
  Variant back;         // what reads back
};

// The payload starts with the type as a two-byte word, low byte first, so 0300 is type 3. Arrays
// add 0x2000 to it, then repeat the element type and give the count: two integers start with 0320
// 0300 02000000.
TEST(BinFormGoldenTest, VariantPayloads) {
  Variant ints = Variant::CreateArray(varInteger, 2);
  ints.SetElement(0, Variant(int32_t{1}));
  ints.SetElement(1, Variant(int32_t{2}));
  // String elements are full value records with names of their own, value0, value1 and so on,
  // while numbers in an array follow each other without tags.
  Variant oles = Variant::CreateArray(varOleStr, 1);
  oles.SetElement(0, Variant::FromString("a", varOleStr));
  const Variant mixed = VarArrayOf({Variant(int32_t{1}), Variant("x")});
  // The second element is never set and must read as false. Inside an array a boolean takes two
  // bytes, FFFF or 0000, while a single one takes four.
  const Variant bools = [] {
    Variant a = Variant::CreateArray(varBoolean, 2);
    a.SetElement(0, Variant(true));
    return a;
  }();
  // Small integers are widened to four bytes with their sign, so the smallint -2 is FEFFFFFF. The
  // longword 4000000000 is 0xEE6B2800 and takes eight bytes, 00286BEE00000000.
  const VariantCase cases[] = {
      {"empty", Variant(), "0000", Variant()},
      {"null", Variant::Null(), "0100", Variant::Null()},
      {"smallint", Variant(int16_t{-2}), "0200 FEFFFFFF", Variant(int16_t{-2})},
      {"integer", Variant(int32_t{1}), "0300 01000000", Variant(int32_t{1})},
      {"single", Variant(1.5f), "0400 000000000000F83F", Variant(1.5)},
      {"double", Variant(0.5), "0500 000000000000E03F", Variant(0.5)},
      {"currency", Variant::FromCurrency(2.5), "0600 0000000000000440", Variant(2.5)},
      {"date", Variant::FromDate(2.0), "0700 0000000000000040", Variant::FromDate(2.0)},
      {"zero date", Variant::FromDate(0), "0100", Variant::Null()},
      {"no date", Variant::FromDate(NoDate), "0100", Variant::Null()},
      {"olestr", Variant::FromString("ab", varOleStr), "0800 02000000 61006200", Variant::FromString("ab", varOleStr)},
      {"true", Variant(true), "0B00 FFFFFFFF", Variant(true)},
      {"false", Variant(false), "0B00 00000000", Variant(false)},
      {"shortint", Variant(int8_t{-1}), "1000 FFFFFFFF", Variant(int8_t{-1})},
      {"byte", Variant(uint8_t{200}), "1100 C8000000", Variant(uint8_t{200})},
      {"word", Variant(uint16_t{65535}), "1200 FFFF0000", Variant(uint16_t{65535})},
      {"longword", Variant(uint32_t{4000000000u}), "1300 00286BEE00000000", Variant(int64_t{4000000000})},
      {"int64", Variant(int64_t{-2}), "1400 FEFFFFFFFFFFFFFF", Variant(int64_t{-2})},
      {"uint64", Variant(uint64_t{~0ull}), "1500 FFFFFFFFFFFFFFFF", Variant(uint64_t{~0ull})},
      {"string", Variant::FromString("ab", varString), "0001 02000000 6162", Variant::FromString("ab", varString)},
      {"ustring", Variant("ab"), "0201 02000000 61006200", Variant("ab")},
      {"int array", ints, "0320 0300 02000000 0100000002000000", ints},
      {"byte array", Variant::FromBytes(Hex("0AFF")), "1120 1100 02000000 0AFF", Variant::FromBytes(Hex("0AFF"))},
      {"bool array", bools, "0B20 0B00 02000000 FFFF0000", bools},
      {"olestr array", oles, "0820 0800 01000000 02 06000000 76616C756530 01000000 6100", oles},
      {"variant array", mixed,
       "0C20 0C00 02000000 02 06000000 76616C756530 0300 01000000 02 06000000 76616C756531 0201 01000000 7800", mixed},
  };
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string expected = Bin().Signature("TVarHolder").Value("value").Raw(Hex(c.payload)).b;
    EXPECT_EQ(VariantStream(c.value), expected);
    const Variant back = ReadVariantBack(expected);
    // The type is compared on its own as well, so a value that comes back equal but under another
    // type is still noticed.
    EXPECT_EQ(back.Type(), c.back.Type());
    EXPECT_EQ(back, c.back);
  }
}

TEST(BinFormGoldenTest, StringArraysComeBackAsWideStrings) {
  Variant ansi = Variant::CreateArray(varString, 1);
  ansi.SetElement(0, Variant::FromString("a", varString));
  const std::string s = VariantStream(ansi);
  // The type word 0021 is the string type 0x0100 with the array flag 0x2000. The element is
  // written with one byte per character.
  EXPECT_EQ(s, Bin().Signature("TVarHolder").Value("value").Raw(Hex("0021 0001 01000000")).Value("value0").Text("a").b);
  const Variant back = ReadVariantBack(s);
  EXPECT_EQ(back.Type(), varArray | varOleStr);
  EXPECT_EQ(back.Element(0).AsString(), "a");
}

// The object is first written as a complete stream with its own signature, and that stream becomes
// the text of the variant.
TEST(BinFormGoldenTest, ObjectVariantTravelsAsItsTextAndReadsBack) {
  RefPtr<TFlag> f(New<TFlag>());
  f->active = true;
  const std::string objectText = ObjectToString(f.get(), kBin);
  const std::string s = VariantStream(f->AsVariant());
  Bin expected;
  expected.Signature("TVarHolder").Value("value").Raw(Hex("0D00")).Value("value").I32(static_cast<int32_t>(objectText.size()));
  // Every byte of the inner stream becomes a two-byte character, so the length written before it
  // is the number of inner bytes, not of the bytes that follow.
  for (char c : objectText) { expected.b += c; expected.b += '\0'; }
  EXPECT_EQ(s, expected.b);
  // Reading gives the object's text, ready for StringToObject.
  const Variant back = ReadVariantBack(s);
  // The text comes back with one byte per character, which is the layout StringToObject needs.
  ASSERT_EQ(back.Type(), varString);
  RefPtr<TFlag> g(New<TFlag>());
  StringToObject(back.AsString(), g.get(), kBin);
  EXPECT_TRUE(g->active);
}

TEST(BinFormGoldenTest, UnsupportedVariantsRaiseAndWriteNothingOfThemselves) {
  for (const Variant& v : {Variant::FromError(5), Variant::FromObject(nullptr)}) {
    TMemoryStream m;
    TBINSerializationContext ctx(kBin);
    // Preparing the context writes no signature, so the size checked below shows whether the
    // failed call left anything behind.
    ctx.Prepare(m, nullptr);
    try {
      ctx.WriteVariant(nullptr, "value", v, {saValue});
      FAIL() << "no error";
    } catch (const ESerializationError& e) {
      EXPECT_STREQ(e.what(), "Serialization: Unsupported variant type");
    }
    // Not even the tag and the name may be written before the type is refused, or the stream would
    // hold half a record.
    EXPECT_EQ(m.Size(), 0);
  }
}

// ---- Reading operations -----------------------------------------------------------------------

TEST(BinFormReadTest, ValueReaderAtAnEndTagConsumesIt) {
  // The block announces one element but ends at once, so the first read meets an end tag instead
  // of a value.
  TMemoryStream m(Bin().Block("b", 1).End().Tag(2).Text("z").I32(1).b);
  TBINSerializationContext ctx(kBin);
  ctx.Prepare(m, nullptr);
  ASSERT_NE(ctx.ReadBlockBegin(nullptr), nullptr);
  int32_t v = 42;
  // Null reports that nothing was read, and the variable keeps its old 42.
  EXPECT_EQ(ctx.ReadInteger(nullptr, 0, v), nullptr);
  EXPECT_EQ(v, 42);
  const int64_t at = m.Position();
  EXPECT_EQ(ctx.ReadBlockEnd(nullptr), nullptr);  // the end tag is gone: the stream stays
  EXPECT_EQ(m.Position(), at);
  // The stream now stands at the value behind the block, which reads normally.
  EXPECT_NE(ctx.ReadInteger(nullptr, 0, v), nullptr);
  EXPECT_EQ(v, 1);
}

TEST(BinFormReadTest, PeeksRestoreThePosition) {
  TMemoryStream m(Bin().Block("list", 3).Value("v").I32(1).End().b);
  TBINSerializationContext ctx(kBin);
  ctx.Prepare(m, nullptr);
  TSerializationChildElementInfo info;
  // Looking at the next element gives its name and count without moving on, so the same block can
  // still be opened below.
  ASSERT_NE(ctx.GetChildElementInfo(nullptr, 0, &info), nullptr);
  EXPECT_EQ(info.Name, "list");
  EXPECT_EQ(info.Count, 3);
  EXPECT_FALSE(ctx.IsElementEmpty(nullptr));
  EXPECT_EQ(m.Position(), 0);
  EXPECT_EQ(ctx.ReadBlockEnd(nullptr), nullptr);  // not an end tag: restored
  EXPECT_EQ(m.Position(), 0);
  int32_t count = 0;
  ASSERT_NE(ctx.ReadListBegin(nullptr, "other name", count), nullptr);  // names are not compared
  EXPECT_EQ(count, 3);
  ASSERT_NE(ctx.GetChildElementInfo(nullptr, 0, &info), nullptr);
  EXPECT_EQ(info.Name, "v");
  // A value has no child elements: it counts 0 and is reported as empty although it holds the
  // number 1.
  EXPECT_EQ(info.Count, 0);
  EXPECT_TRUE(ctx.IsElementEmpty(nullptr));
}

// Properties without an element are reset, not kept: the name becomes empty and the size goes back
// to 5, not to 0.
TEST(BinFormReadTest, EmptyStreamReadsAsAnEmptyDocument) {
  RefPtr<TSized> s(New<TSized>());
  s->name = "x";
  s->size = 9;
  StringToObject("", s.get(), kBin);
  EXPECT_EQ(s->name, "");
  EXPECT_EQ(s->size, 5);
}

// ---- Malformed input ----------------------------------------------------------------------------

TEST(BinFormMalformedTest, EveryTruncationIsAClearError) {
  RefPtr<TDoc> d(New<TDoc>());
  d->name = "name";
  d->notes.Add("x");
  d->params->Add("p", 3);
  d->value = VarArrayOf({Variant(int32_t{1}), Variant("x")});
  const std::string full = ToBin(d.get());
  // The root has no end tag: a stream cut between two of its elements reads as a shorter
  // document. Cut anywhere else, it is an error.
  std::vector<size_t> boundaries;
  // Builds the same stream piece by piece and notes its length after each element of the root, the
  // only places where a cut is allowed.
  Bin b;
  b.Signature("TDoc");
  boundaries.push_back(b.b.size());
  b.Value("name").Utf16("name");
  boundaries.push_back(b.b.size());
  b.Value("shape").Raw(std::string(8, '\0'));
  boundaries.push_back(b.b.size());
  // Nothing is added for `when`: left unset, it is not written, so the notes follow the shape
  // directly.
  b.Block("notes", 1).Value("item0").Utf16("x").End();
  boundaries.push_back(b.b.size());
  b.Block("params", 1).Tag(0).Text("param0").Value("name").Utf16("p").Value("size").I32(3).End().End();
  boundaries.push_back(b.b.size());
  // Makes sure that the handmade pieces are the real start of the stream; otherwise the noted
  // lengths would not be true boundaries.
  ASSERT_EQ(full.substr(0, b.b.size()), b.b);
  // Starts at 1 because an empty stream reads as an empty document, and stops before the full
  // length, which is no cut.
  for (size_t n = 1; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    RefPtr<TDoc> r(New<TDoc>());
    if (std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end())
      EXPECT_NO_THROW(StringToObject(full.substr(0, n), r.get(), kBin));
    else
      EXPECT_THROW(StringToObject(full.substr(0, n), r.get(), kBin), ESerializationError);
  }
}

// Every case must end in an error that names the problem. Lengths and counts larger than the
// stream can hold are refused, and so is an element that no property reads.
TEST(BinFormMalformedTest, BadCountsTagsAndUnreadElements) {
  const std::string sig = Bin().Signature("TSized").b;
  const struct {
    const char* label;
    std::string stream;
    const char* message;  // start of the message
  } cases[] = {
      {"negative name length", sig + Bin().Tag(2).I32(-1).b, "Serialization: invalid length -1"},
      {"huge name length", sig + Bin().Tag(2).I32(0x7FFFFFFF).b, "Serialization: invalid length"},
      {"unknown tag", sig + Bin().Tag(7).b, "Serialization: unknown tag 7"},
      {"unknown element", sig + Bin().Value("zz").I32(1).b, "Serialization: the element \"zz\" was not read"},
      {"huge list count", Bin().Signature("TDoc").Block("params", 1000000).End().b, "Serialization: invalid child count"},
      {"huge text", sig + Bin().Value("name").I32(1000).b, "Serialization: invalid length 1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    RefPtr<TDoc> doc(New<TDoc>());
    RefPtr<TSized> s(New<TSized>());
    try {
      // The list count needs the class that has the list; the other streams are signed for TSized.
      if (std::string_view(c.label) == "huge list count")
        StringToObject(c.stream, doc.get(), kBin);
      else
        StringToObject(c.stream, s.get(), kBin);
      FAIL() << "no error";
    } catch (const ESerializationError& e) {
      // Searching backwards from position 0 finds the message only at the very start, so text
      // behind it may vary.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
    }
  }
}

TEST(BinFormMalformedTest, VariantArraysCannotNestWithoutEnd) {
  // A variant array whose only element is again a variant array, 200 levels deep.
  std::string payload;
  // Each level is an array of variants with one element: the two type words, the count 1, and then
  // a value record with the one-letter name "v" whose payload is the next level.
  for (int i = 0; i < 200; ++i) payload += Hex("0C20 0C00 01000000 02 01000000 76");
  // The innermost element is an empty variant, so the nesting is complete and does not simply
  // break off.
  payload += Hex("0000");
  const std::string s = Bin().Signature("TVarHolder").Value("value").b + payload;
  RefPtr<TVarHolder> h(New<TVarHolder>());
  EXPECT_THROW(StringToObject(s, h.get(), kBin), ESerializationError);
}

TEST(BinFormMalformedTest, NullObjectsStepOverEmptyBlocks) {
  // A block written for an object property is stepped over when nothing reads it.
  const std::string s = Bin().Signature("TMid").Block("leaf", 1).End().Value("v").I32(4).b;
  RefPtr<TMid> m(New<TMid>());
  // Without the object there is nothing to receive the block. The value of `v` stands behind it,
  // so 4 arrives only if the block is passed completely, end tag included.
  m->leaf = nullptr;
  StringToObject(s, m.get(), kBin);
  EXPECT_EQ(m->v, 4);
}

TEST(BinFormReadTest, FileStreamsReadLikeMemory) {
  // Streams other than memory are read through their own position (peeks seek back).
  RefPtr<TDoc> d(New<TDoc>());
  d->name = "file";
  d->notes.Add("x");
  d->params->Add("p", 3);
  d->value = VarArrayOf({Variant(int32_t{1}), Variant("x")});
  const std::string path = ::testing::TempDir() + "velmoran_bin_form_test.bin";
  {
    // The inner scope closes the file before it is opened again for reading.
    TBufferedFileStream out(path, fmCreate);
    ObjectToStream(d.get(), out, kBin);
    out.FlushBuffer();
  }
  RefPtr<TDoc> back(New<TDoc>());
  {
    TBufferedFileStream in(path, fmOpenRead);
    StreamToObject(in, back.get(), kBin);
    // The reader must stop exactly at the end, with no bytes taken ahead by the buffer still
    // counted as unread.
    EXPECT_EQ(in.Position(), in.Size());
  }
  EXPECT_EQ(back->name, "file");
  EXPECT_EQ(back->notes.Lines(), (std::vector<std::string>{"x"}));
  ASSERT_EQ(back->params->Count(), 1);
  EXPECT_EQ(back->params->Item(0)->size, 3);
  EXPECT_EQ(back->value, d->value);
  {
    TFileStream cut(path, fmOpenReadWrite);
    // The stream ends with the length 01000000 and the text 7800 of the last "x". Three bytes less
    // cuts into that length, so the error comes from the middle of a value and not from a
    // boundary.
    cut.SetSize(cut.Size() - 3);
  }
  TFileStream in(path, fmOpenRead);
  EXPECT_THROW(StreamToObject(in, back.get(), kBin), ESerializationError);
  std::remove(path.c_str());
}
