// Lists of rows written and read in one piece by the binary form: the same bytes as the
// element-by-element operations, into and out of every kind of stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/serialization/bin_serialization_context.h"
#include "support/forms_fixtures.h"

using namespace velmoran;
using namespace velmoran::formtest;

namespace {

// A stream that is not in memory as far as the binary form can tell.
class TForeignStream : public TStream {
public:
  // Starts at position 0, as the stream inside it does, so bytes given here are ready to be read;
  // without them it is an empty stream to write to.
  explicit TForeignStream(std::string_view bytes = {}) : fInner(bytes) {}
  int64_t Read(void* buffer, int64_t count) override { return fInner.Read(buffer, count); }
  int64_t Write(const void* buffer, int64_t count) override { return fInner.Write(buffer, count); }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return fInner.Seek(offset, origin); }
  void SetSize(int64_t size) override { fInner.SetSize(size); }
  int64_t Size() override { return fInner.Size(); }
  std::string Bytes() const { return fInner.ToString(); }

private:
  // A member and not a base class, so a cast from TStream to TMemoryStream fails on this type and
  // its buffer can't be reached directly.
  TMemoryStream fInner;
};

// Four columns, so the values that go with them must come in multiples of four. Rows() gives 32,
// which makes 8 rows; a value added there needs three more beside it.
const std::vector<std::string> kColumns = {"V0", "V1", "V2", "items"};

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Rows of every kind of value the form carries, texts of every UTF-8 length included.
std::vector<Variant> Rows() {
  Variant ansi = Variant::CreateArray(varString, 2);
  ansi.SetElement(0, Variant::FromString("a", varString));
  ansi.SetElement(1, Variant::FromString(Repeat("long", 6), varString));
  Variant oles = Variant::CreateArray(varOleStr, 1);
  oles.SetElement(0, Variant::FromString("\xC3\xA9t\xC3\xA9", varOleStr));
  Variant ints = Variant::CreateArray(varInteger, 2);
  // Element 0 is not set, so the array also carries an element just as CreateArray left it.
  ints.SetElement(1, Variant(int32_t{-7}));
  // The order counts: the reading test looks up the texts at indices 20 to 24, and another test
  // replaces the last value.
  return {
      Variant(), Variant::Null(), Variant(int16_t{-2}), Variant(int32_t{123456}),
      Variant(1.5f), Variant(0.1), Variant::FromCurrency(2.5), Variant::FromDate(45000.5),
      Variant::FromDate(0), Variant(true), Variant(false), Variant(int8_t{-1}),
      Variant(uint8_t{200}), Variant(uint16_t{65535}), Variant(uint32_t{4000000000u}), Variant(int64_t{-9007199254740993LL}),
      Variant(uint64_t{~0ull}), Variant::FromString("ab", varString), Variant::FromString("\xE2\x82\xAC", varOleStr), Variant(""),
      Variant("sixteen chars ok"), Variant("seventeen chars!!"), Variant("\xF0\x9F\x98\x80 smile"), Variant("bad \xFF utf-8 \xC3"),
      Variant(Repeat("\xD0\x96", 40)), Variant::FromBytes(std::string(16, '\x5A')), Variant::FromBytes(std::string()), ints,
      ansi, oles, VarArrayOf({Variant(1), Variant("x"), VarArrayOf({Variant(2.5), Variant::Null()})}), VarArrayOf({}),
  };
}

// The list written element by element: what every list must equal.
std::string ElementByElement(const std::vector<Variant>& values, int32_t rows) {
  TMemoryStream m;
  TBINSerializationContext ctx(0);
  ctx.Prepare(m, nullptr);
  const size_t columns = kColumns.size();
  TElement list = ctx.WriteListBegin(nullptr, "records", rows, {saCollection});
  for (int32_t r = 0; r < rows; ++r) {
    TElement row = ctx.WriteListElementBegin(list, "r", r, {saCollectionItem});
    // Values lie row after row, so row 2, column 1 is index 2 * 4 + 1 = 9.
    for (size_t k = 0; k < columns; ++k)
      ctx.WriteVariant(row, kColumns[k], values[static_cast<size_t>(r) * columns + k], {saValue});
    ctx.WriteListElementEnd(row);
  }
  ctx.WriteListEnd(list);
  return m.ToString();
}

void WriteRows(TStream& stream, const std::vector<Variant>& values, int32_t rows) {
  TBINSerializationContext ctx(0);
  ctx.Prepare(stream, nullptr);
  // Only a pointer is passed, without a length, so the caller must supply at least rows * 4
  // values.
  ctx.WriteVariantRows("records", "r", kColumns, values.data(), rows);
}

