// Record relations: the rule put into a related list's condition (byte for byte), the detail
// relations set up from the class's dependencies, lookups, copying and the record array.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_class_dependencies.h"
#include "client/records/classes/data_classes.h"
#include "client/records/core/data_record.h"
#include "common/model/data.h"
#include "client/records/list/data_records.h"
#include "client/records/list/data_records_array.h"
#include "client/records/relations/data_record_lookup_relations.h"
#include "data_records_fixture.h"
#include "support/temp_env.h"

namespace velmoran::test {
namespace {

// A data block of dependency rows.
RefPtr<IData> DependencyRows(const std::vector<std::vector<Variant>>& rows) {
  // Values go in by column number, so the field names must be added first, and each row literal
  // must list its values in the order of the names below: column 4, for instance, is REF_TYPE. A
  // row shorter than the list leaves its last cells unset.
  RefPtr<TData> data = New<TData>();
  for (const char* f : {"CLASS_NAME", "FIELD_NAME", "REF_CLASS_NAME", "REF_FIELD_NAME", "REF_TYPE", "JS", "LABEL", "POS"})
    data->GetFields()->Add(f);
  data->SetRecordsCount(static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      data->SetValue(static_cast<int32_t>(r), static_cast<int32_t>(c), rows[r][c]);
  return data;
}

// The recording session that also answers the dependency reads and logs the edits.
class TDependencySession : public TFakeRecordSession {
public:
  // Logs each read as class name, slash and relation number, so that a test can count the reads as
  // well as see their direction.
  RefPtr<IData> DataClassDependencysRead(IDataClass* dataClass, TDataClassTypes::DependencyRelation relation) override {
    Reads.push_back(dataClass->GetName() + "/" + std::to_string(static_cast<int>(relation)));
    // The rows are answered whichever class asks. The other direction gets null, which the class
    // has to take as no dependencies.
    return relation == TDataClassTypes::DependencyRelation::ClassesDependOnMe ? Rows : nullptr;
  }
  // Joins the arguments with bars in the order they are passed, with "-" for a null class. In
  // "Lines|lines|ORDERS|ID|LINE|NOTE_ID|1|1|0" the last three numbers are therefore type, relation
  // and position.
  void DataClassDependencyEdit(const std::string& label, const std::string& scriptName, IDataClass* dataClass,
                               const std::string& fieldName, IDataClass* refDataClass, const std::string& refFieldName,
                               TDataClassTypes::DependencyType type, TDataClassTypes::DependencyRelation relation,
                               int32_t position) override {
    Edits.push_back(label + "|" + scriptName + "|" + (dataClass ? dataClass->GetName() : "-") + "|" + fieldName + "|" +
                    (refDataClass ? refDataClass->GetName() : "-") + "|" + refFieldName + "|" +
                    std::to_string(static_cast<int>(type)) + "|" + std::to_string(static_cast<int>(relation)) + "|" +
                    std::to_string(position));
  }
  // Keeps the report as kind, depth and text instead of raising it, so the caller runs on and a
  // test can check both the message and what was done after it.
  void ReportError(int32_t kind, const std::string& text, int32_t depth) override {
    Errors.push_back(std::to_string(kind) + ":" + std::to_string(depth) + ":" + text);
  }
  // Null until a fixture sets it. A class keeps the dependencies it has read, so a test that wants
  // other rows must replace these before the first call that reads them.
  RefPtr<IData> Rows;
  std::vector<std::string> Reads, Edits, Errors;
};

// ORDERS (details flag) with its LINE details: LINE.NOTE_ID takes ORDERS.ID.
struct RelationFixture {
  // Builds both classes completely before any dependency is read: definition first, then values,
  // then status, and the rows last.
  RelationFixture() {
    orders = NotesClass(session, Flags({dcfDetails}), "ORDERS");
    lines = NotesClass(session, 0, "LINE");
    // The field joins the definition of a class that is already built, so the normalized fields
    // are reloaded straight after it. NOTE_ID is the field that the first dependency row refers
    // to.
    AddDataField(*lines->GetDefinition()->Fields(), "NOTE_ID");
    lines->ReloadNormalizedFields();
    for (TDataClass* c : {orders.get(), lines.get()}) {
      SetClassAcl(*c, "tester:Full");
      c->InternalSetValueByIndex(c->IndexOfField("ID"), Variant(c->GetName() + "-id"), false);
      c->InternalSetValueByIndex(c->IndexOfField("NAME"), Variant(c->GetName()), false);
      // Set after the values, so that the class counts as stored and not as new or edited. A class
      // with status usNew reads no dependencies at all, and the rows below would then go unused.
      c->SetStatus(usUnmodified);
      classes->AppendClass(c);
    }
    session.DataClasses = classes.get();
    // The two rows differ in REF_TYPE: 1 makes LINE.NOTE_ID a detail of ORDERS.ID, while 0 is a
    // dependency that must not become a detail relation. Tests that expect two dependencies but
    // one relation rest on this difference.
    session.Rows = DependencyRows({{Variant("ORDERS"), Variant("ID"), Variant("LINE"), Variant("NOTE_ID"),
                                    Variant(int32_t{1}), Variant("lines"), Variant("Lines"), Variant(int32_t{0})},
                                   {Variant("ORDERS"), Variant("NAME"), Variant("LINE"), Variant("MEMO"),
                                    Variant(int32_t{0}), Variant("named"), Variant("Named"), Variant(int32_t{1})}});
  }
  // Makes an order that belongs to no list and passes for one already saved. The status comes last
  // because a new record's detail lists stay closed, so without it no test could see them read.
  RefPtr<TDataRecord> StoredOrder(const std::string& id) {
    RefPtr<TDataRecord> r = New<TDataRecord>(&session, orders.get(), nullptr);
    FillStored(*r, id);
    r->SetStatus(usUnmodified);
    return r;
  }
  // Declared first because members are built in order of declaration and destroyed in reverse: the
  // class list and the classes take the session's address, so it must exist before them and
  // outlive them.
  TDependencySession session;
  RefPtr<TDataClasses> classes = New<TDataClasses>(&session, true);
  RefPtr<TDataClass> orders, lines;
};

// The rule of the detail relation as the dependency gives it: an equality (the default
// operator, not written) marked as a reference, whose value names the master's field.
constexpr const char kOrdersRule[] =
    R"([{"field":"LINE.NOTE_ID","isRef":true,"params":[{"name":"LINE.NOTE_ID_0","value":"ORDERS.ID"}]}])";
// The same item with the master's ID in its place and the mark gone.
constexpr const char kProcessedRule[] =
    R"([{"field":"LINE.NOTE_ID","params":[{"name":"LINE.NOTE_ID_0","value":"o1"}]}])";

TEST(DataClassDependencies, ReadOnceAndFoundByNameIgnoringCase) {
  RelationFixture f;
  RefPtr<IDataClassDependencies> deps = f.orders->GetClassesDependOnMe();
  ASSERT_EQ(deps->Count(), 2);
  // A dependency's name is made of the referenced class and field, joined by a hyphen: LINE and
  // NOTE_ID give LINE-NOTE_ID.
  EXPECT_EQ(deps->Get(0)->GetName(), "LINE-NOTE_ID");
  EXPECT_EQ(deps->GetByName("line-note_id")->GetJSName(), "lines");
  EXPECT_EQ(deps->GetByName("nothing-here"), nullptr);
  // Valid indices are 0 and 1. One past the end answers null here, whereas the detail relations
  // built from these rows raise on a bad index.
  EXPECT_EQ(deps->Get(2), nullptr);
  EXPECT_EQ(deps->Get(0)->GetRefDataClassObject().get(), static_cast<IDataClass*>(f.lines.get()));
  // The first call repeats the one at the top of the test and must add no read. The second asks
  // for the other direction, which is kept separately and so is read once itself: two log entries,
  // not three.
  f.orders->GetClassesDependOnMe();
  f.orders->GetIDependOnClasses();
  EXPECT_EQ(f.session.Reads, (std::vector<std::string>{"ORDERS/1", "ORDERS/0"}));
}

TEST(DataClassDependencies, TheFieldsAreThoseOfTheFileBesideTheProgram) {
  TDependencySession session;
  TClassFields* fields = TDataClassDependencys::DependencyFields(&session);
  ASSERT_NE(fields, nullptr);
  EXPECT_EQ(fields, TDataClassDependencys::DependencyFields(&session)) << "read once, shared";
  std::vector<std::string> names;
  for (TClassField* field : *fields) names.push_back(field->GetName());
  // The order counts as well as the names, since it is the column order in which DependencyRows
  // lays out its values.
  EXPECT_EQ(names, (std::vector<std::string>{"CLASS_NAME", "FIELD_NAME", "REF_CLASS_NAME", "REF_FIELD_NAME",
                                             "REF_TYPE", "JS", "LABEL", "POS"}));
  // The file's own texts and types.
  EXPECT_EQ(fields->ByName("REF_CLASS_NAME")->GetLabel(), "Referenced class");
  EXPECT_EQ(fields->ByName("POS")->GetDataType(), dtInteger);
  EXPECT_EQ(fields->ByName("JS")->GetDataType(), dtVarString);
}

TEST(DataClassDependencies, NewClassReadsNothingAndUnknownClassIsNull) {
  TDependencySession session;
  RefPtr<TDataClass> fresh = NotesClass(session, 0, "FRESH");
  fresh->SetStatus(usNew);
  EXPECT_EQ(fresh->GetClassesDependOnMe()->Count(), 0);
  // An empty result alone would not show that the server was left out, as a read with no rows set
  // also gives nothing. The read log does.
  EXPECT_TRUE(session.Reads.empty());
  RelationFixture f;
  auto* row = dynamic_cast<TDataClassDependency*>(f.orders->GetClassesDependOnMe()->Get(0).get());
  // Changes LINE to "line" in the stored row. Dependency and relation names are looked up without
  // regard to case, but the class object is not, so this one letter case is enough to lose it.
  row->InternalSetValueByIndex(row->IndexOfField("REF_CLASS_NAME"), Variant("line"), false);
  EXPECT_EQ(row->GetRefDataClassObject(), nullptr);  // the class name is compared with case
}

TEST(DataClassDependencies, SavingSendsTheEditAndRefusesClientRows) {
  RelationFixture f;
  auto* deps = dynamic_cast<TDataClassDependencys*>(f.orders->GetClassesDependOnMe().get());
  // Marks the row as one that came from the server. Saving it sends an edit, while the row made by
  // Add further down is refused.
  deps->Row(0)->SetStatus(usUnmodified);
  deps->Row(0)->Save();
  EXPECT_EQ(f.session.Edits, (std::vector<std::string>{"Lines|lines|ORDERS|ID|LINE|NOTE_ID|1|1|0"}));
  RefPtr<TRecord> added = deps->Add();
  EXPECT_NE(ThrownMessage([&] { added->Save(); }).find("dependencies are made on the server"), std::string::npos);
  // Still the one edit from before: the refusal comes before anything is sent.
  EXPECT_EQ(f.session.Edits.size(), 1u);
  auto* row = deps->Row(1);
  // Empties the type, for which there is no default: GetType raises instead of passing the row off
  // as one of the known kinds.
  row->InternalSetValueByIndex(row->IndexOfField("REF_TYPE"), Variant(), false);
  EXPECT_NE(ThrownMessage([&] { row->GetType(); }).find("has no valid reference type"), std::string::npos);

  // The same row edited and saved through its interface; the list answers its owning class.
  EXPECT_EQ(deps->GetDataClass().get(), static_cast<IDataClass*>(f.orders.get()));
  RefPtr<IDataClassDependency> dependency = deps->Get(0);
  dependency->SetLabel("Order lines");
  dependency->SetJSName("orderLines");
  dependency->SetPosition(3);
  dependency->Save();
  ASSERT_EQ(f.session.Edits.size(), 2u);
  // Only the label, the script name and the position differ from the first edit. The classes,
  // fields, type and relation are sent again as they were read.
  EXPECT_EQ(f.session.Edits[1], "Order lines|orderLines|ORDERS|ID|LINE|NOTE_ID|1|1|3");
}

TEST(RecordRelations, DetailRelationsComeFromMasterDetailDependenciesOnly) {
  RelationFixture f;
  RefPtr<TDataRecord> order = f.StoredOrder("o1");
  TDataRecordDetailRelations* relations = order->GetDetailRelations();
  // The dependency rows number two, but the one with REF_TYPE 0 is passed over.
  ASSERT_EQ(relations->Count(), 1);
  TDataRecordDetailRelation* lines = relations->Get(0);
  EXPECT_EQ(lines->Name(), "LINE-NOTE_ID");
  EXPECT_EQ(lines->Label(), "Lines");
  EXPECT_EQ(relations->Get("line-note_id"), lines);
  EXPECT_EQ(relations->GetByDataClassName("line"), lines);
  EXPECT_EQ(relations->Get("nothing"), nullptr);
  EXPECT_EQ(lines->Rule()->ToString(), kOrdersRule);
  // An index out of range raises, while an unknown name just above answers null. Callers that walk
  // by index must therefore stay below Count.
  EXPECT_NE(ThrownMessage([&] { relations->Get(1); }), "<nothing raised>");
  // The set and its relations are known by their interfaces.
  EXPECT_NE(dynamic_cast<IDataRecordRelations*>(relations), nullptr);
  EXPECT_NE(dynamic_cast<IDataRecordRelation*>(lines), nullptr);
  EXPECT_NE(dynamic_cast<IDataRecordDetailRelation*>(lines), nullptr);
  EXPECT_EQ(dynamic_cast<IDataRecordLookupRelation*>(lines), nullptr);
  RefPtr<TDataRecordLookupRelation> lookup(New<TDataRecordLookupRelation>(order.get()));
  EXPECT_NE(dynamic_cast<IDataRecordLookupRelation*>(lookup.get()), nullptr);
  EXPECT_NE(dynamic_cast<IDataRecordRelation*>(lookup.get()), nullptr);
  EXPECT_EQ(dynamic_cast<IDataRecordDetailRelation*>(lookup.get()), nullptr);
  EXPECT_NE(dynamic_cast<IDataRecordRelations*>(order->GetLookupInfos()), nullptr);

  // This class is made without the dcfDetails flag that ORDERS carries. The session would answer
  // it the same rows, so the empty set is not due to a lack of rows.
  RefPtr<TDataClass> plain = NotesClass(f.session, 0, "PLAIN");
  RefPtr<TDataRecord> r = New<TDataRecord>(&f.session, plain.get(), nullptr);
  EXPECT_EQ(r->GetDetailRelations()->Count(), 0);
}

// The condition the detail list reads with, byte for byte: the master's value in place of
// the reference, the reference mark gone, all inside the read's one bracket.
TEST(RecordRelations, RuleProcessingIsByteExact) {
  RelationFixture f;
  RefPtr<TDataRecord> order = f.StoredOrder("o1");
  TDataRecordDetailRelation* relation = order->GetDetailRelations()->Get(0);
  // Asking for the records of a stored order creates the list, works out its condition and reads
  // it in one step, which is why the list is already open below.
  TDataRecords* lines = relation->Records();
  ASSERT_NE(lines, nullptr);
  EXPECT_TRUE(lines->IsOpened());
  // The list is named after the master's ID and the relation: "o1", then "_Detail_", then
  // "LINE-NOTE_ID".
  EXPECT_EQ(lines->Name(), "o1_Detail_LINE-NOTE_ID");
  EXPECT_EQ(lines->GetCondition()->ToString(), kProcessedRule);
  ASSERT_FALSE(f.session.Log().empty());
  EXPECT_EQ(f.session.Log().back(),
            "/record/read tid=0 CLS=LINE storage=- includeArchive=false maxRecordsCount=0 condition="
            R"([{"operator":"(","subCondition":[{"field":"LINE.NOTE_ID","params":[{"name":"LINE.NOTE_ID_0","value":"o1"}]}]}])"
            " sort={} security=true");
  // The rule itself keeps its reference; a second computation starts again from it.
  EXPECT_EQ(relation->Rule()->ToString(), kOrdersRule);
  // Works only if the substitution was made in a copy. Had the rule itself been changed, its
  // reference to ORDERS.ID would be lost and a later change of the master's ID could not reach the
  // condition.
  relation->CheckRule();
  EXPECT_EQ(lines->GetCondition()->ToString(), kProcessedRule);
}

TEST(RecordRelations, RuleProcessingCases) {
  RelationFixture f;
  RefPtr<TDataRecord> order = f.StoredOrder("o1");
  // Gives the null case below an empty field to refer to. A null value turns the equality into the
  // "null" operator, since comparing with null by equality would find nothing.
  order->InternalSetValueByIndex(order->IndexOfField("MEMO"), Variant::Null(), false);
  RefPtr<TDataRecordDetailRelation> relation = New<TDataRecordDetailRelation>(order.get());
  // The name turns up in the error texts checked below, "Query Condition for r".
  relation->SetName("r");
  struct Case {
    const char* param;
    const char* expected;
  } cases[] = {
      {"orders.name", R"([{"field":"X","params":[{"name":"X_0","value":"first"}]}])"},
      {"Name", R"([{"field":"X","params":[{"name":"X_0","value":"first"}]}])"},
      // Everything after the first dot names the field: there is no field "B.NAME".
      {"A.B.NAME", R"([{"field":"X","params":[{"name":"X_0","value":"A.B.NAME"}]}])"},
      {"ORDERS.MEMO", R"([{"operator":"null","field":"X","params":[{"name":"X_0","value":null}]}])"},
      {"ORDERS.MISSING", R"([{"field":"X","params":[{"name":"X_0","value":"ORDERS.MISSING"}]}])"},
  };
  for (const Case& c : cases) {
    RefPtr<TCondition> condition = New<TCondition>();
    condition->Where("X", TConditionOperator::coEqual, Variant(c.param), false);
    // The mark is what makes ProcesRule treat the value as a field name. It is cleared in all five
    // cases, even where the field is not found and the text stays as the value.
    condition->Get(0)->SetReference(true);
    relation->ProcesRule(condition.get());
    EXPECT_EQ(condition->ToString(), c.expected) << c.param;
  }
  // Two reports for five cases: a null field is no error, and neither is a name without its class
  // or in another letter case.
  EXPECT_EQ(f.session.Errors,
            (std::vector<std::string>{
                "2:5:Lookup Query Condition for r references non-existent field A.B.NAME in ORDERS!",
                "2:5:Lookup Query Condition for r references non-existent field ORDERS.MISSING in ORDERS!"}));
  // Brackets are processed depth first; an item without the mark is left alone.
  RefPtr<TCondition> nested = New<TCondition>();
  // X lies inside a bracket and is marked, Y lies beside it and is not, though both hold the text
  // "ID". Only X may become "o1"; Y must keep "ID" as a plain value.
  nested->OpenBracket()->Where("X", TConditionOperator::coEqual, Variant("ID"), false);
  nested->Get(0)->GetSubCondition()->Get(0)->SetReference(true);
  nested->Where("Y", TConditionOperator::coEqual, Variant("ID"), false);
  relation->ProcesRule(nested.get());
  const std::string text = nested->ToString();
  // The search text stops before the parameter's name, so the name given inside a bracket is left
  // open here.
  EXPECT_NE(text.find(R"("subCondition":[{"field":"X","params":[{"name":)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("value":"o1"}]}]},{"field":"Y","params":[{"name":"Y_0","value":"ID"}]}])"), std::string::npos)
      << text;
}

TEST(RecordRelations, NewOwnerListStaysClosedUntilSaved) {
  RelationFixture f;
  // No status is set, unlike in StoredOrder, so the record is still new. It has no saved details
  // to read: the list exists and knows its master, but the session log stays empty.
  RefPtr<TDataRecord> order = New<TDataRecord>(&f.session, f.orders.get(), nullptr);
  TDataRecords* lines = order->GetDetailRelations()->Get(0)->Records();
  EXPECT_FALSE(lines->IsOpened());
  EXPECT_TRUE(f.session.Log().empty());
  EXPECT_TRUE(lines->IsMasterDependent());
  EXPECT_EQ(lines->GetMasterRecord(), order.get());
}

TEST(RecordRelations, IsRuleModifiedComparesTheSubstitutedValues) {
  RelationFixture f;
  RefPtr<TDataRecord> order = f.StoredOrder("o1");
  TDataRecordDetailRelation* relation = order->GetDetailRelations()->Get(0);
  // With no list created yet there is no earlier condition to differ from, so the answer is false.
  EXPECT_FALSE(relation->IsRuleModified());
  relation->Records();
  EXPECT_FALSE(relation->IsRuleModified());
  // The rule still reads ORDERS.ID; only the value behind it changes. The list was read with "o1"
  // and the rule now gives "o2", so the two differ.
  order->InternalSetValueByIndex(order->IndexOfField("ID"), Variant("o2"), false);
  EXPECT_TRUE(relation->IsRuleModified());
}

TEST(RecordRelations, AListOutlivingItsOwnerForgetsTheRelation) {
  RelationFixture f;
  // Declared outside the block so that the list outlives the order and its relations, which go at
  // the closing brace. The list must then answer null instead of keeping pointers to freed
  // objects.
  RefPtr<TDataRecords> kept;
  {
    RefPtr<TDataRecord> order = f.StoredOrder("o1");
    kept = order->GetDetailRelations()->Get(0)->Records();
  }
  EXPECT_EQ(kept->MasterRecordRelation(), nullptr);
  EXPECT_EQ(kept->GetMasterRecord(), nullptr);
}

TEST(RecordRelations, AssignCopiesDetailListsAndCopyMergesThem) {
  RelationFixture f;
  RefPtr<TDataRecord> source = f.StoredOrder("o1");
  TDataRecords* theirs = source->GetDetailRelations()->Get(0)->Records();
  RefPtr<TDataRecord> line = theirs->AddRecord();
  line->InternalSetValueByIndex(line->IndexOfField("ID"), Variant("l1"), false);
  RefPtr<TDataRecord> target = f.StoredOrder("o2");
  target->Assign(source.get());
  ASSERT_EQ(target->GetDetailRelations()->Count(), 1);
  TDataRecords* mine = target->GetDetailRelations()->Get(0)->Records();
  ASSERT_EQ(mine->Count(), 1);
  EXPECT_EQ(mine->Get<TDataRecord>(0)->ID(), "l1");
  // The same ID in a different object: the line was copied into the target's own list, so a change
  // to one order's line does not touch the other's.
  EXPECT_NE(mine->Get<TDataRecord>(0), line.get());
  RefPtr<TDataRecord> copy = f.StoredOrder("o3");
  copy->Copy(source.get());
  EXPECT_EQ(copy->GetDetailRelations()->Get(0)->Records()->Count(), 1);
}

TEST(RecordRelations, ExpandOpensEveryDetailList) {
  RelationFixture f;
  RefPtr<TDataRecords> list = New<TDataRecords>(&f.session, f.orders.get(), false);
  RefPtr<TDataRecord> order = New<TDataRecord>(&f.session, f.orders.get(), list.get());
  FillStored(*order, "o1");
  list->Append(order.get(), false, true, true);
  order->SetStatus(usUnmodified);
  list->Expand();
  // Asked before Records(), which creates the list on demand and would make this check pass
  // without Expand having done anything.
  EXPECT_TRUE(order->GetDetailRelations()->Get(0)->RecordsCreated());
  EXPECT_TRUE(order->GetDetailRelations()->Get(0)->Records()->IsOpened());
  int walked = 0;
  // Adds one for each step that meets the order, so a total of 1 means the walk came to it exactly
  // once.
  for (TDataRecord* r : *list) walked += r == order.get();
  EXPECT_EQ(walked, 1);
  EXPECT_EQ(TDataRecords::FromVariant(Variant::FromInterface(RefPtr<IInterface>(order.get()))), order.get());
  EXPECT_EQ(TDataRecords::FromVariant(Variant("o1")), nullptr);
}

TEST(RecordRelations, ApplyChangesDropsEachDeletedRecordAfterItsDelete) {
  MasterFixture f;
  RefPtr<TDataRecords> details = New<TDataRecords>(&f.session, f.lines.get(), false);
  // Deleted last: a line, which the server refuses; deleted first: a note, which it takes.
  RefPtr<TDataRecord> a = New<TDataRecord>(&f.session, f.lines.get(), details.get());
  // Of another class than the first record, so the refusal set for LINE below does not touch it.
  RefPtr<TDataRecord> b = New<TDataRecord>(&f.session, f.dataClass.get(), details.get());
  FillStored(*a, "a");
  FillStored(*b, "b");
  a->SetStatus(usUnmodified);
  b->SetStatus(usUnmodified);
  // Deletion runs from the last entry to the first: b goes and is dropped at once, then a is
  // refused. Only a is left, so a retry does not ask the server to delete b a second time.
  details->AddDeleted(a.get());
  details->AddDeleted(b.get());
  f.session.Refuse("/record/delete", "refused", "LINE");
  EXPECT_EQ(ThrownMessage([&] { details->ApplyChanges(); }), "refused");
  ASSERT_EQ(details->DeletedCount(), 1);
  EXPECT_EQ(details->GetDeleted<TDataRecord>(0), a.get());
  f.session.ClearLog();
  details->ApplyChanges();  // the retry deletes only what is left
  ASSERT_EQ(f.session.Log().size(), 1u);
  EXPECT_NE(f.session.Log()[0].find("ID=a"), std::string::npos) << f.session.Log()[0];
  EXPECT_EQ(details->DeletedCount(), 0);
}

TEST(RecordArray, IndicesAreCheckedEverywhere) {
  DataRecordsFixture f(0);
  RefPtr<TDataRecord> r1 = f.Stored("n1"), r2 = f.Stored("n2");
  RefPtr<TDataRecordsArray> array = New<TDataRecordsArray>(3);
  EXPECT_EQ(array->Count(), 3);
  for (int32_t k : {-1, 0, 1, 2, 3}) EXPECT_EQ(array->Get(k), nullptr) << k;
  EXPECT_EQ(RefPtr<TDataRecordsArray>(New<TDataRecordsArray>(-2))->Count(), 0);
  array->Set(-1, r1.get());
  // Count is 3, so index 4 would leave a gap and is ignored, as -1 is. Index 3 equals Count and
  // adds a place.
  array->Set(4, r1.get());
  EXPECT_EQ(array->Count(), 3);
  array->Set(3, r1.get());  // Count appends
  array->Set(0, r2.get());
  array->Set(1, r1.get());
  EXPECT_EQ(array->Count(), 4);
  // The array holds r2, r1, null, r1 at this point, and both r1 places go, leaving r2 and null.
  array->Remove(r1.get());  // both places, the order of the rest kept
  ASSERT_EQ(array->Count(), 2);
  EXPECT_EQ(array->Get(0), r2.get());
  EXPECT_EQ(array->Get(1), nullptr);
  // Null is matched like any other value, so this takes out the empty place and leaves r2 alone.
  array->Remove(nullptr);
  EXPECT_EQ(array->Count(), 1);
  array->Delete(5);
  array->Delete(-1);
  EXPECT_EQ(array->Count(), 1);
  array->Append(nullptr);
  array->Delete(0);
  EXPECT_EQ(array->Get(0), nullptr);
  array->Clear();
  EXPECT_EQ(array->Count(), 0);
}

}  // namespace
}  // namespace velmoran::test

namespace velmoran::test {
namespace {

// Two detail relations to one class export into a folder each: the first under the class's
// name, the second under the class's name and its own, so that an import gives each
// relation only its own records.
TEST(RecordRelations, TwoRelationsToOneClassExportIntoAFolderEach) {
  RelationFixture f;
  // Replaces the fixture's rows before anything has read them. Both now have REF_TYPE 1, so both
  // become detail relations to LINE, through NOTE_ID and through MEMO.
  f.session.Rows = DependencyRows({{Variant("ORDERS"), Variant("ID"), Variant("LINE"), Variant("NOTE_ID"),
                                    Variant(int32_t{1}), Variant("lines"), Variant("Lines"), Variant(int32_t{0})},
                                   {Variant("ORDERS"), Variant("NAME"), Variant("LINE"), Variant("MEMO"),
                                    Variant(int32_t{1}), Variant("named"), Variant("Named"), Variant(int32_t{1})}});
  RefPtr<TDataRecord> order = f.StoredOrder("o1");
  TDataRecordDetailRelations* relations = order->GetDetailRelations();
  ASSERT_EQ(relations->Count(), 2);
  for (int32_t i = 0; i < 2; ++i) relations->Get(i)->Records()->SetDisableSecurity(true);
  // The line goes into the second relation only. Its ID, L2, later names its folder in the export.
  RefPtr<TDataRecord> line(static_cast<TDataRecord*>(relations->Get(1)->Records()->Add().get()));
  line->InternalSetValueByIndex(line->IndexOfField("ID"), Variant("L2"), false);
  velmoran::testing::TempDir dir;
  order->ExportData(dir / "o1", {dreoExportFiles, dreoExportDetails});
  // The first relation has no records and still gets its folder. The line must not appear in it,
  // or an import would give it to the wrong relation.
  EXPECT_TRUE(std::filesystem::is_directory(dir / "o1/LINE"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "o1/LINE"));
  // The second folder's name is the class, a dot and the relation's name: "LINE" and "LINE-MEMO"
  // give "LINE.LINE-MEMO".
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "o1/LINE.LINE-MEMO/L2/attributes.json"));
}

}  // namespace
}  // namespace velmoran::test
