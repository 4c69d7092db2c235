/*
 * Checks, on real files in a temporary folder, what the cache and its cleaner delete and what they
 * leave alone. A test builds a CacheFixture, makes files, calls the code, then asks the disk
 * through Exists, which looks at a link itself, or the registry through Marks. The cleaner tests
 * build a TWatchedCleaner of their own over the same cache and registry path and call CleanUp
 * directly. Ages count back from the fixed kNow, so they do not depend on the day the tests run.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/base/date_time.h"
#include "common/services/cache.h"
#include "common/services/cache_fixture.h"
#include "common/services/cache_folders.h"
#include "platform/exception.h"
#include "platform/registry.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;
namespace fs = std::filesystem;
using velmoran::testing_support::Age;
using velmoran::testing_support::CacheFixture;
using velmoran::testing_support::Exists;
using velmoran::testing_support::MakeFile;
using velmoran::testing_support::NowOfTests;

// The last write time is set to the millisecond, also before 1970, on the path itself: a
// link gets the time, its target keeps its own.
TEST(LastWriteTimeUTC, IsSetToTheMillisecondOnThePathItself) {
  TempDir dir;
  const std::string file = dir / "f.txt", link = dir / "link";
  WriteFileText(file, "x");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  // The second case is 1 ms before the epoch, a JS time of -1, which a conversion that rounds
  // toward zero would miss. The epoch stands last because the file must still hold it when the
  // link is tested below.
  const TDateTime cases[] = {EncodeDateTime(2026, 1, 5, 10, 20, 30, 123), EncodeDateTime(1969, 12, 31, 23, 59, 59, 999),
                             EncodeDateTime(1970, 1, 1, 0, 0, 0, 0)};
  for (const TDateTime utc : cases) {
    SetLastWriteTimeUTC(file, utc);
    TDateTime read = 0;
    ASSERT_TRUE(LastWriteTimeUTC(file, read));
    EXPECT_EQ(DateTimeToJSTime(read), DateTimeToJSTime(utc)) << DateTimeToJSTime(utc);
  }
  SetLastWriteTimeUTC(link, EncodeDateTime(2001, 2, 3, 4, 5, 6, 7));
  TDateTime linkTime = 0, fileTime = 0;
  ASSERT_TRUE(LastWriteTimeUTC(link, linkTime));
  ASSERT_TRUE(LastWriteTimeUTC(file, fileTime));
  EXPECT_EQ(DateTimeToJSTime(linkTime), DateTimeToJSTime(EncodeDateTime(2001, 2, 3, 4, 5, 6, 7)));
  EXPECT_EQ(DateTimeToJSTime(fileTime), DateTimeToJSTime(EncodeDateTime(1970, 1, 1, 0, 0, 0, 0)));
  EXPECT_THROW(SetLastWriteTimeUTC(dir / "missing", EncodeDateTime(2001, 2, 3, 4, 5, 6, 7)), EInOutError);
}

// Without force the read-only bit decides: a read-only file goes, a writable one stays and keeps
// its folders. The result tells whether the folder is gone, so the one column also gives the
// expected result.
TEST(ClearCacheDirectories, WritableFilesStayWithoutForce) {
  const struct {
    const char* name;
    bool readOnly;
    bool force;
    bool gone;
  } cases[] = {
      {"writable, no force", false, false, false},
      {"writable, forced", false, true, true},
      {"read-only, no force", true, false, true},
      {"read-only, forced", true, true, true},
  };
  for (const auto& c : cases) {
    CacheFixture f;
    const std::string folder = f.root + "/ID1";
    // One level down, so that a kept file has to hold both sub and ID1 and turn the outer result
    // false.
    MakeFile(folder + "/sub/file.bin", c.readOnly);
    EXPECT_EQ(f.cache.ClearCacheDirectories(folder, c.force), c.gone) << c.name;
    EXPECT_EQ(Exists(folder + "/sub/file.bin"), !c.gone) << c.name;
    EXPECT_EQ(Exists(folder), !c.gone) << c.name;
  }
}

TEST(ClearCacheDirectories, ExcludedFoldersAreLeftAlone) {
  CacheFixture f;
  MakeFile(f.root + "/Classes/def.xml", true);
  MakeFile(f.root + "/Other/file.bin", true);
  f.cache.Exclude(f.root + "/classes/");  // with a final delimiter, another letter case
  f.cache.Exclude(f.root + "/Classes");   // already there

  EXPECT_FALSE(f.cache.ClearCacheDirectories(f.root + "/Classes", true));
  EXPECT_TRUE(Exists(f.root + "/Classes/def.xml"));
  // Below a cleared folder too: the excluded one and so its parent stay.
  EXPECT_FALSE(f.cache.ClearCacheDirectories(f.root, true));
  EXPECT_TRUE(Exists(f.root + "/Classes/def.xml"));
}

TEST(ClearCacheDirectories, SymbolicLinksAreNeverFollowed) {
  CacheFixture f;
  const std::string outside = f.dir / "outside";
  // Read-only, and the clearing below is forced, so this file survives only if the links are not
  // entered.
  MakeFile(outside + "/precious.txt", true);
  fs::create_directories(f.root + "/ID1");
  fs::create_directory_symlink(outside, f.root + "/ID1/link");
  fs::create_directory_symlink(outside, f.root + "/ID2");

  // A link as the folder to clear is not entered.
  EXPECT_FALSE(f.cache.ClearCacheDirectories(f.root + "/ID2", true));
  // A link inside goes as a link.
  EXPECT_TRUE(f.cache.ClearCacheDirectories(f.root + "/ID1", true));
  EXPECT_FALSE(Exists(f.root + "/ID1"));
  EXPECT_TRUE(Exists(outside + "/precious.txt"));
}

TEST(ClearCacheDirectories, AnEmptyPathFailsTheAssertion) {
  CacheFixture f;
  try {
    f.cache.ClearCacheDirectories("", true);
    FAIL();
  } catch (const EAssertionFailed& e) {
    // rfind from position 0 can match only at the beginning, so the message may go on after this
    // text.
    EXPECT_EQ(e.Message().rfind("Dir path is empty in ClearCacheDirectories", 0), 0u) << e.Message();
  }
}

TEST(Cache, DeleteDataAndClearActOnlyWhileEnabled) {
  CacheFixture f;
  // Read-only, so that the unforced DeleteData can remove it once the cache is enabled; the same
  // call changes nothing before that.
  MakeFile(f.root + "/ID1/a.bin", true);
  f.cache.DeleteData(f.root + "/ID1", false);
  f.cache.Clear();
  EXPECT_TRUE(Exists(f.root + "/ID1/a.bin"));

  f.cache.SetEnabled(true);
  f.cache.DeleteData(f.root + "/ID1", false);
  EXPECT_FALSE(Exists(f.root + "/ID1"));
  MakeFile(f.root + "/ID2/b.bin", true);
  // Made and aged beside the watched temporary folder, then moved in: the cleaner's thread
  // must not meet it with the real clock's time, older than the tests' "now".
  MakeFile(f.dir / "fresh.tmp");
  fs::rename(f.dir / "fresh.tmp", f.temp + "/fresh.tmp");
  f.cache.Clear();  // the forced pass empties the temporary folder, then the root goes
  EXPECT_FALSE(Exists(f.temp + "/fresh.tmp"));
  EXPECT_FALSE(Exists(f.root));
  f.cache.SetEnabled(false);
}

TEST(Cache, DeleteDataLeavesLinksAndTheWorkingFolderAlone) {
  CacheFixture f;
  const std::string outside = f.dir / "outside";
  MakeFile(outside + "/precious.txt", true);
  fs::create_directory_symlink(outside, f.root + "/ID1");
  const fs::path previous = fs::current_path();
  // An empty path taken as relative would now mean the folder with precious.txt, and the delete is
  // forced.
  fs::current_path(outside);
  f.cache.SetEnabled(true);
  f.cache.DeleteData(f.root + "/ID1", true);
  f.cache.DeleteData("", true);  // no cache folder: not the working folder
  f.cache.SetEnabled(false);
  // The working folder belongs to the whole process, so it is put back before the fixture's
  // folders go.
  fs::current_path(previous);
  EXPECT_TRUE(Exists(outside + "/precious.txt"));
  EXPECT_TRUE(Exists(f.root + "/ID1"));
}

// One pass of the cleaner over the temporary folder, its clock at kNow and the lifetime
// 30 minutes.
TEST(WatchedCleaner, TemporaryContentAgesOutAfterItsLifetime) {
  CacheFixture f;
  const std::string outside = f.dir / "outside";
  MakeFile(outside + "/old.txt", false, 120);
  // Ages are in minutes against the lifetime of 30, so 31 and 29 stand on either side of the
  // limit. The read-only bit does not matter here: the file 1 minute old stays, although an
  // unforced ClearCacheDirectories would take it.
  const struct {
    const char* path;
    int age;
    bool gone;
  } files[] = {
      {"/old.tmp", 31, true},
      {"/recent.tmp", 29, false},
      {"/readonly-recent.tmp", 1, false},
      {"/mixed/old.bin", 45, true},
      {"/mixed/new.bin", 5, false},
      {"/allold/deep/a.bin", 60, true},
  };
  for (const auto& file : files) MakeFile(f.temp + file.path, false, file.age);
  fs::permissions(f.temp + "/readonly-recent.tmp", fs::perms::owner_write, fs::perm_options::remove);
  fs::create_directory_symlink(outside, f.temp + "/link");
  // Set after the files and the link exist, since adding an entry renews its folder's last write.
  // At 40 minutes the folders are past the lifetime themselves, so mixed stays only because of its
  // new file.
  for (const char* folder : {"/mixed", "/allold/deep", "/allold", "/link"}) Age(f.temp + folder, 40);

  TWatchedCleaner cleaner(&f.cache, f.registry, NowOfTests);
  cleaner.AddWatch(f.temp, true, kUseLifetime);
  cleaner.CleanUp(false);

  for (const auto& file : files) EXPECT_EQ(Exists(f.temp + file.path), !file.gone) << file.path;
  EXPECT_TRUE(Exists(f.temp + "/mixed")) << "a newer file keeps its folder";
  EXPECT_FALSE(Exists(f.temp + "/allold"));
  EXPECT_FALSE(Exists(f.temp + "/link"));
  EXPECT_TRUE(Exists(outside + "/old.txt")) << "the link's target is not entered";
}

TEST(WatchedCleaner, ResponseTimesOfWatches) {
  // A content watch goes by the file, here 5 minutes old: a time of 0 removes it, 10 keeps it, and
  // the watch stays either way. A folder watch goes by the folder: at 11 minutes against 10 it is
  // deleted with its newer file and the watch ends; at 9 everything stays.
  const struct {
    const char* name;
    bool content;
    uint16_t responseTime;
    int folderAge;
    bool fileGone;
    bool watchKept;
  } cases[] = {
      {"content, due at once", true, 0, 0, true, true},
      {"content, 10 minutes, file 5 old", true, 10, 0, false, true},
      {"folder, older than its time", false, 10, 11, true, false},
      {"folder, newer than its time", false, 10, 9, false, true},
      {"folder, lifetime", false, kUseLifetime, 31, true, false},
  };
  for (const auto& c : cases) {
    CacheFixture f;
    const std::string folder = f.root + "/watched";
    MakeFile(folder + "/file.bin", true, 5);
    // Has to follow MakeFile, which renews the folder's time by adding the file.
    Age(folder, c.folderAge);
    TWatchedCleaner cleaner(&f.cache, f.registry, NowOfTests);
    cleaner.AddWatch(folder, c.content, c.responseTime);
    cleaner.CleanUp(false);
    EXPECT_EQ(Exists(folder + "/file.bin"), !c.fileGone) << c.name;
    EXPECT_EQ(cleaner.Watches().size(), c.watchKept ? 1u : 0u) << c.name;
  }
}

TEST(WatchedCleaner, WatchListEntriesEndWithADelimiter) {
  CacheFixture f;
  TWatchedCleaner cleaner(&f.cache, f.registry, NowOfTests);
  cleaner.AddWatch("", true, 0);  // would stand for the root of the file system
  cleaner.AddWatch(f.root + "/A", false, 7);
  cleaner.AddWatch(f.root + "/B/", true, kUseLifetime);
  ASSERT_EQ(cleaner.Watches().size(), 2u);
  EXPECT_EQ(cleaner.Watches()[0].Folder, f.root + "/A/");
  // The tag holds the response time in the high 16 bits and the content flag in bit 0: 7 without
  // content is 0x00070000, kUseLifetime with content is 0xFFFF0001.
  EXPECT_EQ(cleaner.Watches()[0].Tag, 7u << 16);
  EXPECT_EQ(cleaner.Watches()[1].Tag, 0xFFFF0001u);
  // RemoveWatch adds no delimiter but ignores letter case, so /a finds nothing and /a/ removes the
  // entry /A/.
  cleaner.RemoveWatch(f.root + "/a");  // not the entry's text
  cleaner.RemoveWatch(f.root + "/a/");
  ASSERT_EQ(cleaner.Watches().size(), 1u);
  EXPECT_EQ(cleaner.Watches()[0].Folder, f.root + "/B/");
}

TEST(Cache, MarkingWhileDisabledWritesNothing) {
  CacheFixture f;
  const std::string file = f.root + "/locked.bin";
  MakeFile(file);
  f.cache.AddWatch(file, true, false, 0);
  f.cache.AddWatch(f.root, false, true, 0);
  EXPECT_TRUE(f.Marks().empty());
  EXPECT_TRUE(Exists(file));
}

TEST(WatchedCleaner, MarksForRemovalAreRetriedByEachPass) {
  CacheFixture f;
  const std::string file = f.root + "/locked.bin";
  MakeFile(file);
  TWatchedCleaner cleaner(&f.cache, f.registry, NowOfTests);
  cleaner.MarkForRemoval(file);
  cleaner.MarkForRemoval(f.root);  // a folder is never deleted here
  cleaner.MarkForRemoval(f.root + "/gone.bin");
  cleaner.MarkForRemoval(f.root + "/gone.bin");
  cleaner.UnmarkForRemoval(f.root + "/gone.bin");
  // Marking gone.bin twice makes one entry, since a single unmark removes it.
  EXPECT_EQ(f.Marks(), (std::vector<std::string>{file, f.root}));

  cleaner.CleanUp(false);
  EXPECT_FALSE(Exists(file));
  EXPECT_TRUE(Exists(f.root));
  // A mark is dropped once its file is deleted, and the folder's mark goes too although the folder
  // stays.
  EXPECT_TRUE(f.Marks().empty());
}

TEST(WatchedCleaner, AMarkStaysWhileItsFileCannotBeDeleted) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  CacheFixture f;
  const std::string file = f.root + "/held/file.bin";
  MakeFile(file);
  // Deleting a file needs write permission on its folder, not on the file, so this makes the
  // removal fail.
  fs::permissions(f.root + "/held", fs::perms::owner_write, fs::perm_options::remove);
  TWatchedCleaner cleaner(&f.cache, f.registry, NowOfTests);
  cleaner.MarkForRemoval(file);
  // Two passes show that a failed try neither drops the mark nor adds a second one.
  for (int pass = 0; pass < 2; ++pass) {
    cleaner.CleanUp(false);
    EXPECT_TRUE(Exists(file));
    EXPECT_EQ(f.Marks(), std::vector<std::string>{file});
  }
}
