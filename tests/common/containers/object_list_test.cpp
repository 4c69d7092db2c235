/*
 * Runs list operations as table rows: a fresh list of A, B, C, D goes through the row's action,
 * then the returned number, the remaining names and the destruction log are compared. Separate
 * tests cover range errors, notification, counted objects and the quick sort helper. Items write
 * into the log as they are destroyed, so the log is declared before the list, whose destructor may
 * still free some.
 */
#include "common/containers/object_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/tracked_objects.h"

using namespace velmoran;
using velmoran::testing::DestroyLog;
using velmoran::testing::TPlainTracked;
using velmoran::testing::TTracked;

namespace {

using TItem = TPlainTracked;
using TItemList = TObjectList<TItem>;

std::vector<std::string> Names(const TItemList& list) {
  std::vector<std::string> names;
  for (TItem* item : list) names.push_back(item ? item->Name() : "<null>");
  return names;
}

struct ObjectListCase {
  const char* name;
  // Passed to the list's constructor. With false the list frees nothing, and the test deletes what
  // remains.
  bool owner;
  // Runs on a list holding A, B, C, D; returns what the operation returned (or 0).
  std::function<int(TItemList&, DestroyLog&)> action;
  int result;
  std::vector<std::string> remaining;
  // Destructions in order up to the action's return, including those the action makes with its own
  // delete.
  DestroyLog freed;
};

// Reads the name through the pointer, so the item must not be null.
bool NameIs(TItem* item, const char* a, const char* b = "") {
  return item->Name() == a || item->Name() == b;
}

const ObjectListCase kObjectListCases[] = {
    {"RemoveAbsentFreesNothing", true,
     [](TItemList& l, DestroyLog& log) {
       // An automatic object: a list that freed it would delete memory that did not come from new.
       // Its null log keeps its own end out of the compared log.
       TItem outsider("X", nullptr);
       return l.Remove(&outsider);
     },
     -1, {"A", "B", "C", "D"}, {}},
    {"RemoveFrees", true, [](TItemList& l, DestroyLog&) { return l.Remove(l[1]); }, 1,
     {"A", "C", "D"}, {"B"}},
    {"RemoveWithoutOwnerFreesNothing", false,
     [](TItemList& l, DestroyLog&) {
       // Read before Remove shifts C into index 1. The delete below is then the sole source of the
       // logged B.
       TItem* b = l[1];
       const int r = l.Remove(b);
       delete b;
       return r;
     },
     1, {"A", "C", "D"}, {"B"}},
    {"DeleteIndexFrees", true, [](TItemList& l, DestroyLog&) { l.Delete(2); return 0; }, 0,
     {"A", "B", "D"}, {"C"}},
    {"DeletePredicateRemovesAllMatchesFromTheLast", true,
     [](TItemList& l, DestroyLog&) {
       // B is at index 1 and D at 3; the log D, B shows that the match at 3 goes first.
       l.Delete([](TItem* i) { return NameIs(i, "B", "D"); });
       return 0;
     },
     0, {"A", "C"}, {"D", "B"}},
    {"DetachDoesNotFree", true,
     [](TItemList& l, DestroyLog&) {
       TItem* c = l[2];
       const int r = l.Detach(c);
       delete c;  // now the caller's
       return r;
     },
     2, {"A", "B", "D"}, {"C"}},
    {"ClearFreesFromTheLast", true, [](TItemList& l, DestroyLog&) { l.Clear(); return 0; }, 0,
     {}, {"D", "C", "B", "A"}},
    {"SetSameItemKeepsIt", true, [](TItemList& l, DestroyLog&) { l.Set(0, l[0]); return 0; }, 0,
     {"A", "B", "C", "D"}, {}},
    {"SetNewItemFreesOld", true,
     [](TItemList& l, DestroyLog& log) { l.Set(0, new TItem("X", &log)); return 0; }, 0,
     {"X", "B", "C", "D"}, {"A"}},
    {"InsertAndAddSelf", true,
     [](TItemList& l, DestroyLog& log) {
       // X goes in at 1, then Y at 0 pushes it to 2, where l[2] looks for it. Z takes index 6 and
       // the null item 7, the value returned; -1 stands for a failed check.
       TItem* x = l.InsertSelf(1, new TItem("X", &log));
       l.Insert(0, new TItem("Y", &log));
       return l.AddSelf(new TItem("Z", &log)) == l.Last() && x == l[2] ? l.Add(nullptr) : -1;
     },
     7, {"Y", "A", "X", "B", "C", "D", "Z", "<null>"}, {}},
    {"ExchangeAndMove", true,
     [](TItemList& l, DestroyLog&) {
       // The exchange gives D, B, C, A; the move then takes D out and puts it back at index 2.
       l.Exchange(0, 3);
       l.Move(0, 2);
       return 0;
     },
     0, {"B", "C", "D", "A"}, {}},
    {"IndexOfExistsFind", true,
     [](TItemList& l, DestroyLog&) {
       TItem* c = l.Find([](TItem* i) { return NameIs(i, "C"); });
       const bool none = l.Find([](TItem* i) { return NameIs(i, "Q"); }) == nullptr;
       return none && l.Exists(c) ? l.IndexOf(c) : -1;
     },
     2, {"A", "B", "C", "D"}, {}},
};

class ObjectListTable : public ::testing::TestWithParam<ObjectListCase> {};

}  // namespace

