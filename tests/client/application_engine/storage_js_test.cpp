// The key-value stores of scripts over a settings storage: typed values, defaults, the key
// that a local store never removes, and an application's keys kept apart by their prefix.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "client/script_api/system/storage_js.h"
#include "common/base/date_time.h"
#include "common/services/session_settings.h"

using namespace velmoran;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// The tests run a TStorageJS over a TSessionSettings and compare what the wrapper answers with
// what the backing store holds. The wrapper puts its prefix before a key on the way in and takes
// it off again when it lists keys. Keeping the backing store beside the wrapper therefore shows
// the full names, and two wrappers over one store show whether their keys stay apart. Store
// identity per application and a wrapper with a null store are checked on their own.
RefPtr<ISettingsStorage> NewStore() { return RefPtr<ISettingsStorage>(New<TSessionSettings>()); }

RefPtr<TStorageJS> NewWrapper(const RefPtr<ISettingsStorage>& store, const std::string& prefix, bool local) {
  return RefPtr<TStorageJS>(New<TStorageJS>(store, prefix, local));
}

TEST(StorageJS, ValuesAndDefaultsKeepTheirTypes) {
  RefPtr<TStorageJS> store = NewWrapper(NewStore(), "", false);
  const struct {
    const char* key;
    Variant value;
  } cases[] = {
      {"count", Variant(int32_t{42})},
      {"ratio", Variant(2.5)},
      {"enabled", Variant(true)},
      {"when", Variant::FromDate(EncodeDateTime(2026, 1, 2, 3, 4, 5, 678))},
      {"text", Variant(std::string("grün"))},
  };
  // All values are written before the first is read, so a write that disturbed another key would
  // show.
  for (const auto& c : cases) store->SetItem(c.key, c.value);
  for (const auto& c : cases) {
    const Variant back = store->GetItem(c.key, Variant());
    // The type is checked apart from the value, so a number that came back as text fails here
    // whatever the comparison of variants makes of it.
    EXPECT_EQ(back.Type(), c.value.Type()) << c.key;
    EXPECT_TRUE(back == c.value) << c.key;
  }
  // A missing key answers the default as given, never as a text read in its place.
  const Variant fallback = store->GetItem("missing", Variant(int32_t{7}));
  EXPECT_EQ(fallback.Type(), Variant(int32_t{7}).Type());
  EXPECT_EQ(fallback.AsInteger(), 7);
  EXPECT_TRUE(store->GetItem("missing", Variant()).IsEmpty());
}

TEST(StorageJS, OnlyALocalStoreKeepsTheComponentPositions) {
  for (const bool local : {true, false}) {
    RefPtr<ISettingsStorage> backing = NewStore();
    // The value goes straight into the backing store, so RemoveItem is the only wrapper call that
    // can decide whether it stays.
    backing->SetValue("UI.ComponentsPositions", Variant(std::string("kept")));
    NewWrapper(backing, "", local)->RemoveItem("UI.ComponentsPositions");
    EXPECT_EQ(backing->ValueExists("UI.ComponentsPositions"), local) << local;
  }
}

TEST(StorageJS, AnApplicationSeesAndClearsOnlyItsOwnKeys) {
  RefPtr<ISettingsStorage> backing = NewStore();
  backing->SetValue("Global", Variant(std::string("g")));
  RefPtr<TStorageJS> mine = NewWrapper(backing, "Demo.Mine.", true);
  RefPtr<TStorageJS> other = NewWrapper(backing, "Demo.Other.", true);
  mine->SetItem("color", Variant(std::string("green")));
  mine->SetItem("size", Variant(int32_t{3}));
  other->SetItem("color", Variant(std::string("red")));
  EXPECT_THAT(mine->Keys(), UnorderedElementsAre("color", "size"));
  EXPECT_THAT(other->Keys(), ElementsAre("color"));
  EXPECT_EQ(other->GetItem("color", Variant()).AsString(), "red");
  // Prefix and key are joined as they are: "Demo.Mine." and "color" give "Demo.Mine.color". The
  // dot belongs to the prefix.
  EXPECT_EQ(backing->GetValue("Demo.Mine.color").AsString(), "green");

  mine->Clear();
  EXPECT_TRUE(mine->Keys().empty());
  EXPECT_EQ(other->GetItem("color", Variant()).AsString(), "red") << "another application's key stays";
  EXPECT_TRUE(backing->ValueExists("Global"));

  // Without a prefix the whole store is listed and cleared.
  RefPtr<TStorageJS> whole = NewWrapper(backing, "", true);
  EXPECT_THAT(whole->Keys(), UnorderedElementsAre("Global", "Demo.Other.color"));
  whole->Clear();
  EXPECT_TRUE(backing->Identifiers().empty());
}

TEST(StorageJS, TwoApplicationsHaveTheirOwnSessionStores) {
  RefPtr<ISettingsStorage> first = TSessionStorageJS::ApplicationStore("Demo.First");
  RefPtr<ISettingsStorage> second = TSessionStorageJS::ApplicationStore("Demo.Second");
  EXPECT_NE(first, second);
  EXPECT_EQ(TSessionStorageJS::ApplicationStore("Demo.First"), first) << "kept for the process";
  EXPECT_NE(TSessionStorageJS::ApplicationStore("demo.first"), first) << "names compare exactly";
}

TEST(StorageJS, WithoutAStoreNothingHappens) {
  RefPtr<TStorageJS> none = NewWrapper(RefPtr<ISettingsStorage>(), "", false);
  none->SetItem("a", Variant(int32_t{1}));
  // Unlike a missing key in a real store, a missing store does not even answer the given default:
  // 2 goes in, empty comes out.
  EXPECT_TRUE(none->GetItem("a", Variant(int32_t{2})).IsEmpty());
  EXPECT_TRUE(none->Keys().empty());
  none->Clear();
  none->RemoveItem("a");
}

}  // namespace
