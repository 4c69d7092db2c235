// Finds of a record list through its index: the same answer as a scan from the first
// record, for every kind of value searched and after every change of the list or of a
// record's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/base/var_utils.h"
#include "common/model/data.h"
#include "common/model/record_find_index.h"
#include "common/model/record_value_match.h"
#include "common/model/records.h"
#include "support/counted_thing.h"
#include "support/test_records.h"

using namespace velmoran;
using velmoran::test::AddRow;
using velmoran::test::ListFields;
using velmoran::test::TTestRecords;

namespace {

// ID, NAME, CODE, PARENT.
constexpr int32_t kId = 0, kName = 1, kCode = 2, kParent = 3;

// The first record a scan from the first record finds.
TRecord* ScanFind(TRecords& list, const std::vector<int32_t>& fields, const std::vector<Variant>& values) {
  for (int32_t r = 0; r < list.Count(); ++r) {
    TRecord* record = list.Get(r);
    bool match = true;
    for (size_t k = 0; k < fields.size() && match; ++k)
      match = RecordValuesMatch(record->GetValueByIndex(fields[k]), values[k], false);
    if (match) return record;
  }
  return nullptr;
}

struct Search {
  const char* fields;
  std::vector<int32_t> indices;
  Variant value;  // one value, or an array for several fields
};

std::vector<Variant> ValuesOf(const Search& s) {
  if (!s.value.IsArray()) return {s.value};
  std::vector<Variant> values;
  for (size_t k = 0; k < s.value.ArrayCount(); ++k) values.push_back(s.value.Element(k));
  return values;
}

// Every search, each made three times (the first scans, the second makes the index, the
// third uses it), finds what a scan finds.
void ExpectFindsAsAScan(TRecords& list, const std::vector<Search>& searches) {
  for (const Search& s : searches) {
    SCOPED_TRACE(std::string(s.fields) + " = " + V2Str(s.value));
    TRecord* expected = ScanFind(list, s.indices, ValuesOf(s));
    for (int round = 0; round < 3; ++round) EXPECT_EQ(list.Find(s.fields, s.value, false), expected) << round;
  }
}

// A list of many kinds of values: texts of the three string kinds, integers as numbers
// and as texts, doubles, booleans, nulls and repeated keys.
struct Mixed {
  ListFields fields;
  RefPtr<TTestRecords> list{New<TTestRecords>(nullptr, &fields.list)};
  Mixed() {
    AddRow(*list, "a", "Alpha", 1);
    AddRow(*list, "b", "Beta", 2, "a");
    AddRow(*list, "c", "Gamma", 3, "a");
    AddRow(*list, "b", "Beta", 4);  // a second "b": a find answers the first
    AddRow(*list, "e", "Äpfel", 2);
    RefPtr<TRecord> f = AddRow(*list, "f", "Delta", 0);
    f->SetValueByName("CODE", Variant(2.5));
    f->SetValueByName("PARENT", Variant::FromString("True", varOleStr));
    RefPtr<TRecord> g = AddRow(*list, "g", "7", 7);
    g->SetValueByName("NAME", Variant(int32_t{7}));
    g->SetValueByName("PARENT", Variant(true));
    RefPtr<TRecord> h = AddRow(*list, "h", "", 0);
    h->SetValueByName("CODE", Variant::Null());
    h->SetValueByName("NAME", Variant::FromString("Beta", varString));
    RefPtr<TRecord> k = AddRow(*list, "k", "x", 8);
    k->SetValueByName("NAME", VarArrayOf({Variant("Beta")}));
    for (int32_t n = 0; n < 200; ++n) AddRow(*list, "n" + std::to_string(n), "Name " + std::to_string(n % 7), n % 5);
  }
};

const std::vector<Search> kSearches = {
    {"ID", {kId}, Variant("b")},
    {"ID", {kId}, Variant("B")},
    {"ID", {kId}, Variant("n150")},
    {"ID", {kId}, Variant::FromString("c", varString)},
    {"ID", {kId}, Variant::FromString("e", varOleStr)},
    {"NAME", {kName}, Variant("Beta")},
    {"NAME", {kName}, Variant("7")},
    {"NAME", {kName}, Variant(int32_t{7})},
    {"NAME", {kName}, Variant("Äpfel")},
    {"NAME", {kName}, Variant("")},
    {"CODE", {kCode}, Variant(int32_t{2})},
    {"CODE", {kCode}, Variant(int16_t{3})},
    {"CODE", {kCode}, Variant("2.5")},
    {"CODE", {kCode}, Variant("4")},
    {"CODE", {kCode}, Variant(true)},
    {"PARENT", {kParent}, Variant(true)},
    {"PARENT", {kParent}, Variant("True")},
    {"PARENT", {kParent}, Variant("a")},
    {"PARENT", {kParent}, Variant("")},
    {"ID,CODE", {kId, kCode}, VarArrayOf({Variant("b"), Variant(int32_t{4})})},
    {"ID,CODE", {kId, kCode}, VarArrayOf({Variant("n42"), Variant(int32_t{2})})},
    {"ID,CODE", {kId, kCode}, VarArrayOf({Variant("n42"), Variant(int32_t{3})})},
    {"NAME,PARENT", {kName, kParent}, VarArrayOf({Variant("Beta"), Variant("a")})},
    // Kinds the index does not take (a scan answers): doubles, 64-bit integers, nulls.
    {"CODE", {kCode}, Variant(2.5)},
    {"CODE", {kCode}, Variant(int64_t{3})},
    {"CODE", {kCode}, Variant::Null()},
};

}  // namespace

