// What deleting a document leaves behind: its cache folder goes with it (a link in its
// place is left alone), and the refusal to delete a document checked out by someone else
// names the record's own class.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/base/base_error.h"
#include "data_records_fixture.h"
#include "support/scoped_cache_root.h"

namespace velmoran::test {
namespace {

namespace fs = std::filesystem;
using Log = std::vector<std::string>;

class TContractRecord : public TDataRecord {
public:
  using TDataRecord::TDataRecord;
};

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

TEST(DataRecordDelete, ADeletedDocumentsCacheFolderGoesWithIt) {
  struct Case {
    const char* name;
    uint32_t flags;
    bool removed;
  };
  const Case cases[] = {{"a document", Flags({dcfDocument}), true}, {"a record without files", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScopedCacheRoot cacheRoot;
    DataRecordsFixture fx(c.flags);
    RefPtr<TDataRecord> r = fx.Stored("d1");
    const fs::path folder = r->CacheDir();
    WriteFile(folder / "sub" / "file.txt", "cached");
    fs::permissions(folder / "sub" / "file.txt", fs::perms::owner_read);  // as a checked-in file is
    r->Delete();
    EXPECT_EQ(fs::exists(folder), !c.removed);
    EXPECT_TRUE(fs::exists(cacheRoot.Root() + "NOTE")) << "the class folder stays";
  }
}

TEST(DataRecordDelete, ALinkInPlaceOfTheFolderIsNotFollowed) {
  testing::ScopedCacheRoot cacheRoot;
  testing::TempDir elsewhere;
  WriteFile(fs::path(elsewhere.path()) / "keep.txt", "keep");
  DataRecordsFixture fx(Flags({dcfDocument}));
  RefPtr<TDataRecord> r = fx.Stored("d1");
  fs::create_directories(cacheRoot.Root() + "NOTE");
  // The record's folder (named by its caption) is a link to a folder inside the cache.
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (cacheRoot.Root() + "NOTE/first").c_str()), 0);
  r->Delete();
  EXPECT_EQ(fx.session.Log(), Log({"/document/delete tid=0 CLS=NOTE ID=d1 unlock=false changedFields=-"}));
  EXPECT_TRUE(fs::exists(fs::path(elsewhere.path()) / "keep.txt"));
  EXPECT_EQ(r->Status(), usDeleted);
}

TEST(DataRecordDelete, TheCheckedOutRefusalNamesTheRecordsClass) {
  DataRecordsFixture fx(Flags({dcfDocument}));
  fx.session.User->SetAdministrator(false);
  RefPtr<TDataRecord> r = New<TContractRecord>(&fx.session, AsDataClassInterface(fx.dataClass.get()), fx.list.get());
  FillStored(*r, "d1");
  fx.list->Append(r.get(), false, true, true);
  r->SetStatus(usUnmodified);
  r->InternalSetValueByIndex(r->IndexOfField("STATUS"), Variant(int32_t{1}), false);
  r->InternalSetValueByIndex(r->IndexOfField("WVERC"), Variant(std::string(32, '9')), false);
  try {
    r->Delete();
    ADD_FAILURE() << "nothing raised";
  } catch (const EClientError& e) {
    EXPECT_EQ(e.Class_(), "TContractRecord");
    EXPECT_EQ(e.Method(), "BeforeDelete");
    EXPECT_EQ(e.Description(), "You cannot delete the document because it is checked out by another user.");
  }
  EXPECT_EQ(fx.session.Log(), Log());
}

}  // namespace
}  // namespace velmoran::test
