/*
 * Checks who frees the values of two dictionaries: one that owns plain objects or merely refers to
 * them, and one that holds counted references. The tracked objects write their names to a
 * DestroyLog when destroyed, so the log shows what was freed and when. The owning dictionary runs
 * through a table of operations, each applied to the same starting contents, followed by a check
 * of what its destructor frees. The counted one is followed step by step through a single
 * sequence, where each expected count builds on the previous step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/containers/interfaced_object_dictionary.h"
#include "common/containers/object_dictionary.h"
#include "support/tracked_objects.h"

using namespace velmoran;
using velmoran::testing::DestroyLog;
using velmoran::testing::TPlainTracked;
using velmoran::testing::TTracked;

namespace {

using TObjects = TObjectDictionary<std::string, TPlainTracked>;

// Every case starts from {a: A, b: B}; values are plain objects.
struct ObjectDictionaryCase {
  // Becomes part of the gtest test name, so it must be unique and consist of letters and digits.
  const char* name;
  // Passed to the constructor; when false, the values outlive the dictionary's removals and the
  // action has to delete them.
  bool owner;
  // May add its own notes to the log, which are then expected in freed along with the destroyed
  // names.
  std::function<void(TObjects&, DestroyLog&)> action;
  // Entries left after the action, which is also how many objects an owning dictionary must free
  // in its destructor.
  int32_t count;
  DestroyLog freed;
};

const ObjectDictionaryCase kObjectCases[] = {
    {"RemoveFrees", true, [](TObjects& d, DestroyLog&) { d.Remove("a"); }, 1, {"A"}},
    {"RemoveMissingKey", true, [](TObjects& d, DestroyLog&) { d.Remove("x"); }, 2, {}},
    {"ReplacementFreesTheOld", true,
     [](TObjects& d, DestroyLog& log) { d.AddOrSetValue("a", new TPlainTracked("X", &log)); }, 2, {"A"}},
    {"ReplacementBySameValueKeepsIt", true,
     [](TObjects& d, DestroyLog&) { d.AddOrSetValue("a", d.GetItem("a")); }, 2, {}},
    {"SetItemFreesTheOld", true,
     [](TObjects& d, DestroyLog& log) { d.SetItem("b", new TPlainTracked("Y", &log)); }, 2, {"B"}},
    {"ClearFreesAll", true, [](TObjects& d, DestroyLog&) { d.Clear(); }, 0, {"A", "B"}},
    {"NotOwnerFreesNothing", false,
     [](TObjects& d, DestroyLog& log) {
       // The pointers are taken before Clear, since afterwards nothing else would lead to the
       // objects.
       std::vector<TPlainTracked*> values = d.Values();
       d.Clear();
       for (auto* v : values) delete v;
       log.push_back("cleared");
     },
     0, {"A", "B", "cleared"}},
    {"DetachTakesEveryEntryOfTheValueWithoutFreeing", true,
     [](TObjects& d, DestroyLog& log) {
       TPlainTracked* a = d.GetItem("a");
       // The same object now sits under two keys, so three entries exist. Detach has to drop both
       // of them: an entry left behind would make the owning dictionary free A a second time.
       d.Add("a2", a);
       d.Detach(a);
       log.push_back(d.ContainsValue(a) ? "still there" : "detached");
       delete a;
     },
     1, {"detached", "A"}},
    {"ExtractPairDoesNotFree", true,
     [](TObjects& d, DestroyLog& log) {
       auto [key, value] = d.ExtractPair("b");
       log.push_back(key);
       // Ownership passed to the caller with the pair, so the destruction of B is logged here,
       // after its key.
       delete value;
     },
     1, {"b", "B"}},
};

class ObjectDictionaryTable : public ::testing::TestWithParam<ObjectDictionaryCase> {};

}  // namespace

TEST_P(ObjectDictionaryTable, Operation) {
  const ObjectDictionaryCase& c = GetParam();
  // Declared before the dictionary's block because the objects write to it from their destructors.
  DestroyLog log;
  {
    TObjects dict(c.owner);
    dict.Add("a", new TPlainTracked("A", &log));
    dict.Add("b", new TPlainTracked("B", &log));
    c.action(dict, log);
    EXPECT_EQ(dict.Count(), c.count);
    // Entries have no defined order.
    DestroyLog freed = log, expected = c.freed;
    // Both sides are sorted, so the table checks what was freed but not in which order.
    std::sort(freed.begin(), freed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(freed, expected);
    // Emptied so that the check after the block sees only what the destructor frees. In
    // RemoveFrees, A is already gone and the log then holds just B, matching the count of 1.
    log.clear();
  }
  // Destroying the dictionary frees what it still owns.
  EXPECT_EQ(static_cast<int32_t>(log.size()), c.owner ? c.count : 0);
}

INSTANTIATE_TEST_SUITE_P(ObjectDictionary, ObjectDictionaryTable, ::testing::ValuesIn(kObjectCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ObjectDictionaryTest, Errors) {
  TObjectDictionary<int, TPlainTracked> dict;
  // Null is a legal value and still occupies its key, so the second Add is a duplicate.
  dict.Add(1, nullptr);
  try {
    dict.Add(1, nullptr);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "Duplicates not allowed");
  }
  try {
    dict.GetItem(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "Item not found");
  }
  // SetItem needs an existing key, unlike AddOrSetValue, which adds a missing one.
  EXPECT_THROW(dict.SetItem(2, nullptr), EListError);
  // A non-null marker, never dereferenced: the null read below proves that TryGetValue wrote the
  // stored value rather than leaving the variable alone.
  TPlainTracked* value = reinterpret_cast<TPlainTracked*>(1);
  EXPECT_TRUE(dict.TryGetValue(1, value));
  EXPECT_EQ(value, nullptr);
  EXPECT_FALSE(dict.TryGetValue(2, value));
  dict.Remove(1);  // a null value is not freed
}

TEST(InterfacedObjectDictionaryTest, ReferenceCounts) {
  DestroyLog log;
  auto* a = New<TTracked>("A", &log);
  auto* b = New<TTracked>("B", &log);
  // New returns objects with a count of zero. This outside reference keeps A alive to the end,
  // while B will depend on the dictionary alone.
  RefPtr<TTracked> holdA(a);
  {
    TInterfacedObjectDictionary<std::string, TTracked> dict;
    dict.Add("a", a);
    dict.Add("a2", a);
    EXPECT_EQ(a->RefCount(), 3) << "the same value under two keys carries two references";
    dict.Add("b", b);
    EXPECT_EQ(b->RefCount(), 1);

    // A is now held by holdA and the keys a, a2 and b, which makes four.
    dict.AddOrSetValue("b", a);  // B replaced: released and destroyed
    EXPECT_EQ(log, DestroyLog{"B"});
    EXPECT_EQ(a->RefCount(), 4);
    dict.AddOrSetValue("b", a);  // the same value: nothing changes
    EXPECT_EQ(a->RefCount(), 4);

    auto [key, extracted] = dict.ExtractPair("b");
    EXPECT_EQ(key, "b");
    EXPECT_EQ(extracted, a);
    EXPECT_EQ(a->RefCount(), 4) << "the extracted reference passes to the caller";
    // The caller has to release the extracted reference, bringing the count to 3; otherwise A
    // would never be destroyed.
    ReleaseAndNil(extracted);

    dict.Remove("a2");
    // What remains is holdA and the key a.
    EXPECT_EQ(a->RefCount(), 2);
    dict.Add("n", nullptr);  // a null value carries nothing
    int32_t entries = 0;
    // The entry with the null value is visited too but does not match, so one hit is expected from
    // two entries.
    for (const auto& entry : dict) entries += entry.second == a ? 1 : 0;
    EXPECT_EQ(entries, 1);
  }
  EXPECT_EQ(a->RefCount(), 1) << "destroying the dictionary releases its values";
  holdA.reset();
  EXPECT_EQ(log, (DestroyLog{"B", "A"}));

  // Clear releases; the last reference destroys.
  log.clear();
  TInterfacedObjectDictionary<int, TTracked> dict;
  dict.Add(1, New<TTracked>("C", &log));
  dict.Clear();
  EXPECT_EQ(log, DestroyLog{"C"});
}
