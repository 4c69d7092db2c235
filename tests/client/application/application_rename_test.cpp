// Renaming an application moves its cache folder to the folder of the new name; a folder
// standing there is put aside until the record is saved or cancelled.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "platform/confined_path.h"

namespace velmoran::test {
namespace {

namespace fs = std::filesystem;

// A folder below the applications root with one file named after its content.
void MakeFolder(const std::string& folder, const std::string& mark) {
  fs::create_directories(folder);
  std::ofstream(folder + "/" + mark) << mark;
}

bool Holds(const std::string& folder, const std::string& mark) { return fs::exists(folder + "/" + mark); }

// The entries of the applications root that are temporary folders of a rename.
size_t TemporaryFolders(const std::string& apps) {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(apps))
    if (entry.path().filename().string().front() == '.') ++n;
  return n;
}

TEST(ApplicationRename, TheFolderMovesWithTheNameAndStaysWhenSaved) {
  const struct {
    const char* name;
    std::string from, to, fromFolder, toFolder;
  } cases[] = {
      {"another name", "Sales.Reports", "Sales.Figures", "Sales/Reports", "Sales/Figures"},
      {"case only: renamed in place", "Sales", "sales", "Sales", "sales"},
      {"into a new parent", "Sales", "Office.Sales", "Sales", "Office/Sales"},
      {"below its old place", "Sales", "Sales.Reports", "Sales", "Sales/Reports"},
      {"above its old place", "Sales.Reports", "Reports", "Sales/Reports", "Reports"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture fx;
    MakeFolder(fx.Apps() + c.fromFolder, "old");
    RefPtr<TApplication> app = fx.Stored(kOrdinaryID, c.from);
    app->SetName(c.to);
    EXPECT_EQ(app->GetName(), c.to);
    EXPECT_TRUE(Holds(fx.Apps() + c.toFolder, "old"));
    app->Save();
    EXPECT_FALSE(app->IsChanged());
    EXPECT_TRUE(Holds(fx.Apps() + c.toFolder, "old"));
    EXPECT_EQ(app->CacheDir(), fx.Apps() + c.toFolder + "/");
    EXPECT_EQ(TemporaryFolders(fx.Apps()), 0u);
  }
}

// The folders made on the way to the new place are the user's alone, whatever the umask.
TEST(ApplicationRename, AFolderMadeOnTheWayIsPrivate) {
  AppFixture fx;
  MakeFolder(fx.Apps() + "Sales", "old");
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales");
  const mode_t oldMask = umask(0);
  app->SetName("Office.Branch.Sales");
  umask(oldMask);
  ASSERT_TRUE(Holds(fx.Apps() + "Office/Branch/Sales", "old"));
  for (const std::string& made : {fx.Apps() + "Office", fx.Apps() + "Office/Branch"}) {
    struct stat st {};
    ASSERT_EQ(lstat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
  }
}

TEST(ApplicationRename, AFolderAtTheNewPlaceIsPutAsideUntilSaveOrCancel) {
  const struct {
    const char* name;
    bool save;
  } cases[] = {{"saved: the folder put aside goes", true}, {"cancelled: both come back", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture fx;
    MakeFolder(fx.Apps() + "Sales", "sales");
    MakeFolder(fx.Apps() + "Office", "office");
    RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales");
    app->SetName("Office");
    EXPECT_TRUE(Holds(fx.Apps() + "Office", "sales"));
    EXPECT_FALSE(fs::exists(fx.Apps() + "Sales"));
    EXPECT_EQ(TemporaryFolders(fx.Apps()), 1u) << "put aside, not deleted";
    if (c.save) {
      app->Save();
      EXPECT_TRUE(Holds(fx.Apps() + "Office", "sales"));
      EXPECT_FALSE(Holds(fx.Apps() + "Office", "office"));
    } else {
      app->Cancel();
      EXPECT_EQ(app->GetName(), "Sales");
      EXPECT_TRUE(Holds(fx.Apps() + "Sales", "sales"));
      EXPECT_TRUE(Holds(fx.Apps() + "Office", "office"));
      EXPECT_FALSE(Holds(fx.Apps() + "Office", "sales"));
    }
    EXPECT_EQ(TemporaryFolders(fx.Apps()), 0u);
  }
}

TEST(ApplicationRename, AFailedSavePutsTheFoldersBack) {
  AppFixture fx;
  MakeFolder(fx.Apps() + "Sales", "sales");
  MakeFolder(fx.Apps() + "Office", "office");
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales");
  app->SetName("Office");
  app->SetDisableSecurity(false);  // the save is refused: no right to write
  EXPECT_ANY_THROW(app->Save());
  EXPECT_TRUE(Holds(fx.Apps() + "Sales", "sales"));
  EXPECT_TRUE(Holds(fx.Apps() + "Office", "office"));
  EXPECT_EQ(TemporaryFolders(fx.Apps()), 0u);
}

TEST(ApplicationRename, TwoRenamesBeforeCancelComeBackInOrder) {
  AppFixture fx;
  MakeFolder(fx.Apps() + "A", "a");
  MakeFolder(fx.Apps() + "B", "b");
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "A");
  app->SetName("B");
  app->SetName("C");
  EXPECT_TRUE(Holds(fx.Apps() + "C", "a"));
  app->Cancel();
  EXPECT_EQ(app->GetName(), "A");
  EXPECT_TRUE(Holds(fx.Apps() + "A", "a"));
  EXPECT_TRUE(Holds(fx.Apps() + "B", "b"));
  EXPECT_FALSE(fs::exists(fx.Apps() + "C"));
}

TEST(ApplicationRename, TheRootIsNeverTouchedEvenWhenItsPathHoldsTheOldName) {
  AppFixture fx;
  // The cache root's own path holds "Sales/" once the root is below a folder of that name.
  const std::string root = fx.cacheRoot.Root() + "Sales/";
  Environment().SetCacheRootDir(root);  // the fixture puts the previous root back
  MakeFolder(fx.Apps() + "Sales", "sales");
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales");
  app->SetName("Office");
  app->Save();
  EXPECT_EQ(fx.Apps(), root + "Apps/");
  EXPECT_TRUE(Holds(root + "Apps/Office", "sales"));
  EXPECT_TRUE(fs::is_directory(root + "Apps"));
}

TEST(ApplicationRename, WithoutAFolderOnlyTheNameChanges) {
  AppFixture fx;
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "Sales");
  app->SetName("Office");
  EXPECT_EQ(app->GetName(), "Office");
  EXPECT_FALSE(fs::exists(fx.Apps() + "Office"));
  // With no folder to move, a name leaving the root is only refused where a folder is
  // needed.
  app->SetName("../x");
  EXPECT_THROW(app->CacheDir(), EPathConfinement);
}

TEST(ApplicationRename, ANewNameLeavingTheRootIsRefusedBeforeAnythingMoves) {
  AppFixture fx;
  MakeFolder(fx.Apps() + "node_modules/pkg", "pkg");
  RefPtr<TApplication> app = fx.Stored(kOrdinaryID, "pkg", "M");
  EXPECT_THROW(app->SetName("../../outside"), EPathConfinement);
  EXPECT_EQ(app->GetName(), "pkg");
  EXPECT_TRUE(Holds(fx.Apps() + "node_modules/pkg", "pkg"));
  EXPECT_FALSE(app->IsChanged());
}

}  // namespace
}  // namespace velmoran::test
