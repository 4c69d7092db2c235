/*
 * Checks that a list of counted objects takes one reference per slot and gives it up at the right
 * moment. A table applies one operation at a time to a fresh list of A to D and compares the
 * returned value, the remaining names, the destruction log and the count of B, which also has an
 * outside holder. Unlike a sorted comparison, the log is matched in order, so it also fixes the
 * sequence of releases. Separate tests cover notification during destruction and indexes outside
 * the list.
 */
#include "common/containers/interfaced_object_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/tracked_objects.h"

using namespace velmoran;
using velmoran::testing::DestroyLog;
using velmoran::testing::TTracked;

namespace {

using TItemList = TInterfacedObjectList<TTracked>;

std::vector<std::string> Names(const TItemList& list) {
  std::vector<std::string> names;
  // Iteration yields raw pointers and takes no references, so calling this leaves the counts under
  // test unchanged.
  for (TTracked* item : list) names.push_back(item->Name());
  return names;
}

// Every case starts from a list holding A, B, C, D, each referenced only by the list, and
// the outside reference `extra` on B.
struct InterfacedListCase {
  const char* name;
  std::function<int(TItemList&, DestroyLog&)> action;
  // What the action returns: an index, a count or a yes/no value depending on the case, and 0
  // where there is nothing to report.
  int result;
  std::vector<std::string> remaining;
  // Names in the order of destruction. B cannot appear while the outside reference holds it.
  DestroyLog destroyed;
  // 2 means one list slot plus the outside reference, 1 means the list has let go of B.
  int32_t countOfB;  // including the outside reference
};

const InterfacedListCase kCases[] = {
    {"RemoveAbsentReleasesNothing",
     [](TItemList& l, DestroyLog& log) {
       // Built with a null log, so its own destruction at the end of the action leaves no entry.
       RefPtr<TTracked> outsider(New<TTracked>("X", nullptr));
       return l.Remove(outsider.get());
     },
     -1, {"A", "B", "C", "D"}, {}, 2},
    {"RemoveDropsTheReference", [](TItemList& l, DestroyLog&) { return l.Remove(l[0]); }, 0,
     {"B", "C", "D"}, {"A"}, 2},
    {"RemoveOfAnItemHeldElsewhereKeepsIt", [](TItemList& l, DestroyLog&) { return l.Remove(l[1]); },
     1, {"A", "C", "D"}, {}, 1},
    {"DeleteIndex", [](TItemList& l, DestroyLog&) { l.Delete(3); return 0; }, 0, {"A", "B", "C"},
     {"D"}, 2},
    {"DeletePredicateReleasesAllMatchesFromTheLast",
     [](TItemList& l, DestroyLog&) {
       // Matches D, B and A, released in that order. B survives through the outside reference, so
       // the log shows D and A only.
       l.Delete([](TTracked* i) { return i->Name() != "C"; });
       return 0;
     },
     0, {"C"}, {"D", "A"}, 1},
    {"DetachKeepsTheCount",
     [](TItemList& l, DestroyLog&) {
       TTracked* a = l[0];
       const int r = l.Detach(a);
       const int32_t count = a->RefCount();
       ReleaseAndNil(a);  // the list's reference passed to us
       // Folds both results into one number: index 0 and a count of 1 give 0 * 10 + 1 = 1. The
       // count is read before the release, which destroys A.
       return r * 10 + count;
     },
     1, {"B", "C", "D"}, {"A"}, 2},
    {"ExtractAtReturnsALiveItem",
     [](TItemList& l, DestroyLog& log) {
       RefPtr<TTracked> c = l.ExtractAt(2);
       // Evaluated while c still holds the item. C is destroyed when c goes out of scope at the
       // return, which is why the case expects it in the log.
       const bool alive = log.empty() && c->Name() == "C" && c->RefCount() == 1;
       return alive ? 1 : 0;
     },
     1, {"A", "B", "D"}, {"C"}, 2},
    {"ClearReleasesFromTheLast", [](TItemList& l, DestroyLog&) { l.Clear(); return 0; }, 0, {},
     {"D", "C", "A"}, 1},
    {"SetObjectReleasesTheOld",
     [](TItemList& l, DestroyLog& log) {
       l.SetObject(0, New<TTracked>("X", &log));
       // Releasing the old item before taking the new one would be risky where both are the same;
       // the final count of 2 shows that nothing changed for B.
       l.SetObject(1, l[1]);  // the same item keeps its one list reference
       return l[0]->RefCount();
     },
     1, {"X", "B", "C", "D"}, {"A"}, 2},
    {"InsertTakesAReference",
     [](TItemList& l, DestroyLog& log) {
       TTracked* y = l.InsertSelf(0, New<TTracked>("Y", &log));
       // After Y went in front, B sits at index 2. Inserting it at 1 gives Y, B, A, B, C, D, and
       // its count is 3 with the outside reference.
       l.Insert(1, l[2]);  // B twice: two list references
       return y->RefCount();
     },
     1, {"Y", "B", "A", "B", "C", "D"}, {}, 3},
    {"FindAndSort",
     [](TItemList& l, DestroyLog&) {
       // The operands are swapped, so the order is descending and C ends up at index 1.
       l.Sort([](TTracked* a, TTracked* b) { return b->Name().compare(a->Name()); });
       return l.IndexOf(l.Find([](TTracked* i) { return i->Name() == "C"; }));
     },
     1, {"D", "C", "B", "A"}, {}, 2},
};

class InterfacedObjectListTable : public ::testing::TestWithParam<InterfacedListCase> {};

}  // namespace