TEST(RecordFindIndex, FindsWhatAScanFindsForEveryKindOfValue) {
  Mixed m;
  ExpectFindsAsAScan(*m.list, kSearches);
  // The index alone, made of the list, answers the same for the values it takes.
  std::vector<RefPtr<TRecord>> records;
  for (int32_t r = 0; r < m.list->Count(); ++r) records.emplace_back(m.list->Get(r));
  for (const Search& s : kSearches) {
    const std::vector<Variant> values = ValuesOf(s);
    bool searchable = true;
    for (const Variant& v : values) searchable = searchable && TRecordFindIndex::Searchable(v);
    if (!searchable) continue;
    SCOPED_TRACE(std::string(s.fields) + " = " + V2Str(s.value));
    TRecordFindIndex index(records, s.indices);
    EXPECT_TRUE(index.Complete());
    EXPECT_EQ(index.Find(records, values), ScanFind(*m.list, s.indices, values));
  }
  EXPECT_FALSE(TRecordFindIndex::Searchable(Variant(2.5)));
  EXPECT_FALSE(TRecordFindIndex::Searchable(Variant::Null()));
  EXPECT_FALSE(TRecordFindIndex::Searchable(VarArrayOf({Variant("a")})));
}

// Between finds the list or a record changes; the next finds answer as a scan does.
TEST(RecordFindIndex, FindsStayRightAfterEditsInsertsAndDeletes) {
  using TChange = std::function<void(Mixed&)>;
  const struct {
    const char* what;
    TChange change;
  } changes[] = {
      {"a value set", [](Mixed& m) { m.list->Get(1)->SetValueByName("ID", Variant("zz")); }},
      {"a value set to a key searched", [](Mixed& m) { m.list->Get(150)->SetValueByName("ID", Variant("a")); }},
      {"a value set without tracking",
       [](Mixed& m) { m.list->Get(0)->InternalSetValueByIndex(kId, Variant("b"), false); }},
      {"an edit cancelled",
       [](Mixed& m) {
         TRecord* r = m.list->Get(1);
         r->Edit();
         r->SetValueByName("ID", Variant("moved"));
         ASSERT_EQ(m.list->Find("ID", Variant("moved"), false), r);
         ASSERT_EQ(m.list->Find("ID", Variant("moved"), false), r);
         r->Cancel();
       }},
      {"a record inserted first",
       [](Mixed& m) {
         RefPtr<TRecord> r = m.list->CreateRecord();
         r->InternalSetValueByIndex(kId, Variant("b"), false);
         r->InternalSetValueByIndex(kCode, Variant(int32_t{4}), false);
         m.list->Insert(0, r.get(), false, true);
       }},
      {"a record appended", [](Mixed& m) { AddRow(*m.list, "new", "Beta", 2); }},
      {"the first b deleted", [](Mixed& m) { m.list->Delete(1); }},
      {"the first b removed", [](Mixed& m) { m.list->Remove(1); }},
      {"reversed", [](Mixed& m) { m.list->Reverse(); }},
      {"sorted by code",
       [](Mixed& m) {
         m.list->Sort(
             [](TRecord* a, TRecord* b) {
               return V2Str(a->GetValueByIndex(kCode)).compare(V2Str(b->GetValueByIndex(kCode)));
             },
             false);
       }},
      {"a record assigned from another", [](Mixed& m) { m.list->Get(0)->Assign(m.list->Get(2)); }},
      {"a record copied from another", [](Mixed& m) { m.list->Get(5)->Copy(m.list->Get(1)); }},
      {"a record cleared", [](Mixed& m) { m.list->Get(1)->Clear(); }},
      {"the list cleared and loaded",
       [](Mixed& m) {
         RefPtr<TData> data(New<TData>());
         for (const char* name : {"ID", "NAME", "CODE"}) data->GetFields()->Add(name);
         data->SetRecordsCount(2);
         data->SetValue(0, 0, Variant("b"));
         data->SetValue(0, 2, Variant(int32_t{4}));
         data->SetValue(1, 0, Variant("n42"));
         data->SetValue(1, 2, Variant(int32_t{2}));
         m.list->Clear();
         m.list->Load(data.get());
       }},
      {"a record of the list changed through another list holding it",
       [](Mixed& m) {
         RefPtr<TTestRecords> other = New<TTestRecords>(nullptr, &m.fields.list);
         other->Append(m.list->Get(3), false, false, false);
         other->Get(0)->SetValueByName("CODE", Variant(int32_t{9}));
         other->Get(0)->SetValueByName("ID", Variant("n42"));
       }},
  };
  // Per list of fields, so that its index is in place when the change comes.
  std::vector<std::vector<Search>> groups;
  for (const Search& s : kSearches) {
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const std::vector<Search>& g) { return g.front().indices == s.indices; });
    if (group == groups.end())
      groups.push_back({s});
    else
      group->push_back(s);
  }
  for (const auto& c : changes) {
    for (const std::vector<Search>& group : groups) {
      SCOPED_TRACE(std::string(c.what) + ", finds by " + group.front().fields);
      Mixed m;
      ExpectFindsAsAScan(*m.list, group);  // the index made and used
      c.change(m);
      ExpectFindsAsAScan(*m.list, group);
    }
  }
}

