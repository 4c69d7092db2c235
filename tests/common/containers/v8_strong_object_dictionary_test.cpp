// The strong dictionary: each value that leaves it goes weak exactly once and loses the
// dictionary's reference; values that stay are strong.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/containers/v8_strong_object_dictionary.h"
#include "support/fake_script_binding.h"
#include "support/tracked_objects.h"

using namespace velmoran;
using velmoran::test::FakeInstance;
using velmoran::test::FakeScriptBinding;
using velmoran::testing::DestroyLog;

namespace {

// A script object with a name and a script instance, writing its destruction into a log.
class TScriptThing : public Tv8Object {
public:
  TScriptThing(std::string name, DestroyLog* log) : fName(std::move(name)), fLog(log) { js_instance(FakeInstance()); }
  ~TScriptThing() override { fLog->push_back(fName); }
  const std::string& Name() const { return fName; }

private:
  std::string fName;
  DestroyLog* fLog;
};

using TStrongThings = Tv8StrongObjectDictionary<std::string, TScriptThing>;

// {a: A, b: B}, each held only by the dictionary, and a spare X held by the test.
struct StrongFixture {
  DestroyLog log;  // outlives the things that write into it
  FakeScriptBinding binding;
  std::map<Tv8Object*, std::string> names;
  std::unique_ptr<TStrongThings> dict = std::make_unique<TStrongThings>();
  RefPtr<TScriptThing> spare;

  StrongFixture() {
    dict->Add("a", Thing("A"));
    dict->Add("b", Thing("B"));
    spare = Thing("X");
  }
  TScriptThing* Thing(const std::string& name) {
    TScriptThing* thing = New<TScriptThing>(name, &log);
    thing->js_context(binding.Context());
    names[thing] = name;
    return thing;
  }
  std::vector<std::string> Switches() const { return binding.Switches(names); }
};

}  // namespace

TEST(StrongObjectDictionaryTest, AddedValuesAreHeldAndStrong) {
  StrongFixture f;
  EXPECT_EQ(f.Switches(), (std::vector<std::string>{"+A", "+B"}));
  TScriptThing* a = f.dict->GetItem("a");
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(a->js_strong_counter(), 1);
  EXPECT_TRUE(f.log.empty());
}

TEST(StrongObjectDictionaryTest, LeavingValuesGoWeakOnceAndAreReleased) {
  struct Case {
    const char* what;
    std::function<void(StrongFixture&)> action;
    std::vector<std::string> switches;  // after the two of Add, sorted
    DestroyLog freed;
  };
  const Case cases[] = {
      {"removed", [](StrongFixture& f) { f.dict->Remove("a"); }, {"-A"}, {"A"}},
      {"replaced", [](StrongFixture& f) { f.dict->AddOrSetValue("a", f.spare.get()); }, {"+X", "-A"}, {"A"}},
      {"replaced by SetItem", [](StrongFixture& f) { f.dict->SetItem("b", f.spare.get()); }, {"+X", "-B"}, {"B"}},
      {"replaced by itself", [](StrongFixture& f) { f.dict->AddOrSetValue("a", f.dict->GetItem("a")); }, {}, {}},
      {"missing key removed", [](StrongFixture& f) { f.dict->Remove("z"); }, {}, {}},
      {"cleared", [](StrongFixture& f) { f.dict->Clear(); }, {"-A", "-B"}, {"A", "B"}},
      {"dictionary destroyed", [](StrongFixture& f) { f.dict.reset(); }, {"-A", "-B"}, {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StrongFixture f;
    c.action(f);
    std::vector<std::string> expected{"+A", "+B"};
    expected.insert(expected.end(), c.switches.begin(), c.switches.end());
    std::vector<std::string> switches = f.Switches();
    // Clearing follows no defined order: compare what happened after the adds as sets.
    std::sort(switches.begin() + 2, switches.end());
    EXPECT_EQ(switches, expected);
    std::sort(f.log.begin(), f.log.end());
    EXPECT_EQ(f.log, c.freed);
  }
}

TEST(StrongObjectDictionaryTest, ExtractedValueGoesWeakAndPassesItsReference) {
  StrongFixture f;
  std::pair<std::string, TScriptThing*> entry = f.dict->ExtractPair("a");
  EXPECT_EQ(f.Switches(), (std::vector<std::string>{"+A", "+B", "-A"}));
  ASSERT_NE(entry.second, nullptr);
  EXPECT_EQ(entry.second->RefCount(), 1);  // the dictionary's, now the caller's
  EXPECT_TRUE(f.log.empty());
  RefPtr<TScriptThing> taken = RefPtr<TScriptThing>::Adopt(entry.second);
  taken.reset();
  EXPECT_EQ(f.log, DestroyLog{"A"});
}

TEST(StrongObjectDictionaryTest, ValueUnderTwoKeysStaysStrongUntilBothLeave) {
  StrongFixture f;
  f.dict->Add("c", f.spare.get());
  f.dict->Add("d", f.spare.get());
  EXPECT_EQ(f.spare->js_strong_counter(), 2);
  EXPECT_EQ(f.spare->RefCount(), 3);
  f.dict->Remove("c");
  EXPECT_TRUE(f.spare->IsStrong());
  f.dict->Remove("d");
  EXPECT_FALSE(f.spare->IsStrong());
  EXPECT_EQ(f.spare->RefCount(), 1);
  EXPECT_EQ(f.Switches(), (std::vector<std::string>{"+A", "+B", "+X", "-X"}));
}
