// The script side of records and record lists: strong and weak requests on their script
// objects (the list's recursive forms in their order), member access by name through the
// binding, and the record or list inside a script-facing Variant.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/model/records.h"
#include "platform/exception.h"
#include "support/class_model_helpers.h"
#include "support/fake_script_binding.h"
#include "support/test_records.h"

using namespace velmoran;
using velmoran::test::AddRow;
using velmoran::test::FakeInstance;
using velmoran::test::FakeScriptBinding;
using velmoran::test::ListFields;
using velmoran::test::TListRecord;
using velmoran::test::TTestRecords;
using velmoran::test::ThrownMessage;

namespace {

// A counted object that scripts cannot reach.
class TPlainCounted : public TInterfacedObject {};

// A list "L" with the records "a" and "b" and one deleted record "d", each with a script
// instance unless asked otherwise.
struct ScriptFixture {
  FakeScriptBinding binding;
  ListFields fields;
  // Holds the address of fields.list, so the fields must be declared before the list. Members are
  // destroyed in reverse order, so the list goes first and the fields and the binding outlive it.
  RefPtr<TTestRecords> list{New<TTestRecords>(nullptr, &fields.list)};
  // Turns object addresses into short names, so that a switch reads as "+a" (made strong) or "-a"
  // (made weak).
  std::map<Tv8Object*, std::string> names;

  explicit ScriptFixture(bool instances = true) {
    names[list.get()] = "L";
    for (const char* id : {"a", "b", "d"}) names[AddRow(*list, id, id, 0).get()] = id;
    auto* d = list->Get<TListRecord>(2);
    // The flag and the status are set before Delete so that the record lands among the deleted
    // ones; the count check below confirms it, since the tests rely on GetDeleted(0).
    d->KeepDeleted = true;
    d->StoreStatus(usUnmodified);
    d->Delete();
    EXPECT_EQ(list->DeletedCount(), 1);
    if (!instances) return;
    binding.Attach(list.get());
    // Count covers just "a" and "b" by now, so the deleted "d" is attached separately. Without its
    // own instance, a missing switch for "d" would prove nothing.
    for (int32_t k = 0; k < list->Count(); ++k) binding.Attach(list->Get(k));
    binding.Attach(list->GetDeleted(0));
  }
  std::vector<std::string> Switches() const { return binding.Switches(names); }
};

}  // namespace

// The counter goes 1, 2, 1, 0 and stays at 0. The script object switches only on the steps from 0
// to 1 and from 1 to 0, so five requests give two switches.
TEST(RecordScriptTest, RecordRequestsAreCountedAndSwitchAtTheEdges) {
  ScriptFixture f;
  TRecord* a = f.list->Get(0);
  a->JSMakeStrong();
  a->JSMakeStrong();
  a->JSMakeWeak();
  EXPECT_EQ(a->js_strong_counter(), 1);
  EXPECT_EQ(f.Switches(), (std::vector<std::string>{"+a"}));
  a->JSMakeWeak();
  a->JSMakeWeak();  // at 0: ignored
  EXPECT_EQ(a->js_strong_counter(), 0);
  EXPECT_EQ(f.Switches(), (std::vector<std::string>{"+a", "-a"}));
}

// The counters move as usual, down to the records, but with no instance attached there is nothing
// to switch.
TEST(RecordScriptTest, WithoutAScriptInstanceRequestsOnlyCount) {
  ScriptFixture f(false);
  f.list->JSMakeStrong(true);
  EXPECT_EQ(f.list->js_strong_counter(), 1);
  EXPECT_EQ(f.list->Get(1)->js_strong_counter(), 1);
  f.list->JSMakeWeak(true);
  EXPECT_EQ(f.list->js_strong_counter(), 0);
  EXPECT_EQ(f.list->Get(1)->js_strong_counter(), 0);
  EXPECT_TRUE(f.binding.switches.empty());
}

