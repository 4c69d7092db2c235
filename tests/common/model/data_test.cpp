/*
 * Checks a table of variant cells, laid out as rows by named fields: growing and lookup,
 * conversion of values to a field's type, and saving and loading as binary, XML and JSON. NewData
 * and EveryTypeTable build the tables, and Save and Load pass them through memory streams. Le32,
 * Text and Utf16 spell out binary streams by hand, so a writer and a reader that are wrong in the
 * same way still get caught. EveryType pairs sample values with what the forms give back, and its
 * order fixes the column numbers of the tables built from it. The tests share no objects, and the
 * two that write files use different names in the temp directory.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "common/model/data.h"
#include "common/model/record.h"
#include "common/serialization/serialization_context.h"
#include "common/base/var_utils.h"

using namespace velmoran;

namespace {

// Gives a table with columns but no rows. Names are added as they come, so a test can ask for
// duplicates such as {"A", "b", "A"}.
RefPtr<TData> NewData(std::initializer_list<const char*> fields) {
  RefPtr<TData> d(New<TData>());
  for (const char* f : fields) d->GetFields()->Add(f);
  return d;
}

std::string Save(TData* d, TDataSerializationFormat format) {
  TMemoryStream m;
  d->SaveToStream(m, format);
  return m.ToString();
}

// Reads into a fresh table without fields, so the metadata in the bytes has to supply them. Errors
// pass through to the caller, which the tests for malformed streams rely on. Tests that need
// earlier fields or rows call LoadFromStream themselves.
RefPtr<TData> Load(const std::string& bytes, TDataSerializationFormat format) {
  RefPtr<TData> d(New<TData>());
  TMemoryStream m(bytes);
  d->LoadFromStream(m, format);
  return d;
}

// Copies the integer as it lies in memory, so the bytes are little-endian only on a little-endian
// host.
std::string Le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
// The prefix counts bytes: "meta" becomes 04 00 00 00 followed by its four letters. Versions,
// class names and member names are written this way, while string values use Utf16.
std::string Text(std::string_view s) { return Le32(static_cast<int32_t>(s.size())) + std::string(s); }
// The prefix counts characters, not bytes: "S" gives 01 00 00 00 53 00. Adding a zero high byte to
// each character is correct for ASCII input only.
std::string Utf16(std::string_view ascii) {
  std::string out = Le32(static_cast<int32_t>(ascii.size()));
  for (char c : ascii) { out += c; out += '\0'; }
  return out;
}

// Returns a marker text when nothing is thrown, so a missing error shows up as a failed comparison
// of messages. Only exceptions derived from Exception are caught; others go on to the test
// framework.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(no error)";
}

// One value of every type the forms carry, with what each form gives back.
struct TypedValue {
  const char* field;
  Variant value;
  // Differs from the value where the binary form widens it: single and currency come back as
  // double, longword as int64.
  Variant binaryBack;
  // Differs further from the value than binaryBack does: XML drops Null, which comes back
  // Unassigned, and both OLE and ANSI strings come back as the default string type.
  Variant xmlBack;
  const char* jsonText;  // V2Str of what JSON gives back; nullptr: the column stays Unassigned
};

std::vector<TypedValue> EveryType() {
  // Holds 1 and -1, so that a negative element is covered too. Find and the streams have to treat
  // such an array as one cell value.
  Variant ints = Variant::CreateArray(varInteger, 2);
  ints.SetElement(0, Variant(int32_t{1}));
  ints.SetElement(1, Variant(int32_t{-1}));
  // The length is passed because the first byte is NUL; without it the string would end there and
  // the blob would be empty.
  const Variant bytes = Variant::FromBytes(std::string("\x00\xFF", 2));
  const Variant date = Variant::FromDate(EncodeDateTime(2024, 5, 1, 12, 30, 5, 123));
  // Several values sit at limits where a careless conversion shows. 4000000000 does not fit a
  // signed 32-bit integer, -9007199254740993 is one step past what a double holds exactly (2 to
  // the power 53), and the U64 value has all bits set, so it does not fit int64. A row added here
  // becomes a new column in EveryTypeTable; adding it before INT would shift the column index 3
  // that the round-trip test writes to.
  return {
      {"EMPTY", Variant(), Variant(), Variant(), nullptr},
      {"NUL", Variant::Null(), Variant::Null(), Variant(), nullptr},
      {"SMALL", Variant(int16_t{-2}), Variant(int16_t{-2}), Variant(int16_t{-2}), "-2"},
      {"INT", Variant(int32_t{7}), Variant(int32_t{7}), Variant(int32_t{7}), "7"},
      {"SINGLE", Variant(1.5f), Variant(1.5), Variant(1.5), "1.5"},
      {"DBL", Variant(0.1), Variant(0.1), Variant(0.1), "0.1"},
      {"CUR", Variant::FromCurrency(2.5), Variant(2.5), Variant(2.5), "2.5"},
      {"DT", date, date, date, "2024-05-01T12:30:05.123Z"},
      {"OLE", Variant::FromString("\xC3\xA9", varOleStr), Variant::FromString("\xC3\xA9", varOleStr), Variant("\xC3\xA9"), "\xC3\xA9"},
      {"BOOL", Variant(true), Variant(true), Variant(true), "True"},
      {"SHORT", Variant(int8_t{-1}), Variant(int8_t{-1}), Variant(int8_t{-1}), "-1"},
      {"BYTE", Variant(uint8_t{200}), Variant(uint8_t{200}), Variant(uint8_t{200}), "200"},
      {"WORD", Variant(uint16_t{65535}), Variant(uint16_t{65535}), Variant(uint16_t{65535}), "65535"},
      {"LONGWORD", Variant(uint32_t{4000000000u}), Variant(int64_t{4000000000}), Variant(int64_t{4000000000}), "4000000000"},
      {"I64", Variant(int64_t{-9007199254740993LL}), Variant(int64_t{-9007199254740993LL}), Variant(int64_t{-9007199254740993LL}),
       "-9007199254740993"},
      {"U64", Variant(uint64_t{~0ull}), Variant(uint64_t{~0ull}), Variant(uint64_t{~0ull}), "18446744073709551615"},
      {"ANSI", Variant::FromString("ab", varString), Variant::FromString("ab", varString), Variant("ab"), "ab"},
      {"USTR", Variant("x\r\ny"), Variant("x\r\ny"), Variant("x\r\ny"), "x\r\ny"},
      {"BLOB", bytes, bytes, bytes, "00FF"},
      {"INTS", ints, ints, ints, nullptr},
  };
}

// A table whose row 0 holds one value of every type, a column per type.
RefPtr<TData> EveryTypeTable(const char* source) {
  const std::vector<TypedValue> values = EveryType();
  RefPtr<TData> d(New<TData>());
  // The fields must exist before the first SetValue, because a column index outside the fields
  // raises. Column f belongs to entry f of EveryType, and the tests use the same index to find the
  // expected value.
  for (const auto& v : values) d->GetFields()->Add(v.field);
  d->SetSource(source);
  for (size_t f = 0; f < values.size(); ++f) d->SetValue(0, static_cast<int32_t>(f), values[f].value);
  return d;
}

}  // namespace

// ---- Values -----------------------------------------------------------------------------------

TEST(DataValueTest, GrowingReadingBeyondAndNames) {
  // Two columns share the name "A" and one is lower case, which the lookups by name below depend
  // on.
  RefPtr<TData> d = NewData({"A", "b", "A"});
  EXPECT_TRUE(d->GetValues().empty());
  // Writing to row 5 of an empty table creates rows 0 to 5. With three columns that makes 6 * 3 =
  // 18 cells, and the ones not written stay Unassigned.
  d->SetValue(5, 1, Variant(int32_t{1}));
  EXPECT_EQ(d->GetRecordsCount(), 6);
  for (int32_t r = 0; r < 5; ++r) EXPECT_TRUE(d->GetValue(r, 1).IsEmpty());
  EXPECT_EQ(d->GetValues().size(), 18u);
  EXPECT_TRUE(d->GetValue(6, 0).IsEmpty());  // beyond the rows
  // The column is called "b", so this also shows that names are matched without regard to letter
  // case.
  EXPECT_EQ(d->GetValueByName(5, "B"), Variant(int32_t{1}));
  EXPECT_TRUE(d->GetValueByName(5, "missing").IsEmpty());
  d->SetValueByName(2, "a", Variant("both"));  // every column of the name
  EXPECT_EQ(d->GetValue(2, 0), Variant("both"));
  EXPECT_EQ(d->GetValue(2, 2), Variant("both"));
  EXPECT_EQ(d->GetValueByName(2, "a"), Variant("both"));
  d->SetValueByName(2, "missing", Variant(1));  // nothing
  // Setting the count it already has must leave the cells alone.
  d->SetRecordsCount(6);
  EXPECT_EQ(d->GetValue(5, 1), Variant(int32_t{1}));
  // Shrinking drops rows 2 to 5. Cell (2, 2) held "both" and now reads as Unassigned, like any row
  // beyond the end.
  d->SetRecordsCount(2);
  EXPECT_EQ(d->GetValue(1, 0), Variant());
  EXPECT_EQ(d->GetValue(2, 2), Variant());
}

TEST(DataValueTest, IndicesOutsideRaise) {
  RefPtr<TData> d = NewData({"A", "B"});
  d->SetRecordsCount(2);
  // Rows and columns follow different rules. Reading a row past the end is allowed and gives
  // Unassigned, but a bad column raises even then, as with GetValue(7, 2) on two rows. SetValue
  // grows the rows but never the columns.
  const std::function<void()> calls[] = {
      [&] { d->GetValue(-1, 0); },
      [&] { d->GetValue(0, 2); },
      [&] { d->GetValue(0, -1); },
      [&] { d->GetValue(7, 2); },
      [&] { d->SetValue(-1, 0, Variant(1)); },
      [&] { d->SetValue(0, 2, Variant(1)); },
      [&] { d->Find(2, Variant(1)); },
      [&] { d->SetRecordsCount(-1); },
  };
  for (const auto& call : calls) EXPECT_THROW(call(), EArgumentOutOfRangeException);
  // None of the refused calls may have changed the row count on its way to the error.
  EXPECT_EQ(d->GetRecordsCount(), 2);
}

TEST(DataValueTest, FieldsAddedAfterTheRowsAreUnassignedColumns) {
  RefPtr<TData> d = NewData({"A"});
  d->SetValue(0, 0, Variant(1));
  d->SetValue(1, 0, Variant(2));
  // The cells have to be laid out again for the new width: the value 2 was the second cell of a
  // one-column table and must now be found as the first cell of row 1.
  d->GetFields()->Add("B");
  EXPECT_EQ(d->GetValue(1, 0), Variant(2));
  EXPECT_TRUE(d->GetValue(1, 1).IsEmpty());
  d->SetValue(1, 1, Variant(3));
  // Two rows by two columns. Deleting column B below takes its cells away, the 3 included, and
  // leaves two.
  EXPECT_EQ(d->GetValues().size(), 4u);
  d->GetFields()->Delete(1);
  EXPECT_EQ(d->GetValue(1, 0), Variant(2));
  EXPECT_EQ(d->GetValues().size(), 2u);
}

TEST(DataValueTest, FindComparesValuesAndWholeArrays) {
  RefPtr<TData> d = NewData({"ID", "HASH"});
  const Variant hash = Variant::FromBytes(std::string("\x01\x02\x03", 3));
  Variant ints12 = Variant::CreateArray(varInteger, 2);
  ints12.SetElement(0, Variant(int32_t{1}));
  ints12.SetElement(1, Variant(int32_t{2}));
  // The copy must have its own elements. If it shared them, changing it to {1, 3} would change
  // ints12 too, and the search below would stop at row 0 instead of row 2.
  Variant ints13 = ints12;
  ints13.SetElement(1, Variant(int32_t{3}));
  d->SetValue(0, 0, Variant("a"));
  d->SetValue(0, 1, ints13);
  d->SetValue(1, 0, Variant(int32_t{5}));
  d->SetValue(1, 1, hash);
  // Column ID of this row is never set, so searches by ID also run over an Unassigned cell when
  // nothing matches earlier.
  d->SetValue(2, 1, ints12);
  EXPECT_EQ(d->Find(1, Variant::FromBytes(std::string("\x01\x02\x03", 3))), 1);
  EXPECT_EQ(d->Find("hash", ints12), 2);  // the arrays differ only in their second element
  // The cell is an int32 and the text "a" in row 0 comes first. The search has to step over a
  // value it cannot compare with a number, then match across integer widths.
  EXPECT_EQ(d->Find("ID", Variant(int64_t{5})), 1);
  EXPECT_EQ(d->Find("ID", Variant("5")), 1);
  EXPECT_EQ(d->Find("ID", Variant("zz")), -1);  // incomparable counts as unequal
  // An unknown name gives -1, the same as no match, whereas a column index out of range raises.
  EXPECT_EQ(d->Find("none", Variant(1)), -1);
}

TEST(DataValueTest, AppendAddsRowsByPosition) {
  RefPtr<TData> a = NewData({"A", "B"});
  a->SetValue(0, 0, Variant(1));
  // The source is wider than the target. Its names play no part: X goes to A, Y to B, and Z has no
  // column to go to.
  RefPtr<TData> b = NewData({"X", "Y", "Z"});
  b->SetValue(0, 1, Variant(2));
  b->SetValue(1, 0, Variant(3));
  // Append hands back the target itself as an IData, so that calls can be chained.
  EXPECT_EQ(a->Append(b.get()).get(), static_cast<IData*>(a.get()));
  EXPECT_EQ(a->GetRecordsCount(), 3);
  EXPECT_EQ(a->GetValue(1, 1), Variant(2));
  EXPECT_EQ(a->GetValue(2, 0), Variant(3));
  // The number of source rows has to be fixed before copying starts, or the table would chase its
  // own growing end. Three rows become six, and row 5 is the copy of row 2.
  a->Append(a.get());  // itself: the rows double
  EXPECT_EQ(a->GetRecordsCount(), 6);
  EXPECT_EQ(a->GetValue(5, 0), Variant(3));
  RefPtr<TData> narrow = NewData({"A"});
  narrow->SetValue(0, 0, Variant(9));
  // A source with fewer columns than the target is refused, and the count checked next shows that
  // no row was added first.
  EXPECT_THROW(a->Append(narrow.get()), EArgumentException);
  EXPECT_EQ(a->GetRecordsCount(), 6);
}

TEST(DataValueTest, Messages) {
  RefPtr<TData> d(New<TData>());
  TMemoryStream m;
  EXPECT_EQ(MessageOf([&] { d->SetRecordsCount(1); }), "Cannot set Data.RecordsCount while Data.Fields are not initialized.");
  EXPECT_EQ(MessageOf([&] { d->SaveToStream(m, dsfJS); }), "TData.Save(dsfJS) is not supported.");
  EXPECT_EQ(MessageOf([&] { d->LoadFromStream(m, dsfJS); }), "TData.Load(dsfJS) is not supported.");
  // The table has no fields and the text has no metadata, so there are no columns to read rows
  // into, even for an empty list.
  TMemoryStream json(R"({"records":[]})");
  EXPECT_EQ(MessageOf([&] { d->LoadFromStream(json, dsfJson); }),
            "Data.Fields can not be empty. Initialize Fields or send Metadata.");
}

// ---- Value types ------------------------------------------------------------------------------

TEST(DataEnsureValueTypeTest, Conversions) {
  // Numbers given for a date count milliseconds from 1970: 86400000 is one day and gives
  // 1970-01-02, 43200000 is half a day. Zero is the exception and gives date 0, not 1970-01-01. A
  // zone is converted to UTC, so 14:30 at +02:00 becomes 12:30. In hex text an odd last digit is
  // dropped, and from the first bad pair on the bytes are zero: "0azz11" gives 0A 00 00.
  const struct {
    const char* label;
    Variant value;
    TFieldDataType type;
    bool preferString;
    Variant expected;
  } cases[] = {
      {"null stays", Variant::Null(), dtInteger, false, Variant::Null()},
      {"unassigned stays", Variant(), dtDateTime, false, Variant()},
      {"no type", Variant("x"), dtSpec, false, Variant("x")},
      {"js time 0 is the zero date", Variant(int32_t{0}), dtDateTime, false, Variant::FromDate(0)},
      {"js time 0.0 is the zero date", Variant(0.0), dtDate, false, Variant::FromDate(0)},
      {"js time before 1970", Variant(int64_t{-86400000}), dtDateTime, false, Variant::FromDate(EncodeDate(1969, 12, 31))},
      {"js time one day", Variant(int64_t{86400000}), dtDate, false, Variant::FromDate(EncodeDate(1970, 1, 2))},
      {"js time double", Variant(43200000.0), dtDateTime, false, Variant::FromDate(UnixDateDelta + 0.5)},
      {"iso with zone", Variant("2024-05-01T14:30:00+02:00"), dtDateTime, false,
       Variant::FromDate(EncodeDateTime(2024, 5, 1, 12, 30, 0, 0))},
      {"not a date", Variant("soon"), dtDateTime, false, Variant()},
      {"date stays", Variant::FromDate(2.0), dtTime, false, Variant::FromDate(2.0)},
      {"hex", Variant("0aff"), dtBlob, false, Variant::FromBytes(std::string("\x0A\xFF", 2))},
      {"odd hex", Variant("0af"), dtImage, false, Variant::FromBytes(std::string("\x0A", 1))},
      {"bad hex", Variant("0azz11"), dtBlob, false, Variant::FromBytes(std::string("\x0A\x00\x00", 3))},
      {"bool text", Variant("True"), dtBoolean, false, Variant(true)},
      {"bool bad text", Variant("maybe"), dtBoolean, false, Variant(false)},
      {"bool as text", Variant(true), dtBoolean, true, Variant("True")},
      {"int text", Variant("42"), dtInteger, false, Variant(int32_t{42})},
      {"int64", Variant(int32_t{5}), dtLargeint, false, Variant(int64_t{5})},
      {"double", Variant(int32_t{5}), dtDouble, false, Variant(5.0)},
      {"same type", Variant(int32_t{5}), dtInteger, false, Variant(int32_t{5})},
      {"text", Variant(int32_t{5}), dtVarString, false, Variant("5")},
  };
  // The tabular data's conversion and the record's class function are one conversion.
  using Convert = void (*)(Variant&, TFieldDataType, bool);
  for (Convert convert : {Convert(&TData::EnsureValueType), Convert(&TRecord::EnsureValueType)}) {
    SCOPED_TRACE(convert == &TData::EnsureValueType ? "TData" : "TRecord");
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label);
      // The conversion works in place, so it gets a copy and the second function starts from the
      // same input as the first.
      Variant v = c.value;
      convert(v, c.type, c.preferString);
      // The type is checked on its own, so that an int32 5 left unconverted cannot pass for the
      // int64 5 that was asked for.
      EXPECT_EQ(v.Type(), c.expected.Type());
      EXPECT_EQ(v, c.expected);
    }
    Variant bad("abc");
    // Text that is no number raises, unlike a bad boolean, which becomes false, or a bad date,
    // which becomes Unassigned.
    EXPECT_THROW(convert(bad, dtInteger, false), EConvertError);
  }
}

TEST(DataFieldListTest, CommaTexts) {
  // Blanks, tabs and line ends separate names just as commas do, but a blank next to a comma adds
  // no name: "A, B" is two fields. Two commas in a row or one at the end do give an empty name.
  // Inside quotes blanks are kept, a doubled quote stands for one, and a missing closing quote is
  // accepted.
  const struct {
    const char* text;
    std::vector<std::string> fields;
  } cases[] = {
      {"A,B", {"A", "B"}},
      {"A, B", {"A", "B"}},
      {"A B", {"A", "B"}},
      {"  A  ", {"A"}},
      {"", {}},
      {"A,,B", {"A", "", "B"}},
      {"A,", {"A", ""}},
      {"\"first name\",B", {"first name", "B"}},
      {"\"a\"\"b\",c", {"a\"b", "c"}},
      {"\"open", {"open"}},
      {"A\tB\r\nC", {"A", "B", "C"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    // The old entry must be gone afterwards, even for an empty text: SetCommaText replaces the
    // list and does not add to it.
    list.Add("old");
    TData::SetCommaText(list, c.text);
    EXPECT_EQ(list.Lines(), c.fields) << c.text;
  }
  // The text ends at a NUL character.
  TStringList list;
  // The length is given because a view made from the bare literal would itself stop at the first
  // NUL, and the test would prove nothing.
  TData::SetCommaText(list, std::string_view("A,B\0,C\0", 8));
  EXPECT_EQ(list.Lines(), (std::vector<std::string>{"A", "B"}));
}

// ---- Streams ----------------------------------------------------------------------------------

TEST(DataStreamTest, FieldsWithoutRowsInTheBinaryForm) {
  RefPtr<TData> d = NewData({"A", "B"});
  // Pieces that contain NUL bytes are built with an explicit length, since a plain literal would
  // be cut at the first one. The records list is written even without rows, with a count of 0.
  const std::string expected = Text("4.0") + Text("TData") +                       //
                               std::string("\x00", 1) + Text("meta") + Le32(0) +     //
                               "\x02" + Text("source") + Utf16("") +                 //
                               "\x02" + Text("fields") + std::string("\x0C\x20\x0C\x00", 4) + Le32(2) +  //
                               "\x02" + Text("field0") + std::string("\x02\x01", 2) + Utf16("A") +      //
                               "\x02" + Text("field1") + std::string("\x02\x01", 2) + Utf16("B") +      //
                               "\x01" +                                              //
                               std::string("\x00", 1) + Text("records") + Le32(0) + "\x01";
  EXPECT_EQ(Save(d.get(), dsfBinary), expected);
  RefPtr<TData> back = Load(expected, dsfBinary);
  EXPECT_EQ(back->GetFields()->Lines(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(back->GetRecordsCount(), 0);
  EXPECT_EQ(back->GetSource(), "");
}

TEST(DataStreamTest, FieldsWithoutRowsInEveryForm) {
  RefPtr<TData> d = NewData({"A", "B"});
  // An empty source is left out of the JSON metadata, while the binary form above writes it as an
  // empty string.
  EXPECT_EQ(Save(d.get(), dsfJson), R"({"meta":{"fields":["A","B"]},"records":[]})");
  for (TDataSerializationFormat format : {dsfBinary, dsfXML, dsfJson}) {
    RefPtr<TData> back = Load(Save(d.get(), format), format);
    EXPECT_EQ(back->GetFields()->Lines(), (std::vector<std::string>{"A", "B"})) << format;
    EXPECT_EQ(back->GetRecordsCount(), 0) << format;
    EXPECT_TRUE(back->GetValues().empty()) << format;
  }
}

TEST(DataStreamTest, BinaryRowsHoldEveryValue) {
  RefPtr<TData> d = NewData({"A", "B"});
  d->SetSource("T");
  d->SetValue(0, 0, Variant(int32_t{1}));
  d->SetValue(1, 1, Variant::Null());
  const std::string all = Save(d.get(), dsfBinary);
  // Finds where the records list starts: the name is preceded by its four length bytes and one
  // leading byte, hence 5 back.
  const std::string rows = all.substr(all.find("records") - 5);
  // Cells are named by position, V0 and V1, not by field. Unassigned and Null are both written,
  // with the different type bytes 00 00 and 01 00, so the binary form can tell them apart where
  // JSON and XML leave both out.
  const std::string expected = std::string("\x00", 1) + Text("records") + Le32(2) +                          //
                               std::string("\x00", 1) + Text("r0") +                                         //
                               "\x02" + Text("V0") + std::string("\x03\x00", 2) + Le32(1) +                   //
                               "\x02" + Text("V1") + std::string("\x00\x00", 2) + "\x01" +                    //
                               std::string("\x00", 1) + Text("r1") +                                         //
                               "\x02" + Text("V0") + std::string("\x00\x00", 2) +                            //
                               "\x02" + Text("V1") + std::string("\x01\x00", 2) + "\x01" + "\x01";
  EXPECT_EQ(rows, expected);
}

TEST(DataStreamTest, EveryValueTypeThroughTheThreeForms) {
  const std::vector<TypedValue> values = EveryType();
  RefPtr<TData> d = EveryTypeTable("Persons");
  d->SetValue(1, 0, Variant("second row"));

  for (TDataSerializationFormat format : {dsfBinary, dsfXML, dsfJson}) {
    SCOPED_TRACE(static_cast<int>(format));
    RefPtr<TData> back = Load(Save(d.get(), format), format);
    EXPECT_EQ(back->GetSource(), "Persons");
    EXPECT_EQ(back->GetFields()->Lines(), d->GetFields()->Lines());
    ASSERT_EQ(back->GetRecordsCount(), 2);
    EXPECT_EQ(V2Str(back->GetValue(1, 0)), "second row");
    // Either kind of empty is accepted here, because the cell was never set in any form.
    EXPECT_TRUE(back->GetValue(1, 1).IsEmpty() || back->GetValue(1, 1).IsNull());
    for (size_t f = 0; f < values.size(); ++f) {
      SCOPED_TRACE(values[f].field);
      const Variant got = back->GetValue(0, static_cast<int32_t>(f));
      if (format == dsfBinary) {
        EXPECT_EQ(got.Type(), values[f].binaryBack.Type());
        EXPECT_EQ(got, values[f].binaryBack);
      } else if (format == dsfXML) {
        EXPECT_EQ(got.Type(), values[f].xmlBack.Type());
        EXPECT_EQ(got, values[f].xmlBack);
      } else if (!values[f].jsonText) {
        // JSON has no fixed expectation for the integer array, so that column is passed over; the
        // other entries without a text must come back Unassigned.
        if (std::string_view(values[f].field) != "INTS") {
          EXPECT_TRUE(got.IsEmpty());
        }
      } else {
        // Compared as text because JSON does not keep the exact types: dates and blobs, for
        // example, are expected here only by their text.
        EXPECT_EQ(V2Str(got), values[f].jsonText);
      }
    }
  }
}

TEST(DataStreamTest, JsonAndXmlTexts) {
  RefPtr<TData> d = NewData({"ID", "NAME"});
  d->SetValue(0, 0, Variant(int32_t{1}));
  d->SetValue(0, 1, Variant::Null());
  d->SetValue(1, 1, Variant("b"));
  const std::string json = Save(d.get(), dsfJson);
  // The two rows lose a cell for different reasons: row 0 has Null in NAME and row 1 has nothing
  // in ID.
  EXPECT_EQ(json, R"({"meta":{"fields":["ID","NAME"]},"records":[{"ID":1},{"NAME":"b"}]})");
  RefPtr<TData> back = Load(json, dsfJson);
  EXPECT_TRUE(back->GetValue(0, 1).IsEmpty());  // null values are left out
  EXPECT_EQ(back->GetValue(1, 1), Variant("b"));
  EXPECT_EQ(Save(d.get(), dsfXML),
            "<object version=\"4.0\" className=\"TData\">\r\n"
            "  <meta>\r\n"
            "    <fields kind=\"array\" type=\"variant\">\r\n"
            "      <field0>ID</field0>\r\n"
            "      <field1>NAME</field1>\r\n"
            "    </fields>\r\n"
            "  </meta>\r\n"
            "  <records>\r\n"
            "    <r0>\r\n"
            "      <ID type=\"int\">1</ID>\r\n"
            "    </r0>\r\n"
            "    <r1>\r\n"
            "      <NAME>b</NAME>\r\n"
            "    </r1>\r\n"
            "  </records>\r\n"
            "</object>\r\n");
  // A field name that XML cannot carry as an element name is refused, not written broken.
  RefPtr<TData> spaced = NewData({"first name"});
  spaced->SetValue(0, 0, Variant(1));
  EXPECT_THROW(Save(spaced.get(), dsfXML), ESerializationError);
}

TEST(DataStreamTest, ReadingForeignTexts) {
  // Fields as a comma text, unknown columns skipped, letter case ignored.
  RefPtr<TData> d = Load(R"({"meta":{"source":"S","fields":"A,B"},"records":[{"a":1,"X":2,"B":"t"}]})", dsfJson);
  EXPECT_EQ(d->GetFields()->Lines(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(d->GetSource(), "S");
  // JSON integers are read as int64, whatever type they had when they were written.
  EXPECT_EQ(d->GetValue(0, 0), Variant(int64_t{1}));
  EXPECT_EQ(d->GetValue(0, 1), Variant("t"));
  // Fields set by the caller and no metadata; no records list means no rows.
  RefPtr<TData> pre = NewData({"A"});
  // Leaves four rows behind, so the count of 0 below can only come from the load clearing them
  // while keeping the caller's field.
  pre->SetValue(3, 0, Variant(1));
  TMemoryStream m(R"({"other":1})");
  pre->LoadFromStream(m, dsfJson);
  EXPECT_EQ(pre->GetRecordsCount(), 0);
  // A "Source" block after the metadata is stepped over.
  RefPtr<TData> x = Load("<object><meta><fields>A</fields></meta><Source><q/></Source><records><r0><A>1</A></r0></records></object>", dsfXML);
  // A value without a type attribute stays text, so this is "1" and not a number.
  EXPECT_EQ(x->GetValue(0, 0), Variant("1"));
}

TEST(DataStreamTest, MetadataWithoutARecordsListReadsAsNoRows) {
  RefPtr<TData> d = NewData({"A", "B"});
  const std::string binary = Save(d.get(), dsfBinary);
  const struct {
    TDataSerializationFormat format;
    std::string text;
  } cases[] = {
      {dsfBinary, binary.substr(0, binary.find("records") - 5)},
      {dsfJson, R"({"meta":{"fields":["A","B"]}})"},
      {dsfXML, "<object><meta><fields>A,B</fields></meta></object>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    // Starts with another field and three rows, to show that the metadata replaces the fields and
    // that the old rows go even though no records list follows.
    RefPtr<TData> back = NewData({"X"});
    back->SetValue(2, 0, Variant(1));
    TMemoryStream m(c.text);
    back->LoadFromStream(m, c.format);
    EXPECT_EQ(back->GetFields()->Lines(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(back->GetRecordsCount(), 0);
    EXPECT_TRUE(back->GetValues().empty());
  }
}

TEST(DataStreamTest, BinaryFieldsAsCommaText) {
  // Here the fields value is a single string, "A,B", in place of the array that SaveToStream
  // writes, and the reader must split it into columns before it reaches V0 and V1.
  const std::string stream = Text("4.0") + Text("TData") + std::string("\x00", 1) + Text("meta") + Le32(0) +  //
                             "\x02" + Text("source") + Utf16("S") +                                           //
                             "\x02" + Text("fields") + std::string("\x02\x01", 2) + Utf16("A,B") + "\x01" +  //
                             std::string("\x00", 1) + Text("records") + Le32(1) + std::string("\x00", 1) + Text("r0") +  //
                             "\x02" + Text("V0") + std::string("\x03\x00", 2) + Le32(4) +                   //
                             "\x02" + Text("V1") + std::string("\x01\x00", 2) + "\x01\x01";
  RefPtr<TData> d = Load(stream, dsfBinary);
  EXPECT_EQ(d->GetFields()->Lines(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(d->GetSource(), "S");
  EXPECT_EQ(d->GetValue(0, 0), Variant(int32_t{4}));
  EXPECT_TRUE(d->GetValue(0, 1).IsNull());
}

TEST(DataStreamTest, LoadReplacesEarlierRows) {
  RefPtr<TData> d = NewData({"A", "B"});
  d->SetValue(0, 0, Variant(1));
  d->SetValue(0, 1, Variant(2));
  d->SetValue(1, 1, Variant(3));
  // The new row has no B. The old 2 in cell (0, 1) must not show through, so the cells have to be
  // emptied and not merely overwritten.
  TMemoryStream m(R"({"meta":{"fields":["A","B"]},"records":[{"A":5}]})");
  d->LoadFromStream(m, dsfJson);
  EXPECT_EQ(d->GetRecordsCount(), 1);
  EXPECT_EQ(d->GetValue(0, 0), Variant(int64_t{5}));
  EXPECT_TRUE(d->GetValue(0, 1).IsEmpty());
}

TEST(DataStreamTest, MalformedBinaryIsAClearError) {
  RefPtr<TData> d = NewData({"A", "B"});
  d->SetValue(0, 0, Variant("x"));
  // A nested array makes the cuts and changed bytes below fall inside element data as well as
  // plain values.
  d->SetValue(1, 1, VarArrayOf({Variant(1)}));
  const std::string full = Save(d.get(), dsfBinary);
  // Cut anywhere, the stream gives an error, never a shorter table; only a cut right after
  // the metadata leaves a whole stream without a records list, which holds no rows.
  const size_t metaEnd = full.find("records") - 5;
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    if (n == metaEnd) {
      EXPECT_EQ(Load(full.substr(0, n), dsfBinary)->GetRecordsCount(), 0);
      continue;
    }
    EXPECT_THROW(Load(full.substr(0, n), dsfBinary), Exception);
  }
  // Any single byte changed: an error or a table, never a crash.
  for (size_t i = 0; i < full.size(); ++i) {
    for (const char b : {'\x00', '\x01', '\x02', '\x7F', '\xFF'}) {
      std::string bad = full;
      bad[i] = b;
      try {
        // The result is ignored, since some changes still give a readable stream. Anything thrown
        // that is not an Exception escapes the handler and fails the test.
        Load(bad, dsfBinary);
      } catch (const Exception&) {
      }
    }
  }
  // A row count the data cannot hold is refused before anything is allocated.
  std::string huge = full;
  // Skips the seven letters of "records" to reach the four-byte row count right after the name.
  const size_t at = full.find("records") + 7;
  huge.replace(at, 4, Le32(0x7FFFFFFF));
  EXPECT_THROW(Load(huge, dsfBinary), ESerializationError);
  // A row with more values than fields.
  RefPtr<TData> one = NewData({"A"});
  std::string oneField = Save(one.get(), dsfBinary);
  oneField = oneField.substr(0, oneField.find("records") - 5);  // without the empty records list
  // Adds a records list whose only row holds V0 and V1 while the metadata declares one field, so
  // V1 has no column to go to.
  oneField += std::string("\x00", 1) + Text("records") + Le32(1) + std::string("\x00", 1) + Text("r0") +  //
              "\x02" + Text("V0") + std::string("\x00\x00", 2) + "\x02" + Text("V1") + std::string("\x00\x00", 2) + "\x01\x01";
  EXPECT_THROW(Load(oneField, dsfBinary), ESerializationError);
}

TEST(DataStreamTest, BinaryThroughAFile) {
  RefPtr<TData> d = NewData({"A", "B"});
  for (int32_t r = 0; r < 1000; ++r) {
    d->SetValue(r, 0, Variant(r));
    d->SetValue(r, 1, Variant("row " + std::to_string(r)));
  }
  const std::string path = ::testing::TempDir() + "velmoran_data_test.bin";
  {
    TBufferedFileStream out(path, fmCreate);
    d->SaveToStream(out, dsfBinary);
    // Flushes while the stream is still open. The inner block then ends the writer's life before
    // the same path is opened for reading.
    out.FlushBuffer();
  }
  RefPtr<TData> back(New<TData>());
  {
    TBufferedFileStream in(path, fmOpenRead);
    back->LoadFromStream(in, dsfBinary);
  }
  ASSERT_EQ(back->GetRecordsCount(), 1000);
  EXPECT_EQ(back->GetValue(999, 0), Variant(int32_t{999}));
  EXPECT_EQ(back->GetValue(999, 1), Variant("row 999"));
  std::remove(path.c_str());
}

TEST(DataStreamTest, BinaryRoundTripsByteForByteThroughEveryStream) {
  RefPtr<TData> d = EveryTypeTable("Persons \xE2\x82\xAC");
  d->SetValue(1, 0, Variant("a text longer than sixteen bytes, \xF0\x9F\x98\x80"));
  // Puts an array inside an array into the INT column, which also shows that a column is not tied
  // to one type. Writing to row 2 makes the table three rows long.
  d->SetValue(2, 3, VarArrayOf({Variant("x"), VarArrayOf({Variant(1)})}));
  // Single, currency and longword values come back as double and int64 (see EveryType):
  // from then on the bytes must survive every read and write unchanged.
  const std::string bytes = Save(Load(Save(d.get(), dsfBinary), dsfBinary).get(), dsfBinary);
  // Again from what was read, through memory and through a file.
  EXPECT_EQ(Save(Load(bytes, dsfBinary).get(), dsfBinary), bytes);
  const std::string path = ::testing::TempDir() + "velmoran_data_roundtrip.bin";
  {
    TBufferedFileStream out(path, fmCreate);
    Load(bytes, dsfBinary)->SaveToStream(out, dsfBinary);
    out.FlushBuffer();
  }
  RefPtr<TData> back(New<TData>());
  {
    TBufferedFileStream in(path, fmOpenRead);
    back->LoadFromStream(in, dsfBinary);
    // The reader has to use up the whole stream, closing bytes included, and leave the position at
    // the end although the file is read through a buffer.
    EXPECT_EQ(in.Position(), in.Size());
  }
  std::remove(path.c_str());
  EXPECT_EQ(Save(back.get(), dsfBinary), bytes);
  ASSERT_EQ(back->GetRecordsCount(), 3);
  EXPECT_EQ(back->GetValue(2, 3), VarArrayOf({Variant("x"), VarArrayOf({Variant(1)})}));
}

TEST(DataStreamTest, RowsReadFromAStreamGrowAndKeepTheirValues) {
  RefPtr<TData> d = NewData({"A", "B"});
  for (int32_t r = 0; r < 50; ++r) {
    d->SetValue(r, 0, Variant(r));
    d->SetValue(r, 1, Variant("text of row " + std::to_string(r) + " that is long"));
  }
  RefPtr<TData> back = Load(Save(d.get(), dsfBinary), dsfBinary);
  // Row 79 makes 80 rows, and the third column then gives 80 * 3 = 240 cells. The 50 rows that
  // were read have to survive both moves.
  back->SetValue(79, 1, Variant("last"));  // grows past the cells that were read
  back->GetFields()->Add("C");             // and lays them out again
  ASSERT_EQ(back->GetRecordsCount(), 80);
  EXPECT_EQ(back->GetValues().size(), 240u);
  for (int32_t r = 0; r < 50; ++r) {
    EXPECT_EQ(back->GetValue(r, 0), Variant(int32_t{r}));
    EXPECT_EQ(back->GetValue(r, 1), Variant("text of row " + std::to_string(r) + " that is long"));
    EXPECT_TRUE(back->GetValue(r, 2).IsEmpty());
  }
  // Rows 50 to 78 were made only by the jump to row 79, so they must be Unassigned and hold
  // nothing left over from the read.
  for (int32_t r = 50; r < 79; ++r) EXPECT_TRUE(back->GetValue(r, 0).IsEmpty() && back->GetValue(r, 1).IsEmpty());
  EXPECT_EQ(back->GetValue(79, 1), Variant("last"));
}

TEST(DataStreamTest, AFailedBinaryReadLeavesNoRows) {
  RefPtr<TData> d = NewData({"A"});
  d->SetValue(0, 0, Variant("x"));
  d->SetValue(1, 0, Variant("y"));
  const std::string full = Save(d.get(), dsfBinary);
  RefPtr<TData> back = NewData({"A"});
  back->SetValue(4, 0, Variant(1));
  // Cutting four bytes takes the closing bytes and the end of the last value, so the error comes
  // when row 0 has already been read.
  TMemoryStream m(full.substr(0, full.size() - 4));
  EXPECT_THROW(back->LoadFromStream(m, dsfBinary), ESerializationError);
  // Neither the five earlier rows nor the row read before the error may remain: after a failed
  // read the table is empty, not half filled.
  EXPECT_EQ(back->GetRecordsCount(), 0);
  EXPECT_TRUE(back->GetValues().empty());
}
