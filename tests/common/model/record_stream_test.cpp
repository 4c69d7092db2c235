/*
 * Sends records and lists of records through the binary, XML, JSON and script-name forms and
 * checks that the same values come back. A typical test builds a field list, fills records made
 * from a pointer to it, saves them into a memory stream, moves the position back to 0 and loads
 * them into a fresh object over the same field list. The later tests build the input by hand or
 * cut it short, to show which deviations the readers accept and which raise an error. The field
 * list is declared before the records in each test, so it is destroyed after them.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/base/var_utils.h"
#include "common/model/data.h"
#include "common/model/record_stream.h"
#include "common/model/records.h"
#include "common/serialization/bin_serialization_context.h"
#include "common/serialization/json_serialization_context.h"
#include "platform/exception.h"
#include "platform/stream.h"
#include "support/class_model_helpers.h"
#include "support/test_records.h"

using namespace velmoran;
using velmoran::test::AddDataField;
using velmoran::test::Ids;
using velmoran::test::ListFields;
using velmoran::test::TListRecord;
using velmoran::test::TTestRecords;
using velmoran::test::ThrownMessage;

namespace {

// The attribute filter handed to the record and list saves. A field flagged faAccess stays out
// under it, as the plain-object test below shows.
const TClassFieldAttributes kValues{faValue};

// One field of every kind of value a record carries, each with a script name.
struct TypedFields {
  // The second argument of AddDataField is the column name and the last is the script name, which
  // is the key in the dsfJS form.
  TClassFields list;
  TypedFields() {
    AddDataField(list, "ID", dtVarString, 0, "", "id");
    AddDataField(list, "NAME", dtVarString, 0, "", "name");
    AddDataField(list, "CODE", dtInteger, 0, "", "code");
    AddDataField(list, "AMOUNT", dtDouble, 0, "", "amount");
    AddDataField(list, "WHEN", dtDateTime, 0, "", "when");
    AddDataField(list, "FLAG", dtBoolean, 0, "", "flag");
    AddDataField(list, "DATA", dtBlob, 0, "", "data");
  }
};

// Values are derived from id and n so that rows differ: n = 3 gives CODE 3, AMOUNT 3.75, WHEN
// 45003.5 and FLAG true, while n = 0 gives zero and false, which must not be lost as empty values.
void Fill(TRecord& record, const std::string& id, int32_t n) {
  record.SetValueByName("ID", Variant(id));
  // The non-ASCII letter, the quotes, the line break and the markup characters each need care in
  // XML or JSON, so a gap in escaping shows as a changed name.
  record.SetValueByName("NAME", Variant("Näme \"" + id + "\"\n<&>"));
  record.SetValueByName("CODE", Variant(n));
  record.SetValueByName("AMOUNT", Variant(1.25 * n));
  record.SetValueByName("WHEN", Variant::FromDate(45000.5 + n));
  record.SetValueByName("FLAG", Variant(n % 2 == 1));
  // 0x01 is a control character and 0xff never occurs in UTF-8, so the blob survives the text
  // forms only if they encode it instead of writing it as text.
  record.SetValueByName("DATA", Variant::FromBytes(std::string("\x01\xff", 2) + id));
}

void ExpectSameValues(const TRecord& expected, const TRecord& actual) {
  // The loop below uses one index for both records, so the counts must agree first. A failed
  // ASSERT leaves this helper only; the calling test goes on.
  ASSERT_EQ(expected.FieldCount(), actual.FieldCount());
  for (int32_t k = 0; k < expected.FieldCount(); ++k) {
    SCOPED_TRACE(expected.NameOfField(k));
    const Variant& e = expected.GetValueByIndex(k);
    const Variant& a = actual.GetValueByIndex(k);
    EXPECT_TRUE(TVarUtils::IsSame(e, a)) << V2Str(e) << " / " << V2Str(a) << " (type " << a.Type() << ")";
    // Checked apart from the value comparison, so a value that turned from an array into a scalar,
    // or back, is reported whatever IsSame makes of it.
    EXPECT_EQ(e.IsArray(), a.IsArray());
  }
}

std::string Text(TMemoryStream& stream) { return stream.ToString(); }

const char* FormatName(TDataSerializationFormat format) {
  // Indexed by the enum value, so the names must stand in the order of the enumerators, and a new
  // format needs a name here or the index runs past the end.
  static const char* const names[] = {"dsfBinary", "dsfXML", "dsfJson", "dsfJS"};
  return names[format];
}

struct FormCase {
  TDataSerializationFormat format;
  bool meta;
};

// Four formats with and without the meta block give eight cases, the one without meta first for
// each format.
std::vector<FormCase> AllForms() {
  std::vector<FormCase> cases;
  for (TDataSerializationFormat format : {dsfBinary, dsfXML, dsfJson, dsfJS})
    for (bool meta : {false, true}) cases.push_back({format, meta});
  return cases;
}

}  // namespace

TEST(RecordStream, ARecordReadsBackWhatItWroteInEveryForm) {
  TypedFields fields;
  for (const FormCase& c : AllForms()) {
    SCOPED_TRACE(std::string(FormatName(c.format)) + (c.meta ? " with meta" : " without meta"));
    RefPtr<TListRecord> written = New<TListRecord>(nullptr, &fields.list, nullptr);
    Fill(*written, "r1", 3);
    // The ACL is not a field, so ExpectSameValues does not look at it. Setting it shows that it
    // does not disturb the values.
    written->SetAcl("ignored");
    TMemoryStream stream;
    written->SaveToStream(stream, c.format, c.meta, kValues);

    RefPtr<TListRecord> read = New<TListRecord>(nullptr, &fields.list, nullptr);
    read->SetValueByName("CODE", Variant(99));  // cleared by the read
    // Saving leaves the position behind the last byte written, so without this step the load would
    // find nothing to read.
    stream.SetPosition(0);
    read->LoadFromStream(stream, c.format);
    ExpectSameValues(*written, *read);
    // A record made by New starts as usNew, and reading a stream does not turn it into a stored
    // record, unlike TRecord::Load, which ends in usUnmodified.
    EXPECT_EQ(read->Status(), usNew) << "the status is left alone";
  }
}

TEST(RecordStream, AListReadsBackWhatItWroteInEveryForm) {
  TypedFields fields;
  for (const FormCase& c : AllForms()) {
    SCOPED_TRACE(std::string(FormatName(c.format)) + (c.meta ? " with meta" : " without meta"));
    RefPtr<TTestRecords> written = New<TTestRecords>(nullptr, &fields.list);
    for (int32_t n = 0; n < 3; ++n) Fill(*written->Add(), "r" + std::to_string(n), n);
    TMemoryStream stream;
    written->SaveToStream(stream, c.format, c.meta, kValues);

    RefPtr<TTestRecords> read = New<TTestRecords>(nullptr, &fields.list);
    Fill(*read->Add(), "old", 9);  // cleared by the read
    stream.SetPosition(0);
    read->LoadFromStream(stream, c.format);
    // Three and not four: the row added before the load is gone. This is an ASSERT because the
    // loop below fetches rows 0 to 2.
    ASSERT_EQ(read->Count(), 3);
    EXPECT_TRUE(read->IsOpened());
    for (int32_t n = 0; n < 3; ++n) {
      ExpectSameValues(*written->Get(n), *read->Get(n));
      EXPECT_EQ(read->Get(n)->Status(), usNew);
      // Records created by the reader must point back to the list that holds them.
      EXPECT_EQ(read->Get(n)->Records(), read.get());
    }
  }
}

// Compares the whole text, which fixes the key order, the indent, the line ends and the omissions
// at once. SECRET is missing for its faAccess flag, NOJS because it has no script name, and EMPTY
// because its value is an empty string.
TEST(RecordStream, TheScriptNameFormWithoutMetaIsAPlainObject) {
  TClassFields fields;
  AddDataField(fields, "ID", dtVarString, 0, "", "id")->SetAttributesFlags({faSystem});  // written as the key
  AddDataField(fields, "NAME", dtVarString, 0, "", "name");
  AddDataField(fields, "CODE", dtInteger, 0, "", "code");
  AddDataField(fields, "SECRET", dtVarString, 0, "", "secret")->SetAttributesFlags({faAccess});
  AddDataField(fields, "NOJS", dtVarString);
  AddDataField(fields, "EMPTY", dtVarString, 0, "", "empty");
  AddDataField(fields, "WHEN", dtDateTime, 0, "", "when");
  RefPtr<TListRecord> record = New<TListRecord>(nullptr, &fields, nullptr);
  record->SetValueByName("ID", Variant("0000000000000000000000000000000D"));
  record->SetValueByName("NAME", Variant("Grüße"));
  record->SetValueByName("CODE", Variant(42));
  record->SetValueByName("SECRET", Variant("no"));
  record->SetValueByName("NOJS", Variant("no"));
  record->SetValueByName("EMPTY", Variant(""));
  // Day 45000 counted from 30 December 1899 is 15 March 2023, and the fraction .5 is noon, which
  // gives the timestamp expected below.
  record->SetValueByName("WHEN", Variant::FromDate(45000.5));
  TMemoryStream stream;
  record->SaveToStream(stream, dsfJS, false, kValues);
  EXPECT_EQ(Text(stream),
            "{\r\n"
            "    \"id\": \"0000000000000000000000000000000D\",\r\n"
            "    \"name\": \"Grüße\",\r\n"
            "    \"code\": 42,\r\n"
            "    \"when\": \"2023-03-15T12:00:00.000Z\"\r\n"
            "}");

  RefPtr<TListRecord> read = New<TListRecord>(nullptr, &fields, nullptr);
  stream.SetPosition(0);
  read->LoadFromStream(stream, dsfJS);
  EXPECT_EQ(read->GetValueByName("NAME"), record->GetValueByName("NAME"));
  EXPECT_EQ(read->GetValueByName("CODE"), Variant(42));
  // A field that the text does not mention reads as Null; the refused value must not come back.
  EXPECT_TRUE(read->GetValueByName("SECRET").IsNull());
  // JSON has no date type, so the value arrives as a string and only the field's type can turn it
  // back into a date.
  EXPECT_EQ(read->GetValueByName("WHEN").Type(), varDate);
}

TEST(RecordStream, EmptyValuesAreLeftOutByNameButKeptInTheBinaryForm) {
  ListFields fields;
  RefPtr<TListRecord> record = New<TListRecord>(nullptr, &fields.list, nullptr);
  record->SetValueByName("ID", Variant("a"));
  record->SetValueByName("NAME", Variant::Null());
  record->SetValueByName("PARENT", Variant(""));
  TMemoryStream json;
  record->SaveToStream(json, dsfJson, true, kValues);
  // Equal first and last positions mean that the name does not turn up a second time as the key of
  // a value.
  EXPECT_EQ(Text(json).find("NAME"), Text(json).rfind("NAME")) << "only in the field list: " << Text(json);
  // With the quotes and the colon the search matches a key only, so the mention of PARENT in the
  // field list does not count.
  EXPECT_EQ(Text(json).find("\"PARENT\":"), std::string::npos);

  TMemoryStream binary;
  // The binary form keeps three kinds of emptiness apart: NAME comes back as Null, PARENT as an
  // empty string, and CODE, which was never set, as Unassigned.
  record->SaveToStream(binary, dsfBinary, false, kValues);
  RefPtr<TListRecord> read = New<TListRecord>(nullptr, &fields.list, nullptr);
  binary.SetPosition(0);
  read->LoadFromStream(binary, dsfBinary);
  EXPECT_TRUE(read->GetValueByName("NAME").IsNull());
  EXPECT_EQ(read->GetValueByName("PARENT"), Variant(""));
  EXPECT_TRUE(read->GetValueByName("CODE").IsEmpty()) << "Unassigned travels as it is";
}

TEST(RecordStream, RecordsLeftOutOnSavingAndOnLoading) {
  ListFields fields;
  RefPtr<TTestRecords> list = New<TTestRecords>(nullptr, &fields.list);
  for (const char* id : {"a", "b", "c"}) velmoran::test::AddRow(*list, id, std::string("n") + id, 1);
  // RefuseSaving names records by ID, whereas RefuseLoading further down names them by their index
  // in the stream.
  list->RefuseSaving = {"b"};

  TMemoryStream xml;
  list->SaveToStream(xml, dsfXML, true, kValues);
  // The element numbers count the records written, not their places in the list: with "b" refused,
  // "a" becomes r0 and "c" becomes r1. Numbering by list index would give r0 and r2.
  EXPECT_NE(Text(xml).find("<r0>"), std::string::npos) << Text(xml);
  EXPECT_NE(Text(xml).find("<r1>"), std::string::npos);
  EXPECT_EQ(Text(xml).find("<r2>"), std::string::npos);

  // The binary form announces 3 and holds 2; skipping the first on reading keeps the
  // stream in step.
  TMemoryStream binary;
  list->SaveToStream(binary, dsfBinary, false, kValues);
  // The first pass refuses nothing and yields "a,c"; the second refuses stream index 0, which is
  // "a", and yields "c".
  for (const std::set<int32_t>& refused : {std::set<int32_t>{}, std::set<int32_t>{0}}) {
    RefPtr<TTestRecords> read = New<TTestRecords>(nullptr, &fields.list);
    read->RefuseLoading = refused;
    binary.SetPosition(0);
    read->LoadFromStream(binary, dsfBinary);
    EXPECT_EQ(Ids(*read), refused.empty() ? "a,c" : "c");
    // The last record is "c" in both passes. Had the reader not consumed the values of the skipped
    // record, NAME would hold something else here.
    EXPECT_EQ(read->Get(read->Count() - 1)->GetValueByName("NAME"), Variant("nc"));
    // The loading hook sees a refused record too, so both passes log the same two entries. Nothing
    // stands before the colon because these streams name no source.
    EXPECT_EQ(read->Loading, (std::vector<std::string>{":0", ":1"}));
  }
}

TEST(RecordStream, TheReadersTakeTheTabularDataLayout) {
  ListFields fields;
  RefPtr<TData> data(New<TData>());
  // The columns differ in order and partly in case from the names used on the record, so the
  // values can only arrive by matching names without regard to case.
  for (const char* name : {"ACL", "code", "ID"}) data->GetFields()->Add(name);
  data->SetSource("SRC");
  data->SetRecordsCount(2);
  data->SetValue(0, 0, Variant("u:r"));
  data->SetValue(0, 1, Variant(7));
  data->SetValue(0, 2, Variant("a"));
  // Row 1 has an ID only; its other cells stay unset and must not keep the row from loading.
  data->SetValue(1, 2, Variant("b"));
  for (TDataSerializationFormat format : {dsfBinary, dsfXML, dsfJson}) {
    SCOPED_TRACE(FormatName(format));
    TMemoryStream stream;
    data->SaveToStream(stream, format);
    RefPtr<TTestRecords> read = New<TTestRecords>(nullptr, &fields.list);
    stream.SetPosition(0);
    read->LoadFromStream(stream, format);
    EXPECT_EQ(Ids(*read), "a,b");
    EXPECT_EQ(read->Get(0)->GetValueByName("CODE"), Variant(7));
    // The source name saved with the data reaches the loading hook, together with the index of the
    // row.
    EXPECT_EQ(read->Loading, (std::vector<std::string>{"SRC:0", "SRC:1"}));
    if (format == dsfBinary) {
      EXPECT_EQ(read->Get(0)->Acl(), "u:r") << "the binary form takes the ACL column";
    }
  }
}

TEST(RecordStream, MetadataMissingOrPartial) {
  ListFields fields;
  // By name, a meta block without field names is no obstacle.
  const std::string json = R"({"meta":{"source":"S"},"records":[{"ID":"a","CODE":"5"}]})";
  RefPtr<TTestRecords> list = New<TTestRecords>(nullptr, &fields.list);
  TMemoryStream jsonStream(json);
  list->LoadFromStream(jsonStream, dsfJson);
  EXPECT_EQ(Ids(*list), "a");
  EXPECT_EQ(list->Get(0)->GetValueByName("CODE"), Variant(5)) << "converted to the field's type";

  const std::string xml = "<object><meta><source>S</source></meta><records><r0><ID>x</ID></r0></records></object>";
  TMemoryStream xmlStream(xml);
  // The same list is loaded again, so "x" alone shows that the "a" of the JSON load was replaced,
  // not added to.
  list->LoadFromStream(xmlStream, dsfXML);
  EXPECT_EQ(Ids(*list), "x");

  // Without "records" the list stays empty, and open.
  TMemoryStream none(std::string(R"({"meta":{"fields":["ID"]}})"));
  // The loads above left the list open, so it is closed first; otherwise the check below would
  // prove nothing about this load.
  list->SetOpened(false);
  list->LoadFromStream(none, dsfJson);
  EXPECT_EQ(list->Count(), 0);
  EXPECT_TRUE(list->IsOpened());

  // The binary form cannot do without them: for a list and for a record.
  TMemoryStream binary;
  {
    // Written by hand because a list's own save does include the field names. The inner scope ends
    // the context before the stream is read.
    TBINSerializationContext context(5);
    context.Prepare(binary, nullptr);
    context.SetSignature({"4.0", "TTestRecords"});
    TElement meta = context.WriteBlockBegin(nullptr, "meta", 0, {saClass});
    // The block is present but holds a source only, so the error comes from the missing field
    // names and not from a missing block.
    context.WriteUnicodeString(meta, "source", "S", {saValue});
    context.WriteBlockEnd(meta, "meta");
    context.WriteListEnd(context.WriteListBegin(nullptr, "records", 0, {saList}));
  }
  binary.SetPosition(0);
  EXPECT_EQ(ThrownMessage([&] { list->LoadFromStream(binary, dsfBinary); }), RecordsMetadataMissingText);
  RefPtr<TListRecord> record = New<TListRecord>(nullptr, &fields.list, nullptr);
  // For a single record, a stream with no bytes at all gives the same message as a block without
  // names.
  TMemoryStream empty;
  EXPECT_EQ(ThrownMessage([&] { record->LoadFromStream(empty, dsfBinary); }), RecordsMetadataMissingText);
}

TEST(RecordStream, ACutOrOverfullBinaryStreamIsRefused) {
  ListFields fields;
  RefPtr<TTestRecords> list = New<TTestRecords>(nullptr, &fields.list);
  for (const char* id : {"a", "b"}) velmoran::test::AddRow(*list, id, "n", 1);
  TMemoryStream whole;
  list->SaveToStream(whole, dsfBinary, false, kValues);
  const std::string bytes = Text(whole);
  // Every cut fails, except the one right after the meta block: a document without its
  // list of records, which reads as no records.
  int withoutList = 0;
  // Runs from one byte to one byte short of the whole, so neither the empty stream nor the
  // complete one is tried.
  for (size_t cut = 1; cut < bytes.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    // A fresh list for each cut, so rows from a load that failed halfway cannot be counted for the
    // next one.
    RefPtr<TTestRecords> read = New<TTestRecords>(nullptr, &fields.list);
    TMemoryStream stream(std::string_view(bytes).substr(0, cut));
    try {
      // Any platform exception counts as a refusal, whatever its text. A load that returns must
      // have left the list empty, and the counter then checks that this happened exactly once.
      read->LoadFromStream(stream, dsfBinary);
      EXPECT_EQ(read->Count(), 0);
      ++withoutList;
    } catch (const Exception&) {
    }
  }
  EXPECT_EQ(withoutList, 1);

  // A record holding one value more than the stream's field names.
  TMemoryStream overfull;
  {
    TBINSerializationContext context(5);
    context.Prepare(overfull, nullptr);
    context.SetSignature({"4.0", "TTestRecords"});
    TElement meta = context.WriteBlockBegin(nullptr, "meta", 0, {saClass});
    // One field name against the two values V0 and V1 below: the second has no field to go to, and
    // the message reports the 1 field known.
    context.WriteVariant(meta, "fields", VarArrayOf({Variant("ID")}), {saValue});
    context.WriteBlockEnd(meta, "meta");
    TElement records = context.WriteListBegin(nullptr, "records", 1, {saList});
    TElement element = context.WriteListElementBegin(records, "r", 0, {saCollectionItem});
    context.WriteVariant(element, "V0", Variant("a"), {saValue});
    context.WriteVariant(element, "V1", Variant("b"), {saValue});
    context.WriteListElementEnd(element);
    context.WriteListEnd(records);
  }
  overfull.SetPosition(0);
  RefPtr<TTestRecords> read = New<TTestRecords>(nullptr, &fields.list);
  EXPECT_EQ(ThrownMessage([&] { read->LoadFromStream(overfull, dsfBinary); }),
            "Records: a record holds more values than the 1 fields");
}

namespace {

// The JSON form, recording the attributes handed with the meta block and the values.
class TAttributeRecorder : public TJSONSerializationContext {
public:
  using TJSONSerializationContext::TJSONSerializationContext;
  // Keyed by "B " for a block or "V " for a value, followed by the name. emplace keeps the
  // attributes of the first call when a name is written twice.
  std::map<std::string, TSerializationAtributes> seen;

  TElement WriteBlockBegin(TElement parent, std::string_view name, int32_t count, TSerializationAtributes a) override {
    // Each override notes the attributes and then hands the same arguments to the base class, so
    // the JSON is built as usual.
    seen.emplace("B " + std::string(name), a);
    return TJSONSerializationContext::WriteBlockBegin(parent, name, count, a);
  }
  TElement WriteUnicodeString(TElement parent, std::string_view name, std::string_view value,
                              TSerializationAtributes a) override {
    seen.emplace("V " + std::string(name), a);
    return TJSONSerializationContext::WriteUnicodeString(parent, name, value, a);
  }
  TElement WriteVariant(TElement parent, std::string_view name, const Variant& value,
                        TSerializationAtributes a) override {
    seen.emplace("V " + std::string(name), a);
    return TJSONSerializationContext::WriteVariant(parent, name, value, a);
  }
};

}  // namespace

TEST(RecordStream, TheMetaBlockAndTheValuesCarryTheirAttributes) {
  TypedFields fields;
  RefPtr<TListRecord> record = New<TListRecord>(nullptr, &fields.list, nullptr);
  record->SetValueByName("ID", Variant("r1"));
  record->SetValueByName("CODE", Variant(3));
  // The attributes must be the same whether the meta block is written for a list or for a single
  // record.
  for (bool listForm : {false, true}) {
    SCOPED_TRACE(listForm);
    TAttributeRecorder context(soJSON);
    context.Clear();
    // The dsfJS format adds the "jsfields" entry to "fields". The values are then written with
    // dsfJson, which is why they appear as ID and CODE and not under their script names.
    WriteRecordStreamMeta(context, &fields.list, dsfJS, listForm);
    TRecordValueWriter(&fields.list, dsfJson, TClassFieldAttributes{faSystem, faValue}).Write(context, nullptr, *record);
    const std::map<std::string, TSerializationAtributes> expected = {
        {"B meta", {saClass}}, {"V fields", {saValue}}, {"V jsfields", {saValue}}, {"V ID", {saValue}}, {"V CODE", {saValue}}};
    // The whole map is compared, so an unexpected extra entry fails as well. The five fields that
    // were never set must leave no trace.
    EXPECT_EQ(context.seen, expected);
    context.Clear();
  }
}