TEST(RecordScriptTest, ListRequestsReachTheActiveRecordsInTheirOrder) {
  struct Case {
    const char* what;
    bool recursive;
    std::vector<std::string> strong;
    // Holds the whole log, strong switches included, because the log is not emptied between the
    // two calls.
    std::vector<std::string> weak;
  };
  const Case cases[] = {
      // Strong: the list before its records; weak: the records before the list. The deleted
      // record "d" is never touched.
      {"recursive", true, {"+L", "+a", "+b"}, {"+L", "+a", "+b", "-a", "-b", "-L"}},
      {"list only", false, {"+L"}, {"+L", "-L"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptFixture f;
    f.list->JSMakeStrong(c.recursive);
    EXPECT_EQ(f.Switches(), c.strong);
    f.list->JSMakeWeak(c.recursive);
    EXPECT_EQ(f.Switches(), c.weak);
    // The counter is checked as well as the log, so a request that counted without switching would
    // show too.
    EXPECT_EQ(f.list->GetDeleted(0)->js_strong_counter(), 0);
  }
}

// The counter of "a" goes 1, 2, 1: the list's requests never bring it to an edge, so neither a
// second "+a" nor a "-a" appears. "L" and "b" go from 0 to 1 and back, and switch both ways.
TEST(RecordScriptTest, RecursiveWeakLeavesARecordHeldStrongElsewhereStrong) {
  ScriptFixture f;
  TRecord* a = f.list->Get(0);
  a->JSMakeStrong();  // a script holds "a" on its own
  f.list->JSMakeStrong(true);
  f.list->JSMakeWeak(true);
  EXPECT_EQ(a->js_strong_counter(), 1);
  EXPECT_EQ(f.Switches(), (std::vector<std::string>{"+a", "+L", "+b", "-b", "-L"}));
}

TEST(RecordScriptTest, ValuesByNameGoToTheScriptObject) {
  ScriptFixture f;
  TRecord* a = f.list->Get(0);
  a->SetJSValueByName("title", Variant("first"));
  EXPECT_EQ(V2Str(a->GetJSValueByName("title")), "first");
  // One write and one read of "title" are expected, so both logs are compared before the read of
  // "NAME" further down.
  const std::vector<std::pair<Tv8Object*, std::string>> expected{{a, "title"}};
  EXPECT_EQ(f.binding.writes, expected);
  EXPECT_EQ(f.binding.reads, expected);
  // The script object's property, not the record's field of that name.
  EXPECT_EQ(V2Str(a->GetValueByName("NAME")), "a");
  // No script property "NAME" was set, so the answer is unassigned, although the record's field of
  // that name holds "a".
  EXPECT_TRUE(a->GetJSValueByName("NAME").IsEmpty());
}

TEST(RecordScriptTest, ValuesByNameWithoutABindingRaise) {
  ListFields fields;
  // The record belongs to no list and no binding is set up, so the calls below have nowhere to go.
  RefPtr<TListRecord> record(New<TListRecord>(nullptr, &fields.list, nullptr));
  const std::string no_context =
      "TListRecord instance does not have JS equivalent and no class template or js context, therefore js calls are "
      "not possible";
  EXPECT_EQ(ThrownMessage([&] { record->GetJSValueByName("x"); }), no_context);
  EXPECT_EQ(ThrownMessage([&] { record->SetJSValueByName("x", Variant(1)); }), no_context);
  // With an instance set, the calls get past the first check and fail at the next one, the binding
  // that is not loaded, which has its own message.
  record->js_instance(FakeInstance());
  EXPECT_EQ(ThrownMessage([&] { record->GetJSValueByName("x"); }),
            "TListRecord cannot reach its script instance: the script binding is not loaded");
}

TEST(RecordScriptTest, FromVariantFindsRecordsAndLists) {
  ScriptFixture f;
  TRecord* a = f.list->Get(0);
  // A valid interface reference that is neither a record nor a list: FromVariant must answer null,
  // not take it for one.
  RefPtr<TPlainCounted> plain(New<TPlainCounted>());
  RefPtr<IInterface> record_ref(static_cast<IzeqRecord*>(a));
  RefPtr<IInterface> list_ref(static_cast<IzeqRecords*>(f.list.get()));
  // Each row gives the answer of both lookups, so a record must also be refused as a list and a
  // list as a record. Values that hold no object answer null to both and do not raise.
  struct Case {
    const char* what;
    Variant value;
    TRecord* record;
    TRecords* list;
  };
  const Case cases[] = {
      {"record reference", Variant::FromInterface(record_ref), a, nullptr},
      {"record as dispatch", Variant::FromInterface(record_ref, varDispatch), a, nullptr},
      {"record as script object", Variant::FromInterface(record_ref, varJsObject), a, nullptr},
      {"record object", Variant::FromObject(a), a, nullptr},
      {"list reference", Variant::FromInterface(list_ref), nullptr, f.list.get()},
      {"list object", Variant::FromObject(f.list.get()), nullptr, f.list.get()},
      {"counted non-script object", Variant::FromInterface(RefPtr<IInterface>(plain.get())), nullptr, nullptr},
      {"number", Variant(5), nullptr, nullptr},
      {"text", Variant("a"), nullptr, nullptr},
      {"empty", Variant(), nullptr, nullptr},
      {"null reference", Variant::FromInterface(nullptr), nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pointers are compared: the lookup must give the very object put in, not an equal one.
    EXPECT_EQ(TRecord::FromVariant(c.value), c.record);
    EXPECT_EQ(TRecords::FromVariant(c.value), c.list);
  }
}
