/*
 * Runs the same checks over the plain interface list and its thread-guarded counterpart, then pins
 * down where the two differ. The typed fixture fills a list with A to D, and each item writes its
 * name to the log when its last reference goes, so the log tells removal from destruction. The
 * differences are an index outside the list in Delete and the notifications sent during a removal.
 */
#include "common/containers/interface_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/containers/named_items.h"
#include "common/containers/thread_interface_list.h"

using namespace velmoran;
using velmoran::testing_support::IName;
using velmoran::testing_support::Names;
using velmoran::testing_support::TNamed;

namespace {

// Instantiated once for each list type, so a test using it may call only what both lists offer.
template <class List>
class InterfaceListTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The temporary reference ends with the statement, leaving the list as the item's only holder.
    for (const char* n : {"A", "B", "C", "D"}) fList.Add(RefPtr<IName>(New<TNamed>(n, &log)));
  }
  // Returns a counted reference, so an item found this way stays alive after its removal from the
  // list until the caller lets go.
  RefPtr<IName> Item(const std::string& name) {
    return fList.Find([&](IName* i) { return i->Name() == name; });
  }
  // Declared before the list: members are destroyed in reverse order, and the items still in the
  // list write here as they go.
  std::vector<std::string> log;
  List fList;
};

using ListTypes = ::testing::Types<TInterfaceList<IName>, TThreadInterfaceList<IName>>;
TYPED_TEST_SUITE(InterfaceListTest, ListTypes);

}  // namespace

TYPED_TEST(InterfaceListTest, AddRemoveAndReleases) {
  // The fixture is a dependent base class, so its members are reached through this.
  auto& list = this->fList;
  EXPECT_EQ(list.GetCount(), 4);
  RefPtr<IName> b = this->Item("B");
  // Remove returns the index the item had, and -1 for one that is not in the list.
  EXPECT_EQ(list.Remove(b.get()), 1);
  EXPECT_TRUE(this->log.empty()) << "still referenced by b";
  b.reset();
  EXPECT_EQ(this->log, std::vector<std::string>{"B"});

  RefPtr<IName> outsider(New<TNamed>("X", nullptr));
  EXPECT_EQ(list.Remove(outsider.get()), -1);
  EXPECT_FALSE(list.Exists(outsider.get()));
  EXPECT_EQ(list.IndexOf(outsider.get()), -1);

  list.Delete(0);
  EXPECT_EQ(this->log, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"C", "D"}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // B and A went earlier; Clear adds C and D.
  EXPECT_EQ(this->log.size(), 4u);
}

TYPED_TEST(InterfaceListTest, DeleteWithPredicateRemovesOnlyTheFirst) {
  // B is now at index 1 and again at the end, and only the entry at 1 may go.
  this->fList.Add(this->Item("B"));
  this->fList.Delete([](IName* i) { return i->Name() == "B"; });
  EXPECT_EQ(Names(this->fList), (std::vector<std::string>{"A", "C", "D", "B"}));
  this->fList.Delete([](IName* i) { return i->Name() == "Q"; });
  EXPECT_EQ(this->fList.Count(), 4);
}

TYPED_TEST(InterfaceListTest, ReadsAndOrder) {
  auto& list = this->fList;
  EXPECT_EQ(list.First()->Name(), "A");
  EXPECT_EQ(list.Last()->Name(), "D");
  EXPECT_EQ(list.Get(2)->Name(), "C");
  EXPECT_EQ(list.ToArray().size(), 4u);
  EXPECT_EQ(list.Find([](IName*) { return false; }), nullptr);
  std::string visited;
  list.ForEach([&](IName* i) { visited += i->Name(); });
  EXPECT_EQ(visited, "ABCD");

  // ABCD becomes DBCA by the exchange, then moving index 3 to 1 gives DABC.
  list.Exchange(0, 3);
  list.Move(3, 1);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"D", "A", "B", "C"}));
  list.Sort([](IName* a, IName* b) { return a->Name().compare(b->Name()); });
  EXPECT_EQ(Names(list), (std::vector<std::string>{"A", "B", "C", "D"}));
  RefPtr<IName> x = list.InsertSelf(1, RefPtr<IName>(New<TNamed>("X", nullptr)));
  // Overwriting slot 0 releases A, whose only holder was the list, and leaves X in two slots.
  list.Set(0, x);
  EXPECT_EQ(this->log, std::vector<std::string>{"A"});
  EXPECT_EQ(Names(list), (std::vector<std::string>{"X", "X", "B", "C", "D"}));
  // Five items are in the list, so index 5 is the first one outside.
  EXPECT_THROW(list.Get(5), EArgumentOutOfRangeException);
}

TEST(InterfaceListTest, DeleteOutsideTheList) {
  TInterfaceList<IName> plain;
  EXPECT_THROW(plain.Delete(0), EArgumentOutOfRangeException);

  TThreadInterfaceList<IName> guarded;
  guarded.Add(RefPtr<IName>(New<TNamed>("A", nullptr)));
  // The guarded list ignores an index outside its range where the plain one raises.
  guarded.Delete(-1);
  guarded.Delete(1);  // the count
  EXPECT_EQ(guarded.Count(), 1);
}

// The guarded list empties an item's slot before it removes the item; the plain list only
// removes it. The handler hears each step, for each of the three removals.
template <class List>
void ExpectRemovalNotes(const std::vector<std::string>& expected) {
  // By index, by item and by predicate; all three aim at B in slot 1, so they can share one
  // expectation.
  const std::function<void(List&, IName*)> removals[] = {
      [](List& l, IName*) { l.Delete(1); },
      [](List& l, IName* b) { l.Remove(b); },
      [](List& l, IName* b) { l.Delete([b](IName* i) { return i == b; }); },
  };
  for (const auto& remove : removals) {
    std::vector<std::string> notes;  // outlives the list, whose handler writes it
    List list;
    // The items are added before the handler is set, so no additions show up in the notes.
    for (const char* n : {"A", "B"}) list.Add(RefPtr<IName>(New<TNamed>(n, nullptr)));
    list.SetOnNotify([&](TObject*, const RefPtr<IName>& item, TCollectionNotification action) {
      // The item can be null here, when the guarded list reports its emptied slot.
      notes.push_back((action == TCollectionNotification::cnAdded ? "+" : "-") + (item ? item->Name() : "<null>"));
    });
    // The temporary reference from Get lasts until the end of the whole statement, so B stays
    // alive throughout its own removal.
    remove(list, list.Get(1).get());
    EXPECT_EQ(Names(list), std::vector<std::string>{"A"});
    EXPECT_EQ(notes, expected);
  }
}

TEST(InterfaceListTest, OnlyTheGuardedListEmptiesTheSlotBeforeRemoving) {
  ExpectRemovalNotes<TInterfaceList<IName>>({"-B"});
  // Emptying the slot reports B leaving and a null arriving; taking the slot out then reports the
  // null leaving.
  ExpectRemovalNotes<TThreadInterfaceList<IName>>({"-B", "+<null>", "-<null>"});
}