// Takes the list's beginning, its rows and its end in the order they were written. A missing
// beginning or end throws with a text that matches none of the messages the malformed cases
// expect.
std::vector<Variant> ReadRows(TStream& stream, int32_t columns, int32_t* announced = nullptr) {
  TBINSerializationContext ctx(0);
  ctx.Prepare(stream, nullptr);
  int32_t count = 0;
  if (!ctx.ReadListBegin(nullptr, "records", count)) throw ESerializationError("no list");
  std::vector<Variant> values;
  ctx.ReadVariantRows(count, columns, values);
  if (!ctx.ReadListEnd(nullptr)) throw ESerializationError("no list end");
  // Set only once the list end has been read, so a throw leaves the caller's variable as it was.
  if (announced) *announced = count;
  return values;
}

// Takes the bytes as they lie in memory, low byte first on a little-endian machine: 1000 becomes
// E8 03 00 00.
std::string Le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// The count is in bytes, not characters: "V0" becomes 02 00 00 00 56 30.
std::string Text(std::string_view s) { return Le32(static_cast<int32_t>(s.size())) + std::string(s); }

}  // namespace

TEST(BinRowsTest, AWholeListHasTheBytesOfTheElementByElementForm) {
  const std::vector<Variant> values = Rows();
  const int32_t rows = static_cast<int32_t>(values.size() / kColumns.size());
  const std::string expected = ElementByElement(values, rows);
  {
    SCOPED_TRACE("empty memory stream");
    TMemoryStream m;
    WriteRows(m, values, rows);
    EXPECT_EQ(m.ToString(), expected);
    EXPECT_EQ(m.Position(), m.Size());
  }
  {
    SCOPED_TRACE("appended to a memory stream");
    TMemoryStream m("prefix");
    // A stream made from bytes starts at position 0, so without this step the list would be
    // written over the prefix.
    m.SetPosition(m.Size());
    WriteRows(m, values, rows);
    EXPECT_EQ(m.ToString(), "prefix" + expected);
  }
  {
    SCOPED_TRACE("over the middle of a longer memory stream");
    // The 20 extra bytes are split by the start at 5: 5 lie before the list and 15 after it. Those
    // 15 must survive, so writing may not cut the stream at its end.
    const std::string before(expected.size() + 20, '#');
    TMemoryStream m(before);
    m.SetPosition(5);
    WriteRows(m, values, rows);
    EXPECT_EQ(m.ToString(), before.substr(0, 5) + expected + before.substr(5 + expected.size()));
    EXPECT_EQ(m.Position(), static_cast<int64_t>(5 + expected.size()));
  }
  {
    SCOPED_TRACE("a stream that is not in memory");
    TForeignStream s;
    WriteRows(s, values, rows);
    EXPECT_EQ(s.Bytes(), expected);
  }
  {
    SCOPED_TRACE("no rows");
    TMemoryStream m;
    // An empty vector may give a null data pointer, so with 0 rows it must not be read. The list's
    // beginning and end are still written.
    WriteRows(m, {}, 0);
    EXPECT_EQ(m.ToString(), ElementByElement({}, 0));
  }
}

TEST(BinRowsTest, RowsHoldingObjectsAreWrittenElementByElement) {
  RefPtr<TFlag> f(New<TFlag>());
  f->active = true;
  // The object stands both as a value of its own and inside an array, with plain values in the
  // same row.
  std::vector<Variant> values = {Variant(1), f->AsVariant(), VarArrayOf({Variant(2), f->AsVariant()}), Variant("t")};
  const std::string expected = ElementByElement(values, 1);
  TMemoryStream m;
  WriteRows(m, values, 1);
  EXPECT_EQ(m.ToString(), expected);
}

TEST(BinRowsTest, AValueWithoutBinaryFormWritesNothingOfTheList) {
  std::vector<Variant> values = Rows();
  // The 31 values before this one can all be written, so the error shows up only at the very end
  // of the last row. The stream stays unchanged only if no byte reaches it before every value has
  // been accepted.
  values.back() = Variant::FromError(3);
  const int32_t rows = static_cast<int32_t>(values.size() / kColumns.size());
  TMemoryStream m("kept");
  // At the end, anything written would make the stream longer than "kept".
  m.SetPosition(m.Size());
  EXPECT_THROW(WriteRows(m, values, rows), ESerializationError);
  EXPECT_EQ(m.ToString(), "kept");
}

