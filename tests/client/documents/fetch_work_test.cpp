// The work folder of a fetch and the sweep of what killed fetches left: the sweep removes the
// user's own unlocked ".~fetch-*" files and folders (and their writes' temporaries), never a
// link, a locked one or another user's, and never what a link in a folder leads to.
#include "client/documents/fetch_work.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "support/lock_holder.h"
#include "support/temp_env.h"

using namespace velmoran;

namespace {

using velmoran::testing::ReadFileText;
using velmoran::testing::FolderEntries;
using velmoran::testing::TLockHolder;
using velmoran::testing::WriteFileText;

TEST(FetchWork, TheSweepRemovesOnlyUnlockedWorkOfThisUser) {
  velmoran::testing::TempDir dir;
  velmoran::testing::TempDir outside;
  const std::string kept = outside / "kept.txt";
  WriteFileText(kept, "kept");
  // Left by killed fetches: a work file, its write's temporary, a read-only one, and work
  // folders (one unpacked, with a folder and a link to a file outside inside it).
  WriteFileText(dir / ".~fetch-A1", "fetched");
  WriteFileText(dir / ".~fetch-A2.tmp-Zx81Qa", "part");
  WriteFileText(dir / ".~fetch-A3", "read-only");
  ASSERT_EQ(chmod((dir / ".~fetch-A3").c_str(), 0400), 0);
  ASSERT_EQ(mkdir((dir / ".~fetch-B1").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / ".~fetch-B1/1").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir / ".~fetch-B1/1/lib").c_str(), 0700), 0);
  WriteFileText(dir / ".~fetch-B1/1/lib/util.mjs", "export {};");
  ASSERT_EQ(symlink(kept.c_str(), (dir / ".~fetch-B1/1/lib/link").c_str()), 0);
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / ".~fetch-B1/1/folder-link").c_str()), 0);
  // What stays: the copy itself, a link of the work's name (and what it leads to), a locked
  // work file and a locked work folder.
  WriteFileText(dir / "index.mjs", "copy");
  ASSERT_EQ(symlink(kept.c_str(), (dir / ".~fetch-L1").c_str()), 0);
  WriteFileText(dir / ".~fetch-K1", "at work");
  ASSERT_EQ(mkdir((dir / ".~fetch-K2").c_str(), 0700), 0);
  WriteFileText(dir / ".~fetch-K2/1", "at work");
  const TLockHolder fileAtWork(dir / ".~fetch-K1"), folderAtWork(dir / ".~fetch-K2");
  ASSERT_TRUE(fileAtWork.Locked());
  ASSERT_TRUE(folderAtWork.Locked());

  RemoveStaleFetchWork(dir / "index.mjs");

  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{".~fetch-K1", ".~fetch-K2", ".~fetch-L1", "index.mjs"}));
  EXPECT_EQ(ReadFileText(dir / ".~fetch-K2/1"), "at work");
  EXPECT_EQ(ReadFileText(kept), "kept") << "no link was followed";
  EXPECT_EQ(FolderEntries(outside.path()), std::vector<std::string>{"kept.txt"});
}

// Another user's work in a shared folder is not this user's to remove (root alone can give a
// file to another user).
TEST(FetchWork, TheSweepLeavesAnotherUsersWork) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  velmoran::testing::TempDir dir;
  WriteFileText(dir / ".~fetch-O1", "theirs");
  ASSERT_EQ(mkdir((dir / ".~fetch-O2").c_str(), 0700), 0);
  ASSERT_EQ(chown((dir / ".~fetch-O1").c_str(), 65534, 65534), 0);
  ASSERT_EQ(chown((dir / ".~fetch-O2").c_str(), 65534, 65534), 0);
  RemoveStaleFetchWork(dir / "index.mjs");
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{".~fetch-O1", ".~fetch-O2"}));
}

// A fetch's work folder is locked while it lives, so that no sweep takes it; it goes with
// what it holds (without following its links) when the fetch ends.
TEST(FetchWork, TheWorkFolderIsLockedUntilItIsRemoved) {
  velmoran::testing::TempDir dir;
  velmoran::testing::TempDir outside;
  WriteFileText(outside / "kept.txt", "kept");
  std::string folder;
  {
    TFetchWorkFolder work(dir / "index.mjs");
    folder = work.Path();
    EXPECT_EQ(std::filesystem::path(folder).parent_path().string(), dir.path());
    EXPECT_TRUE(std::filesystem::path(folder).filename().string().starts_with(".~fetch-")) << folder;
    const std::string first = work.NewFile(), second = work.NewFile();
    EXPECT_NE(first, second);
    EXPECT_EQ(std::filesystem::path(first).parent_path().string(), folder);
    WriteFileText(first, "fetched");
    ASSERT_EQ(mkdir(second.c_str(), 0700), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), (second + "/link").c_str()), 0);
    EXPECT_FALSE(TLockHolder(folder).Locked());
    RemoveStaleFetchWork(dir / "index.mjs");
    EXPECT_EQ(ReadFileText(first), "fetched") << "a sweep leaves the work of a fetch at work";
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(folder)));
  EXPECT_EQ(ReadFileText(outside / "kept.txt"), "kept");
}

TEST(FetchWork, AFolderThatTakesNoWorkFolderRaises) {
  EXPECT_THROW(TFetchWorkFolder("/nonexistent-folder-of-velmoran/index.mjs"), EInOutError);
}

}  // namespace