TEST_P(ObjectListTable, Operation) {
  const ObjectListCase& c = GetParam();
  DestroyLog log;
  std::vector<TItem*> items;
  {
    TItemList list(c.owner);
    for (const char* n : {"A", "B", "C", "D"}) items.push_back(list.AddSelf(new TItem(n, &log)));
    EXPECT_EQ(c.action(list, log), c.result);
    EXPECT_EQ(Names(list), c.remaining);
    // Compared inside the block, before the remaining items are freed and add their names to the
    // log.
    EXPECT_EQ(log, c.freed);
    if (!c.owner)
      for (TItem* item : list) delete item;
  }
}

INSTANTIATE_TEST_SUITE_P(ObjectList, ObjectListTable, ::testing::ValuesIn(kObjectListCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(ObjectListTest, ReadsAndRangeErrors) {
  DestroyLog log;
  TItemList list;
  EXPECT_THROW(list.First(), EArgumentOutOfRangeException);
  EXPECT_THROW(list.Last(), EArgumentOutOfRangeException);
  EXPECT_THROW(list.Delete(0), EArgumentOutOfRangeException);
  list.Add(new TItem("A", &log));
  list.Add(new TItem("B", &log));
  try {
    list.Get(2);
    FAIL();
  } catch (const EArgumentOutOfRangeException& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2), the list holds 2 items");
  }
  EXPECT_THROW(list.Get(-1), EArgumentOutOfRangeException);
  EXPECT_THROW(list.Insert(3, nullptr), EArgumentOutOfRangeException);
  EXPECT_EQ(list.First()->Name(), "A");
  EXPECT_EQ(list.Last()->Name(), "B");
  EXPECT_EQ(list.ToArray().size(), 2u);
  // The backing storage may be longer than the item count, so this is a lower bound, while ToArray
  // gives exactly two.
  EXPECT_GE(list.List().size(), 2u);
  EXPECT_EQ(list.PList(), &list.List());
  std::vector<std::string> visited;
  list.ForEach([&](TItem* item, int32_t index) { visited.push_back(item->Name() + std::to_string(index)); });
  EXPECT_EQ(visited, (std::vector<std::string>{"A0", "B1"}));
}

TEST(ObjectListTest, SortAndNotify) {
  DestroyLog log;
  // Declared before the list because the handler still writes here while the list's destructor
  // removes items.
  std::vector<std::string> notes;
  {
    TItemList list;
    list.SetOnNotify([&](TObject*, TItem* const& item, TCollectionNotification action) {
      // Removed items are still alive when the handler hears of them.
      notes.push_back((action == TCollectionNotification::cnAdded ? "+" : "-") + item->Name());
    });
    for (const char* n : {"d", "b", "a", "c", "e"}) list.Add(new TItem(n, &log));
    // Sorting raises no notification: in the expected notes -a follows +e directly.
    list.Sort([](TItem* a, TItem* b) { return a->Name().compare(b->Name()); });
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    list.Delete(0);
  }
  EXPECT_EQ(notes, (std::vector<std::string>{"+d", "+b", "+a", "+c", "+e", "-a", "-e", "-d", "-c", "-b"}));
  EXPECT_EQ(log, (DestroyLog{"a", "e", "d", "c", "b"}));
}

TEST(ObjectListTest, OwningListOfCountedObjects) {
  DestroyLog log;
  TObjectList<TTracked> list;
  auto* held = New<TTracked>("held", &log);
  RefPtr<TTracked> ref(held);
  list.Add(New<TTracked>("free", &log));
  list.Add(held);
  EXPECT_THROW(list.Delete(1), EInvalidPointer) << "a referenced object is not freed";
  // The item has left the list although freeing it raised; ref keeps it alive until the reset
  // below.
  EXPECT_EQ(list.Count(), 1);
  list.Clear();
  EXPECT_EQ(log, DestroyLog{"free"});
  ref.reset();
  EXPECT_EQ(log, (DestroyLog{"free", "held"}));
}

TEST(ListQuickSortTest, OneItemIsComparedAndExchangedWithItself) {
  std::vector<std::pair<int, int>> compared, exchanged;
  std::vector<int> items{42};
  // The getter returns the index itself, so the comparer receives positions and looks the values
  // up. The exchange callback records without swapping.
  ListQuickSort(
      0, 0, [&](int32_t i) { return i; },
      [&](int32_t i, int32_t j) { exchanged.emplace_back(i, j); },
      [&](int a, int b) {
        compared.emplace_back(a, b);
        return items[static_cast<size_t>(a)] - items[static_cast<size_t>(b)];
      });
  EXPECT_EQ(compared, (std::vector<std::pair<int, int>>{{0, 0}, {0, 0}}));
  EXPECT_EQ(exchanged, (std::vector<std::pair<int, int>>{{0, 0}}));
}

TEST(ListQuickSortTest, SortsWithDuplicates) {
  std::vector<int> items{5, 3, 9, 3, 1, 5, 0, 7, 7, 2};
  // Both bounds are inclusive, so ten items give 0 to 9.
  ListQuickSort(
      0, static_cast<int32_t>(items.size()) - 1, [&](int32_t i) { return items[static_cast<size_t>(i)]; },
      [&](int32_t i, int32_t j) { std::swap(items[static_cast<size_t>(i)], items[static_cast<size_t>(j)]); }, [](int a, int b) { return a - b; });
  EXPECT_EQ(items, (std::vector<int>{0, 1, 2, 3, 3, 5, 5, 7, 7, 9}));
}