// A record that lacks a field searched raises in a scan; the index changes nothing there.
TEST(RecordFindIndex, ARecordWithoutTheFieldStillRaises) {
  ListFields fields;
  TClassFields shortFields;
  velmoran::test::AddDataField(shortFields, "ID");
  RefPtr<TTestRecords> list = New<TTestRecords>(nullptr, &fields.list);
  AddRow(*list, "a", "Alpha", 1);
  RefPtr<velmoran::test::TListRecord> stray = New<velmoran::test::TListRecord>(nullptr, &shortFields, nullptr);
  list->Append(stray.get(), false, true, false);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(list->Find("NAME", Variant("Alpha"), false), list->Get(0)) << round;
    EXPECT_THROW(list->Find("NAME", Variant("Beta"), false), EListError) << round;
  }
}

namespace {

// A script value whose text is its own.
class TScriptText : public testing_support::CountedThing, public IVariantText {
public:
  explicit TScriptText(std::string text) : fText(std::move(text)) {}
  std::string VariantText() override { return fText; }

private:
  std::string fText;
};

// A small generator, so that a failing sequence can be run again.
class TSteps {
public:
  explicit TSteps(uint32_t seed) : fState(seed) {}
  uint32_t Next(uint32_t below) {
    fState = fState * 1664525u + 1013904223u;
    return (fState >> 8) % below;
  }

private:
  uint32_t fState;
};

// The searches checked after every step: keys from a small range, so that many records
// share them, by the key field, by two fields and by a field of integers.
std::vector<Search> StepSearches() {
  std::vector<Search> searches;
  for (int32_t k = 0; k < 6; ++k) {
    const std::string id = "k" + std::to_string(k);
    searches.push_back({"ID", {kId}, Variant(id)});
    searches.push_back({"ID,CODE", {kId, kCode}, VarArrayOf({Variant(id), Variant(k % 3)})});
    searches.push_back({"CODE", {kCode}, Variant(k % 4)});
    searches.push_back({"CODE", {kCode}, Variant(std::to_string(k % 4))});
  }
  searches.push_back({"ID", {kId}, Variant("script")});
  return searches;
}

// Each step changes the list or one of its records.
void Step(TSteps& steps, TTestRecords& list, TTestRecords& other, std::deque<TScriptText>& texts, std::string& what) {
  auto id = [&] { return "k" + std::to_string(steps.Next(6)); };
  auto any = [&] { return static_cast<int32_t>(steps.Next(static_cast<uint32_t>(list.Count()))); };
  const uint32_t kind = steps.Next(list.Count() == 0 ? 2 : 16);
  switch (kind) {
    case 0: what = "add"; AddRow(list, id(), "n", static_cast<int32_t>(steps.Next(3))); break;
    case 1: {
      what = "insert";
      RefPtr<TRecord> r = list.CreateRecord();
      r->InternalSetValueByIndex(kId, Variant(id()), false);
      r->InternalSetValueByIndex(kCode, Variant(static_cast<int32_t>(steps.Next(3))), false);
      list.Insert(static_cast<int32_t>(steps.Next(static_cast<uint32_t>(list.Count() + 1))), r.get(), false, true);
      break;
    }
    case 2: what = "delete"; list.Delete(any()); break;
    case 3: what = "remove"; list.Remove(any()); break;
    case 4: what = "set the key"; list.Get(any())->SetValueByName("ID", Variant(id())); break;
    case 5: what = "set the code"; list.Get(any())->SetValueByName("CODE", Variant(static_cast<int32_t>(steps.Next(4)))); break;
    case 6: what = "set the code as text"; list.Get(any())->SetValueByName("CODE", Variant(std::to_string(steps.Next(4)))); break;
    case 7: what = "set another field"; list.Get(any())->SetValueByName("NAME", Variant(id())); break;
    case 8: what = "set the key to null"; list.Get(any())->InternalSetValueByIndex(kId, Variant::Null(), false); break;
    case 9: {
      what = "edit cancelled";
      TRecord* r = list.Get(any());
      r->Edit();
      r->SetValueByName("ID", Variant(id()));
      r->Cancel();
      break;
    }
    case 10:
      what = "sort";
      list.Sort([](TRecord* a, TRecord* b) { return V2Str(a->GetValueByIndex(kId)).compare(V2Str(b->GetValueByIndex(kId))); },
                false);
      break;
    case 11: what = "reverse"; list.Reverse(); break;
    case 12: what = "held twice"; list.Append(list.Get(any()), false, true, false); break;
    case 13: {
      what = "changed through another list";
      other.Append(list.Get(any()), false, true, false);
      other.Get(other.Count() - 1)->SetValueByName("ID", Variant(id()));
      break;
    }
    case 14: {
      what = "a script value";
      TScriptText& text = texts.emplace_back(steps.Next(2) ? "script" : id());
      list.Get(any())->InternalSetValueByIndex(kId, Variant::FromInterface(RefPtr<IInterface>(&text), varJsObject), false);
      break;
    }
    case 15:
      if (steps.Next(8) == 0) {
        what = "clear";
        list.Clear();
      } else {
        what = "topological sort";  // a record held twice keeps one entry
        list.TopologicalSort([](TRecord*) { return std::vector<TRecord*>(); });
      }
      break;
  }
}

}  // namespace

