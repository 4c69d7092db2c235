// The object lists when their OnNotify handler raises: the change stands, the error passes on,
// and the list holds an item exactly while the item is in it (the counted list's reference,
// the owning list's ownership).
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/containers/interfaced_object_list.h"
#include "common/containers/object_list.h"
#include "support/tracked_objects.h"

using namespace velmoran;
using velmoran::testing::DestroyLog;
using velmoran::testing::TPlainTracked;
using velmoran::testing::TTracked;

namespace {

// Sets a handler that raises on the given action while `armed`, and disarms itself.
template <class List, class Item>
void RaiseOnce(List& list, TCollectionNotification on, bool& armed) {
  list.SetOnNotify([&armed, on](TObject*, Item* const&, TCollectionNotification action) {
    if (action != on || !armed) return;
    armed = false;
    throw std::runtime_error("handler");
  });
}

template <class List>
std::vector<std::string> Names(const List& list) {
  std::vector<std::string> names;
  for (auto* item : list) names.push_back(item->Name());
  return names;
}

// Every case starts from a list holding A and B; X is made outside the list.
template <class List, class Item>
struct HandlerCase {
  const char* name;
  TCollectionNotification raiseOn;
  std::function<void(List&, Item*)> action;
  std::vector<std::string> remaining;
  DestroyLog destroyed;  // by the time the action has raised
};

using TCounted = TInterfacedObjectList<TTracked>;
using TCountedCase = HandlerCase<TCounted, TTracked>;
const TCountedCase kCountedCases[] = {
    {"Add", TCollectionNotification::cnAdded, [](TCounted& l, TTracked* x) { l.Add(x); }, {"A", "B", "X"}, {}},
    {"Insert", TCollectionNotification::cnAdded, [](TCounted& l, TTracked* x) { l.Insert(0, x); }, {"X", "A", "B"}, {}},
    {"SetObject", TCollectionNotification::cnRemoved, [](TCounted& l, TTracked* x) { l.SetObject(0, x); }, {"X", "B"},
     {"A"}},
    {"Delete", TCollectionNotification::cnRemoved, [](TCounted& l, TTracked*) { l.Delete(0); }, {"B"}, {"A"}},
    {"ExtractAt", TCollectionNotification::cnExtracted, [](TCounted& l, TTracked*) { l.ExtractAt(0); }, {"B"}, {"A"}},
};

class CountedListHandlerErrors : public ::testing::TestWithParam<TCountedCase> {};

using TOwning = TObjectList<TPlainTracked>;
using TOwningCase = HandlerCase<TOwning, TPlainTracked>;
const TOwningCase kOwningCases[] = {
    {"Add", TCollectionNotification::cnAdded, [](TOwning& l, TPlainTracked* x) { l.Add(x); }, {"A", "B", "X"}, {}},
    {"Set", TCollectionNotification::cnRemoved, [](TOwning& l, TPlainTracked* x) { l.Set(0, x); }, {"X", "B"}, {"A"}},
    {"Delete", TCollectionNotification::cnRemoved, [](TOwning& l, TPlainTracked*) { l.Delete(0); }, {"B"}, {"A"}},
};

class OwningListHandlerErrors : public ::testing::TestWithParam<TOwningCase> {};

}  // namespace

TEST_P(CountedListHandlerErrors, TheListHoldsWhatItHolds) {
  const TCountedCase& c = GetParam();
  DestroyLog log;
  RefPtr<TTracked> x(New<TTracked>("X", &log));
  bool armed = true;  // outlives the list, whose handler reads it
  {
    TCounted list;
    for (const char* n : {"A", "B"}) list.Add(New<TTracked>(n, &log));
    RaiseOnce<TCounted, TTracked>(list, c.raiseOn, armed);
    EXPECT_THROW(c.action(list, x.get()), std::runtime_error);
    EXPECT_EQ(Names(list), c.remaining);
    EXPECT_EQ(log, c.destroyed);
    EXPECT_EQ(x->RefCount(), list.Exists(x.get()) ? 2 : 1);
  }
  EXPECT_EQ(x->RefCount(), 1);
  x.reset();
  EXPECT_EQ(log.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(InterfacedObjectList, CountedListHandlerErrors, ::testing::ValuesIn(kCountedCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_P(OwningListHandlerErrors, TheListFreesWhatLeftIt) {
  const TOwningCase& c = GetParam();
  DestroyLog log;
  auto* x = new TPlainTracked("X", &log);
  bool armed = true;  // outlives the list, whose handler reads it
  {
    TOwning list;
    for (const char* n : {"A", "B"}) list.Add(new TPlainTracked(n, &log));
    RaiseOnce<TOwning, TPlainTracked>(list, c.raiseOn, armed);
    EXPECT_THROW(c.action(list, x), std::runtime_error);
    EXPECT_EQ(Names(list), c.remaining);
    EXPECT_EQ(log, c.destroyed);
    if (!list.Exists(x)) delete x;
  }
  EXPECT_EQ(log.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(ObjectList, OwningListHandlerErrors, ::testing::ValuesIn(kOwningCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The two destructors: the owning list frees what it can and leaves a referenced counted object
// alive; the counted list drops every reference even when its handler raises.
TEST(ListDestructorsTest, EachKeepsItsOwnWay) {
  DestroyLog log;
  RefPtr<TTracked> held(New<TTracked>("held", &log));
  {
    TObjectList<TTracked> owning;
    owning.Add(New<TTracked>("A", &log));
    owning.Add(held.get());
    owning.Add(New<TTracked>("B", &log));
  }
  EXPECT_EQ(log, (DestroyLog{"B", "A"}));
  EXPECT_EQ(held->RefCount(), 1);
  log.clear();
  {
    TCounted counted;
    for (const char* n : {"C", "D"}) counted.Add(New<TTracked>(n, &log));
    counted.Add(held.get());
    counted.SetOnNotify([](TObject*, TTracked* const&, TCollectionNotification) { throw std::runtime_error("handler"); });
  }
  EXPECT_EQ(log, (DestroyLog{"D", "C"}));
  EXPECT_EQ(held->RefCount(), 1);
}
