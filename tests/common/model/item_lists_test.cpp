// What the condition, sorting, grouping and summary lists share: items know their list
// until it lets go of them, a change of an item marks the list and fires its event, and
// an item made elsewhere cannot be appended as null.
#include <gtest/gtest.h>

#include "common/model/condition.h"
#include "common/model/grouping.h"
#include "common/model/sorting.h"
#include "common/model/summary.h"

using namespace velmoran;

namespace {

// A list kind and the text property of its items that a test changes.
template <class L, class I, std::string (I::*Get)(), void (I::*Set)(const std::string&)>
struct Kind {
  using List = L;
  using Item = I;
  static void Touch(Item& item) { (item.*Set)((item.*Get)() + "x"); }
};

template <class K>
class ItemListTest : public ::testing::Test {
protected:
  using List = typename K::List;
  using Item = typename K::Item;

  // A new item of the list, as the serializer makes it.
  static RefPtr<Item> NewItem(List& list) { return RefPtr<Item>(dynamic_cast<Item*>(list._Add())); }
};

using Kinds = ::testing::Types<Kind<TCondition, TConditionItem, &TConditionItem::GetLabel, &TConditionItem::SetLabel>,
                               Kind<TSorting, TSortingItem, &TSortingItem::GetField, &TSortingItem::SetField>,
                               Kind<TGrouping, TGroupingItem, &TGroupingItem::GetFieldName, &TGroupingItem::SetFieldName>,
                               Kind<TSummary, TSummaryItem, &TSummaryItem::GetFormat, &TSummaryItem::SetFormat>>;
TYPED_TEST_SUITE(ItemListTest, Kinds);

TYPED_TEST(ItemListTest, ItemChangesMarkTheListAndFireItsEventWithTheList) {
  RefPtr<typename TestFixture::List> list(New<typename TestFixture::List>());
  int changes = 0;
  list->SetOnChange([&](TObject* sender) {
    EXPECT_EQ(sender, static_cast<TObject*>(list.get()));
    ++changes;
  });
  auto item = TestFixture::NewItem(*list);
  EXPECT_EQ(item->Parent(), list.get());
  EXPECT_FALSE(list->IsModified()) << "a new item does not mark";
  TypeParam::Touch(*item);
  EXPECT_TRUE(list->IsModified());
  EXPECT_EQ(changes, 1);
  list->IsModified(false);
  EXPECT_FALSE(list->IsModified());
  EXPECT_EQ(changes, 1) << "clearing the flag fires nothing";
}

TYPED_TEST(ItemListTest, ItemsLeftByTheListForgetIt) {
  RefPtr<typename TestFixture::List> list(New<typename TestFixture::List>());
  auto cleared = TestFixture::NewItem(*list);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
  EXPECT_EQ(cleared->Parent(), nullptr);
  TypeParam::Touch(*cleared);
  EXPECT_FALSE(list->IsModified()) << "a cleared item no longer reaches its list";

  auto outliving = TestFixture::NewItem(*list);
  list = nullptr;
  EXPECT_EQ(outliving->Parent(), nullptr);
  TypeParam::Touch(*outliving);  // must not reach the freed list
}

TEST(ItemListAppendTest, NullItemsAreRefusedWithTheCallersName) {
  RefPtr<TSorting> sorting(New<TSorting>());
  RefPtr<TGrouping> grouping(New<TGrouping>());
  RefPtr<TSummary> summary(New<TSummary>());
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { sorting->Append(nullptr); }, "TSorting.Append needs an item"},
      {[&] { grouping->Append(nullptr); }, "TGrouping.Append needs an item"},
      {[&] { summary->Append(nullptr); }, "TSummary.Append needs an item"},
  };
  for (const auto& [append, message] : cases) {
    try {
      append();
      ADD_FAILURE() << message << ": no error";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message().rfind(message, 0), 0u) << e.Message();
    }
  }
  EXPECT_EQ(sorting->Count() + grouping->Count() + summary->Count(), 0);
}

}  // namespace
