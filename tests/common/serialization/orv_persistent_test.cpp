/*
 * Checks that a persistent object tells the objects it owns about a running load, and that its
 * string and file helpers keep text and old content right. The document's setter asks its child
 * for the state in the middle of a read, since the state is gone afterwards. A second holder class
 * publishes a plain collection, to show how a list property is written, replaced and cleared.
 */
#include "common/serialization/orv_persistent.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/containers/collection.h"
#include "common/serialization/object_serializer.h"
#include "common/serialization/serialization_helpers.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

constexpr TSerializationOptions kRead = soPreferText | soJSON;

// A persistent document whose setter records what an owned object sees during a load.
class TDoc : public TOrvPersistent {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  TDoc() : child(this) {}

  const std::string& GetTitle() const { return fTitle; }
  void SetTitle(std::string title) {
    fTitle = std::move(title);
    // The child is asked here, while the document is being read, and answers from its owner's
    // state. A direct call of this setter outside a load stores false in both.
    childLoading = child.IsLoading();
    childSaving = child.IsSaving();
  }

  TOrvPersistent child;  // owned; its owner is the document
  bool childLoading = false;
  bool childSaving = false;

private:
  std::string fTitle;
};

const TPropertyTable& TDoc::PropertyTable() {
  static const TPropertyTable table(&TOrvPersistent::PropertyTable(),
                                    {Property<&TDoc::GetTitle, &TDoc::SetTitle>("title")});
  return table;
}

using velmoran::testing::TempDir;

std::string ReadWholeFile(const std::string& name) { return velmoran::testing::ReadFileText(name); }

// A collection item with one published property.
class TEntry : public TCollectionItem, public virtual IPublished {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  using TCollectionItem::TCollectionItem;
  int32_t n = 0;
};

const TPropertyTable& TEntry::PropertyTable() {
  // No parent table is given, so "n" is the only member written for an entry.
  static const TPropertyTable table(nullptr, {Property<&TEntry::n>("n")});
  return table;
}

class THolder : public TOrvPersistent {
public:
  VELMORAN_PUBLISHED_PROPERTIES
  THolder() : entries([](TCollection* c) { return new TEntry(c); }) {}
  // The factory passed in the constructor makes TEntry objects, which is what allows the tests to
  // static_cast the items.
  TCollection entries;
};

const TPropertyTable& THolder::PropertyTable() {
  static const TPropertyTable table(nullptr, {Property<&THolder::entries>("entries")});
  return table;
}

}  // namespace

TEST(OrvPersistentTest, OwnedObjectsSeeTheLoad) {
  TDoc doc;
  doc.FromString(R"({"title":"t"})", kRead);
  EXPECT_EQ(doc.GetTitle(), "t");
  EXPECT_TRUE(doc.childLoading);
  EXPECT_FALSE(doc.childSaving);
  EXPECT_FALSE(doc.IsLoading());
  EXPECT_FALSE(doc.child.IsLoading());

  // A failed load lowers the count again.
  EXPECT_THROW(doc.FromString(R"({"title":)", kRead), ESerializationError);
  // The text above ends after the colon, so the read throws; the count must drop during that exit
  // as well.
  EXPECT_FALSE(doc.IsLoading());

  // Nested loads: the outer one keeps IsLoading true.
  doc.SetLoading(true);
  // Raises the count from 1 to 2 and back to 1, so the document still reports loading until the
  // call below brings it to 0.
  doc.FromString(R"({"title":"u"})", kRead);
  EXPECT_TRUE(doc.IsLoading());
  doc.SetLoading(false);
  EXPECT_FALSE(doc.IsLoading());
}

TEST(OrvPersistentTest, TextHelpersKeepUtf8Bytes) {
  TDoc doc;
  doc.SetTitle("\xC3\xA9");
  const std::string pretty = doc.ToString(kRead | soPrettyJSON);
  EXPECT_NE(pretty.find("\xC3\xA9"), std::string::npos);  // the two bytes of the letter
  EXPECT_EQ(doc.ToString(kRead), R"({"title":"\u00E9"})");
  TDoc back;
  back.FromString(pretty, kRead);
  EXPECT_EQ(back.GetTitle(), "\xC3\xA9");
}

TEST(OrvPersistentTest, Files) {
  TempDir dir;
  const std::string name = (dir / "doc.json");
  {
    std::ofstream out(name, std::ios::binary);
    // The saved text is far shorter than these 100000 characters, so any remainder of them would
    // break the exact comparison below.
    out << std::string(100000, 'x');  // longer than what is saved
  }
  TDoc doc;
  doc.SetTitle("saved");
  doc.SaveToFile(name, kRead);
  EXPECT_EQ(ReadWholeFile(name), R"({"title":"saved"})");
  TDoc back;
  back.LoadFromFile(name, kRead);
  EXPECT_EQ(back.GetTitle(), "saved");
  EXPECT_THROW(back.LoadFromFile((dir / "missing.json"), kRead), EFOpenError);
  // The open fails before anything is read: no loading count is left behind and the title from the
  // earlier load stays.
  EXPECT_FALSE(back.IsLoading());
  EXPECT_EQ(back.GetTitle(), "saved");
}

TEST(OrvPersistentTest, CollectionPropertyIsAList) {
  THolder holder;
  static_cast<TEntry*>(holder.entries.Add())->n = 1;
  static_cast<TEntry*>(holder.entries.Add())->n = 2;
  const std::string text = holder.ToString(kRead);
  EXPECT_EQ(text, R"({"entries":[{"n":1},{"n":2}]})");
  THolder back;
  // This stale entry must not survive the load: a present list replaces the items, so the count is
  // 1 and not 2.
  back.entries.Add();
  back.FromString(R"({"entries":[{"n":5}]})", kRead);
  ASSERT_EQ(back.entries.Count(), 1);
  EXPECT_EQ(static_cast<TEntry*>(back.entries.GetItem(0))->n, 5);
  // A missing property is reset and not kept, which for a collection means that it is emptied.
  back.FromString("{}", kRead);
  EXPECT_EQ(back.entries.Count(), 0);
}