TEST_P(InterfacedObjectListTable, Operation) {
  const InterfacedListCase& c = GetParam();
  DestroyLog log;
  // Lives outside the list's block, so B outlasts the list and its count can be read after an
  // action has removed it.
  RefPtr<TTracked> extra;
  {
    TItemList list;
    for (const char* n : {"A", "B", "C", "D"}) list.Add(New<TTracked>(n, &log));
    extra = list[1];
    for (TTracked* item : list) EXPECT_EQ(item->RefCount(), item == extra.get() ? 2 : 1);
    EXPECT_EQ(c.action(list, log), c.result);
    EXPECT_EQ(Names(list), c.remaining);
    // Compared inside the block, before the list's destructor adds the names of the remaining
    // items.
    EXPECT_EQ(log, c.destroyed);
    EXPECT_EQ(extra->RefCount(), c.countOfB);
  }
  extra.reset();
}

INSTANTIATE_TEST_SUITE_P(InterfacedObjectList, InterfacedObjectListTable, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(InterfacedObjectListTest, NotifiesEveryItemAliveWhenFreed) {
  DestroyLog log;
  // Declared outside the block, as the handler still writes here while the list is being
  // destroyed.
  std::vector<std::string> notes;
  {
    TItemList list;
    list.SetOnNotify([&](TObject*, TTracked* const& item, TCollectionNotification action) {
      // Reads the item's name, so a removal must be notified before the list's reference is
      // released; these items have no other holder.
      notes.push_back((action == TCollectionNotification::cnAdded ? "+" : "-") + item->Name());
    });
    list.Add(New<TTracked>("A", &log));
    list.Add(New<TTracked>("B", &log));
  }
  // Destruction runs from the last item to the first, and the log below shows the same order.
  EXPECT_EQ(notes, (std::vector<std::string>{"+A", "+B", "-B", "-A"}));
  EXPECT_EQ(log, (DestroyLog{"B", "A"}));
}

TEST(InterfacedObjectListTest, RangeErrors) {
  TItemList list;
  EXPECT_THROW(list.GetObject(0), EArgumentOutOfRangeException);
  EXPECT_THROW(list.ExtractAt(0), EArgumentOutOfRangeException);
  EXPECT_THROW(list.First(), EArgumentOutOfRangeException);
  RefPtr<TTracked> item(New<TTracked>("A", nullptr));
  // An empty list accepts position 0 only.
  EXPECT_THROW(list.Insert(1, item.get()), EArgumentOutOfRangeException);
  EXPECT_EQ(item->RefCount(), 1) << "a failed insert takes no reference";
}