// Long runs of changes of every kind, each followed by finds of keys many records share:
// every find through the index kept with the list answers as a scan does.
TEST(RecordFindIndex, KeptWithTheListThroughEveryKindOfChange) {
  const std::vector<Search> searches = StepSearches();
  for (const uint32_t seed : {1u, 7u, 42u, 2024u}) {
    std::deque<TScriptText> texts;  // outlive the records holding them
    ListFields fields;
    RefPtr<TTestRecords> list = New<TTestRecords>(nullptr, &fields.list);
    RefPtr<TTestRecords> other = New<TTestRecords>(nullptr, &fields.list);
    TSteps steps(seed);
    for (int32_t r = 0; r < 40; ++r) AddRow(*list, "k" + std::to_string(steps.Next(6)), "n", r % 3);
    std::string what = "made";
    for (int32_t step = 0; step < 400; ++step) {
      for (const Search& s : searches) {
        const TRecord* expected = ScanFind(*list, s.indices, ValuesOf(s));
        ASSERT_EQ(list->Find(s.fields, s.value, false), expected)
            << "seed " << seed << ", step " << step << " (" << what << "), " << s.fields << " = " << V2Str(s.value);
      }
      Step(steps, *list, *other, texts, what);
    }
    other->Clear();
    list->Clear();
  }
}

// A record that leaves the list, or a list freed before its records, hears no more of them.
TEST(RecordFindIndex, ARecordThatLeftTellsTheListNothing) {
  ListFields fields;
  RefPtr<TTestRecords> list = New<TTestRecords>(nullptr, &fields.list);
  RefPtr<TRecord> kept = AddRow(*list, "a", "Alpha", 1);
  AddRow(*list, "b", "Beta", 2);
  for (int round = 0; round < 2; ++round) EXPECT_EQ(list->Find("ID", Variant("a"), false), kept.get());
  list->Remove(0);
  kept->SetValueByName("ID", Variant("b"));
  EXPECT_EQ(list->Find("ID", Variant("b"), false), list->Get(0));
  EXPECT_EQ(list->Find("ID", Variant("a"), false), nullptr);
  list = nullptr;
  kept->SetValueByName("ID", Variant("c"));  // its former list is gone
  EXPECT_EQ(V2Str(kept->GetID()), "c");
}