TEST(BinRowsTest, ReadsBackWhatTheElementReaderReads) {
  const std::vector<Variant> values = Rows();
  const int32_t rows = static_cast<int32_t>(values.size() / kColumns.size());
  const std::string bytes = ElementByElement(values, rows);
  // The element reader's reading of the same bytes.
  std::vector<Variant> expected;
  {
    TMemoryStream m(bytes);
    TBINSerializationContext ctx(0);
    ctx.Prepare(m, nullptr);
    int32_t count = 0;
    ASSERT_TRUE(ctx.ReadListBegin(nullptr, "records", count));
    for (int32_t r = 0; r < count; ++r) {
      ASSERT_TRUE(ctx.ReadListElementBegin(nullptr, r));
      for (size_t k = 0; k < kColumns.size(); ++k) {
        Variant v;
        ASSERT_TRUE(ctx.ReadVariant(nullptr, 0, v));
        expected.push_back(v);
      }
      ASSERT_TRUE(ctx.ReadListElementEnd(nullptr));
    }
  }
  ASSERT_EQ(expected.size(), values.size());
  // The extra bytes show whether a reader takes more than the list: the position must stop at
  // bytes.size(), before "after".
  TMemoryStream memory(bytes + "after");
  TForeignStream foreign(bytes + "after");
  for (TStream* s : {static_cast<TStream*>(&memory), static_cast<TStream*>(&foreign)}) {
    int32_t announced = 0;
    const std::vector<Variant> back = ReadRows(*s, static_cast<int32_t>(kColumns.size()), &announced);
    EXPECT_EQ(announced, rows);
    ASSERT_EQ(back.size(), expected.size());
    for (size_t i = 0; i < back.size(); ++i) {
      SCOPED_TRACE(i);
      // The type is checked apart from the value, so an int16 -2 that came back as a wider integer
      // fails here whatever == makes of the two.
      EXPECT_EQ(back[i].Type(), expected[i].Type());
      EXPECT_EQ(back[i], expected[i]);
    }
    EXPECT_EQ(s->Position(), static_cast<int64_t>(bytes.size()));  // what follows is left alone
  }
  // Texts come back unchanged (malformed UTF-8 as U+FFFD, as everywhere).
  EXPECT_EQ(expected[20].AsString(), "sixteen chars ok");
  // Index 21 is row 5, column 1 of Rows(). This text has 17 bytes and the one before it 16.
  EXPECT_EQ(expected[21].AsString(), "seventeen chars!!");
  EXPECT_EQ(expected[22].AsString(), "\xF0\x9F\x98\x80 smile");
  // Two bytes are malformed, FF and a C3 at the end with nothing after it, and each gives one
  // U+FFFD (EF BF BD).
  EXPECT_EQ(expected[23].AsString(), "bad \xEF\xBF\xBD utf-8 \xEF\xBF\xBD");
  EXPECT_EQ(expected[24].AsString(), Repeat("\xD0\x96", 40));
}

TEST(BinRowsTest, MalformedRowsAreClearErrors) {
  // The explicit length 1 is needed because a string built from a plain literal stops at the zero
  // byte.
  const std::string list = std::string("\x00", 1) + Text("records") + Le32(1);
  const std::string row = std::string("\x00", 1) + Text("r0");
  // 13 bytes: the tag (1), the name with its count (6), the type word (2) and the number (4). The
  // cuts below rely on this: 9 bytes end just before the number, 11 in the middle of it.
  const std::string value = "\x02" + Text("V0") + std::string("\x03\x00", 2) + Le32(1);
  // Each case puts together good pieces up to the point of the error. The list announces one row,
  // so an end mark right after its header means that row 0 is missing.
  const struct {
    const char* label;
    std::string bytes;
    const char* message;  // a part of the error
  } cases[] = {
      {"row missing", list + "\x01", "row 0 is missing"},
      {"row ends early", list + row + value + "\x01\x01", "row 0 ends before its value 1"},
      {"row holds more values", list + row + value + value + value + "\x01\x01", "row 0 holds more values than the 2 columns"},
      {"cut inside a value", list + row + value.substr(0, 9), "ends unexpectedly"},
      {"cut before the row end", list + row + value + value, "ends unexpectedly"},
      {"unknown tag", list + row + "\x07", "unknown tag 7"},
      {"bad text count", list + row + "\x02" + Le32(1000), "invalid length 1000"},
      {"negative name count", list + row + "\x02" + Le32(-1), "invalid length -1"},
      {"cut inside a name", list + row + "\x02" + Le32(2) + "V", "invalid length 2"},
      {"cut inside a number", list + row + value.substr(0, 11), "ends unexpectedly"},
      {"cut inside a double", list + row + "\x02" + Text("V0") + std::string("\x05\x00", 2) + Le32(0), "ends unexpectedly"},
      {"cut after the type word", list + row + "\x02" + Text("V0") + std::string("\x14\x00", 2), "ends unexpectedly"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TMemoryStream m(c.bytes);
    try {
      // Two columns are asked for, so one value before the end mark is too few and three are too
      // many.
      ReadRows(m, 2);
      // Reached only if nothing was thrown. It records the failure without leaving the loop, so
      // the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ESerializationError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}
