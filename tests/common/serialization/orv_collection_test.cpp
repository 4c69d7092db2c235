/*
 * Checks how an owned collection saves and loads itself, and which loading, saving and destroying
 * states its items see through their parents. The items record those states inside their own
 * setter, getter and destructor, because the states are back to false once the outer call returns.
 * Several tests fill a collection, send it through a stream, string or file, and then compare
 * contents and recorded flags. Others raise the loading counter by hand, and each raise is paired
 * with a lowering before the final checks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "common/serialization/orv_collection.h"
#include "common/serialization/serialization_helpers.h"

using namespace velmoran;

namespace {

constexpr TSerializationOptions kJson = soPreferText | soJSON;

// An item that notes what the chain reports while its properties are set and read.
class TNamedItem : public TOrvCollectionItem, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  using TOrvCollectionItem::TOrvCollectionItem;
  ~TNamedItem() override {
    // Runs in the item's own destructor body, while its base part still exists and can be asked
    // for its state. The pointer stays null for items that are not logged.
    if (destroyLog) destroyLog->push_back(IsDestroying());
  }

  std::string GetName() const {
    // Accumulates with "or", so a later call outside a save cannot erase an earlier true. The
    // field is mutable because the getter is const.
    sawSaving = sawSaving || IsSaving();
    return name;
  }
  void SetName(std::string v) {
    // Unlike the saving flag, these two are overwritten by each call and describe the latest set
    // only.
    sawLoading = IsLoading();
    sawSavingWhileLoading = IsSaving();
    name = std::move(v);
  }
  void Assign(TPersistent* source) override {
    auto* other = dynamic_cast<TNamedItem*>(source);
    // Copies content only: the recorded flags and the log pointer stay with the target. A null
    // source or one of another class goes to the base method.
    if (!other) return TOrvCollectionItem::Assign(source);
    name = other->name;
    rank = other->rank;
  }

  std::string name;
  int32_t rank = 0;
  mutable bool sawSaving = false;
  bool sawLoading = false;
  bool sawSavingWhileLoading = false;
  std::vector<bool>* destroyLog = nullptr;
};

const TPropertyTable& TNamedItem::PropertyTable() {
  // Built once, on the first call. The order of the entries is the order of the members in the
  // written text, which the tests compare literally.
  static const TPropertyTable table(nullptr, {
      Property<&TNamedItem::GetName, &TNamedItem::SetName>("name"),
      Property<&TNamedItem::rank>("rank"),
  });
  return table;
}

using TNamedItems = TOrvCollection<TNamedItem>;

// A persistent object holding a collection as a published property.
class THolder : public TOrvPersistent {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  THolder() : items(this) {}
  TNamedItems items;
};

const TPropertyTable& THolder::PropertyTable() {
  static const TPropertyTable table(&TOrvPersistent::PropertyTable(), {Property<&THolder::items>("items")});
  return table;
}

void Fill(TNamedItems& c, std::initializer_list<std::pair<const char*, int32_t>> items) {
  // Writes the fields directly and so bypasses SetName; a true sawLoading can then only come from
  // a real read.
  for (const auto& [name, rank] : items) {
    TNamedItem* i = c.Add();
    i->name = name;
    i->rank = rank;
  }
}

}  // namespace

TEST(OrvCollectionTest, LoadReplacesAndAnEmptyStreamKeeps) {
  for (TSerializationOptions options : {kJson, TSerializationOptions(soBinary), TSerializationOptions(soXML)}) {
    SCOPED_TRACE(options);
    TNamedItems source;
    Fill(source, {{"a", 1}, {"b", 2}});
    TMemoryStream m;
    source.SaveToStream(m, options);

    TNamedItems target;
    Fill(target, {{"old", 9}});
    TMemoryStream empty;
    target.LoadFromStream(empty, options);
    ASSERT_EQ(target.Count(), 1);
    EXPECT_EQ(target[0]->name, "old");

    // Rewinds so that the load starts at the first saved byte. With nothing left to read, the
    // stream would look like the empty one above and "old" would stay.
    m.SetPosition(0);
    target.LoadFromStream(m, options);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_EQ(target[1]->name, "b");
    EXPECT_EQ(target[1]->rank, 2);
    EXPECT_TRUE(target[1]->sawLoading);
    EXPECT_FALSE(target.IsLoading());
  }
}

TEST(OrvCollectionTest, JsonTextIsABareArray) {
  TNamedItems c;
  Fill(c, {{"a", 1}});
  EXPECT_EQ(c.ToString(kJson), R"([{"name":"a","rank":1}])");
}

TEST(OrvCollectionTest, ItemsReportLoadingDuringFromString) {
  TNamedItems c;
  c.FromString(R"([{"name":"x"},{"name":"y"}])", kJson);
  ASSERT_EQ(c.Count(), 2);
  for (TNamedItem* item : c) {
    EXPECT_TRUE(item->sawLoading);
    EXPECT_FALSE(item->sawSavingWhileLoading);
  }
  EXPECT_FALSE(c[0]->IsLoading());
  // The counter nests and is also restored when the read fails.
  c.SetLoading(true);
  EXPECT_TRUE(c[0]->IsLoading());
  c.SetLoading(false);
  // The text "x" cannot become the integer rank, so the read stops halfway. The next check needs
  // the counter lowered on that path too.
  EXPECT_THROW(c.FromString("[{\"rank\":\"x\"}]", kJson), EConvertError);
  EXPECT_FALSE(c.IsLoading());
}

TEST(OrvCollectionTest, ItemSeesItsParentsSave) {
  THolder holder;
  Fill(holder.items, {{"a", 1}});
  EXPECT_EQ(holder.ToString(kJson), R"({"items":[{"name":"a","rank":1}]})");
  // Only the ToString call above can have set this flag. It was started on the holder, so the item
  // learned of it through the collection's parent.
  EXPECT_TRUE(holder.items[0]->sawSaving);
  EXPECT_FALSE(holder.items[0]->IsSaving());
  // A load through the parent reaches the items too.
  holder.FromString(R"({"items":[{"name":"z"}]})", kJson);
  ASSERT_EQ(holder.items.Count(), 1);
  EXPECT_TRUE(holder.items[0]->sawLoading);
  EXPECT_EQ(holder.items.Parent(), &holder);
  EXPECT_EQ(holder.items[0]->Parent(), &holder.items);
}

TEST(OrvCollectionTest, ItemWithoutCollectionAsksItsParent) {
  THolder holder;
  // The cast selects the constructor that takes a plain parent instead of a collection.
  TNamedItem loose(static_cast<TObject*>(&holder));
  EXPECT_EQ(loose.Parent(), &holder);
  EXPECT_FALSE(loose.IsLoading());
  holder.SetLoading(true);
  EXPECT_TRUE(loose.IsLoading());
  holder.SetLoading(false);
  TNamedItem orphan(static_cast<TObject*>(nullptr));
  EXPECT_FALSE(orphan.IsLoading());
  EXPECT_FALSE(orphan.IsDestroying());
}

TEST(OrvCollectionTest, ObjectOwnedByAnItemSeesTheCollectionsLoad) {
  THolder holder;
  Fill(holder.items, {{"a", 1}});
  // Builds a chain of four: this object, the item, the collection, the holder. Raising the counter
  // at either of the two upper links must be visible at the bottom.
  TOrvPersistent owned(holder.items[0]);
  EXPECT_FALSE(owned.IsLoading());
  holder.items.SetLoading(true);
  EXPECT_TRUE(owned.IsLoading());
  holder.items.SetLoading(false);
  holder.SetLoading(true);  // the collection's own parent
  EXPECT_TRUE(owned.IsLoading());
  EXPECT_FALSE(owned.IsSaving());
  holder.SetLoading(false);
  EXPECT_FALSE(owned.IsLoading());
}

TEST(OrvCollectionTest, SortMovesContent) {
  TNamedItems c;
  Fill(c, {{"c", 3}, {"a", 1}, {"b", 2}});
  TNamedItem* first = c[0];
  // A negative result puts x first: ranks 1 and 3 give -2. Subtraction is fine for such small
  // ranks but could overflow for distant ones.
  c.Sort([](TNamedItem* x, TNamedItem* y) { return x->rank - y->rank; });
  EXPECT_EQ(c[0], first);  // the same object, now holding the smallest content
  EXPECT_EQ(c[0]->name, "a");
  EXPECT_EQ(c[1]->name, "b");
  EXPECT_EQ(c[2]->name, "c");
  TNamedItem replacement(static_cast<TObject*>(nullptr));
  replacement.name = "r";
  c.Set(1, &replacement);
  EXPECT_EQ(c[1]->name, "r");
}

TEST(OrvCollectionTest, EnumeratorAndEmptiness) {
  TNamedItems c;
  EXPECT_TRUE(c.IsEmpty());
  auto e = c.GetEnumerator();
  EXPECT_FALSE(e.MoveNext());
  Fill(c, {{"a", 1}, {"b", 2}});
  auto f = c.GetEnumerator();
  std::string names;
  while (f.MoveNext()) names += f.GetCurrent()->name;
  EXPECT_EQ(names, "ab");
  EXPECT_FALSE(c.IsEmpty());
}

TEST(OrvCollectionTest, ItemsAreFreedWhileTheCollectionIsDestroying) {
  std::vector<bool> log;
  {
    TNamedItems c;
    Fill(c, {{"a", 1}, {"b", 2}});
    // The log is declared outside the inner block because the item destructors still write to it
    // when the collection goes away.
    for (TNamedItem* i : c) i->destroyLog = &log;
    EXPECT_FALSE(c[0]->IsDestroying());
  }
  EXPECT_EQ(log, (std::vector<bool>{true, true}));
}

TEST(OrvCollectionTest, Files) {
  const std::string path = (std::filesystem::temp_directory_path() / "velmoran_orv_collection_test.json").string();
  {
    // Leaves 1000 blanks in the file, so a save that did not cut the old content would fail the
    // size check below. The inner block closes this stream before the file is opened again.
    TBufferedFileStream longer(path, fmCreate);
    longer.WriteBuffer(std::string(1000, ' '));
    longer.FlushBuffer();
  }
  TNamedItems c;
  Fill(c, {{"a", 1}});
  c.SaveToFile(path, kJson);
  EXPECT_EQ(std::filesystem::file_size(path), c.ToString(kJson).size());
  TNamedItems d;
  d.LoadFromFile(path, kJson);
  ASSERT_EQ(d.Count(), 1);
  EXPECT_EQ(d[0]->name, "a");
  std::remove(path.c_str());
  // The file is gone now. The failed open must come before the collection is touched, so its one
  // item remains.
  EXPECT_THROW(d.LoadFromFile(path, kJson), EFOpenError);
  EXPECT_EQ(d.Count(), 1);
}
