#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/exception.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::FolderEntries;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

namespace {


}  // namespace

// A writer killed between creating its temporary file and the rename leaves that file
// behind; the next write of the same target removes it, and nothing else. So does a write of
// a rebuildable file that finds its content current and leaves the target untouched (a run
// killed while another wrote the same content), and the removal on its own.
TEST(AtomicFile, NextWriteRemovesWhatAKilledWriterLeft) {
  struct Writer {
    const char* what;
    bool current;  // the target holds the content already
    std::function<void(const std::string&)> write;
  } writers[] = {
      {"a write", false, [](const std::string& target) { WriteFileAtomically(target, "new", 0600); }},
      {"a rebuildable write of the current content", true,
       [](const std::string& target) { EXPECT_FALSE(WriteRebuildableFile(target, "new", 0600)); }},
      // A file read as it is and never written again (an accepted code cache).
      {"the removal alone", true, [](const std::string& target) { RemoveStaleTemporaries(target); }},
  };
  struct Entry {
    std::string name;
    bool removed;
  } entries[] = {
      {"store.json.tmp-Ab3xY9", true},    // left by a killed writer
      {"store.json.tmp-000000", true},
      {"store.json.tmp-live01", false},   // a writer at work holds its lock
      {"store.json.tmp-link01", false},   // a link is never followed nor taken for a file
      {"store.json.tmp-Ab3xY", false},    // not a name this writer makes
      {"store.json.tmp-Ab3xY90", false},
      {"store.json.tmp-Ab3x.9", false},
      {"store.json.backup", false},
      {"store.json.Ab3xY9", false},
      {"other.json.tmp-Ab3xY9", false},   // another target's
  };
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const Writer& writer : writers) {
    SCOPED_TRACE(writer.what);
    TempDir dir;
    const std::string target = dir / "store.json";
    WriteFileText(dir / "outside.txt", "keep");
    struct stat before {};
    if (writer.current) {
      WriteFileText(target, "new");
      ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), old, 0), 0);
      ASSERT_EQ(stat(target.c_str(), &before), 0);
    }
    int liveFd = -1;
    for (const auto& e : entries) {
      const std::string path = dir / e.name;
      if (e.name == "store.json.tmp-link01") {
        ASSERT_EQ(symlink((dir / "outside.txt").c_str(), path.c_str()), 0);
      } else {
        WriteFileText(path, "partial");
      }
      if (e.name == "store.json.tmp-live01") {
        liveFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(liveFd, 0);
        ASSERT_EQ(flock(liveFd, LOCK_EX), 0);
      }
    }
    writer.write(target);
    close(liveFd);
    EXPECT_EQ(ReadFileText(target), "new");
    if (writer.current) {
      struct stat after {};
      ASSERT_EQ(stat(target.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino) << "the target is left alone";
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    }
    EXPECT_EQ(ReadFileText(dir / "outside.txt"), "keep");
    std::vector<std::string> expected{"outside.txt", "store.json"};
    for (const auto& e : entries)
      if (!e.removed) expected.push_back(e.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir.path()), expected);  // also: the write left no file of its own
  }
}

TEST(AtomicFile, ReplacesWithTheGivenPermissions) {
  TempDir dir;
  const std::string target = dir / "a.cfg";
  const mode_t oldMask = umask(022);
  struct Case {
    mode_t mode;
    mode_t expected;
  } cases[] = {{0600, 0600}, {0666, 0644}, {0644, 0644}};
  for (const auto& c : cases) {
    WriteFileAtomically(target, "mode " + std::to_string(c.mode), c.mode);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.expected) << c.mode;
    EXPECT_EQ(ReadFileText(target), "mode " + std::to_string(c.mode));
  }
  umask(oldMask);
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"a.cfg"});
  EXPECT_THROW(WriteFileAtomically(dir / "missing/a.cfg", "x", 0600), EInOutError);
}

// The streaming form: the pieces land in one file that appears only when the producer
// returns; a producer that fails leaves the old content and no file of its own.
TEST(AtomicFile, ProducerWritesInPiecesAndAFailureKeepsTheOldFile) {
  TempDir dir;
  const std::string target = dir / "backup.bin";
  WriteFileText(target, "old");
  bool targetSeenWhileWriting = true;
  WriteFileAtomically(
      target,
      [&](const TAtomicFileWriter& write) {
        write("ab", 2);
        write("", 0);
        write("cd", 2);
        targetSeenWhileWriting = ReadFileText(target) != "old";
      },
      0600);
  EXPECT_FALSE(targetSeenWhileWriting) << "the target keeps its old content until the end";
  EXPECT_EQ(ReadFileText(target), "abcd");

  EXPECT_THROW(WriteFileAtomically(
                   target,
                   [](const TAtomicFileWriter& write) {
                     write("partial", 7);
                     throw EInOutError("the source failed");
                   },
                   0600),
               EInOutError);
  EXPECT_EQ(ReadFileText(target), "abcd");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"backup.bin"});

  // A folder that takes no file fails before the producer runs.
  bool produced = false;
  EXPECT_THROW(WriteFileAtomically(dir / "missing/a.bin", [&](const TAtomicFileWriter&) { produced = true; }, 0600),
               EInOutError);
  EXPECT_FALSE(produced);
}

// A file that can be made again is replaced only when its bytes change: the same bytes
// leave the file (its inode and time) alone; any other content, a link in its place or a
// missing file is written, atomically, and leaves no temporary file.
TEST(AtomicFile, RebuildableFileIsWrittenOnlyWhenItsBytesChange) {
  TempDir dir;
  const std::string target = dir / "class.mjs";
  const std::string content = "export class A {}\n" + std::string(40000, 'x');
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  struct Case {
    const char* what;
    std::string before;  // "" with missing: no file
    bool missing;
    bool link;
    bool written;
  } cases[] = {
      {"missing", "", true, false, true},
      {"same bytes", content, false, false, false},
      {"one byte changed", content.substr(0, content.size() - 1) + "y", false, false, true},
      {"shorter", content.substr(0, 100), false, false, true},
      {"longer", content + "\n", false, false, true},
      {"empty", "", false, false, true},
      {"a link to the same bytes", content, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(target);
    std::filesystem::remove(dir / "elsewhere");
    struct stat before {};
    if (c.link) {
      WriteFileText(dir / "elsewhere", c.before);
      ASSERT_EQ(symlink((dir / "elsewhere").c_str(), target.c_str()), 0);
    } else if (!c.missing) {
      WriteFileText(target, c.before);
      ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), old, 0), 0);
      ASSERT_EQ(stat(target.c_str(), &before), 0);
    }
    EXPECT_EQ(WriteRebuildableFile(target, content, 0600), c.written);
    EXPECT_EQ(ReadFileText(target), content);
    struct stat after {};
    ASSERT_EQ(lstat(target.c_str(), &after), 0);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    if (!c.written) {
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    }
    if (c.link) EXPECT_EQ(ReadFileText(dir / "elsewhere"), c.before) << "a link is replaced, never followed";
    std::vector<std::string> expected{"class.mjs"};
    if (c.link) expected.push_back("elsewhere");
    EXPECT_EQ(FolderEntries(dir.path()), expected);
  }
  EXPECT_THROW(WriteRebuildableFile(dir / "missing/a.mjs", "x", 0600), EInOutError);
}

// A cached copy of the server's text replaces the file whole, empty texts included, with the
// permissions asked for, and leaves no temporary file behind.
TEST(AtomicFile, CacheFileReplacesTheFileWhole) {
  TempDir dir;
  const std::string target = dir / "script.js";
  struct Case {
    const char* what;
    const char* before;  // nullptr: no file
    std::string content;
  } cases[] = {
      {"new file", nullptr, "class A {}\n"},
      {"new empty file", nullptr, ""},
      {"longer text over a file", "x", std::string(70000, 'y')},
      {"empty text over a file", "old text", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(target);
    if (c.before) WriteFileText(target, c.before);
    WriteCacheFileAtomically(target, c.content, 0400);
    EXPECT_EQ(ReadFileText(target), c.content);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0400u);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"script.js"});
    std::filesystem::permissions(target, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
  EXPECT_THROW(WriteCacheFileAtomically(dir / "missing/a.xml", "x", 0400), EInOutError);
}

// A name that a user gives for a file to write: a regular file or nothing is replaced; a
// link is followed while it belongs to this user or to the owner of its folder; anything
// else is refused.
TEST(AtomicFile, ReplaceTargetFollowsOnlyLinksTheProtectedRuleAllows) {
  TempDir dir;
  const std::string file = dir / "file.txt";
  WriteFileText(file, "old");
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir / "folder";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  const std::string shared = dir / "shared";  // a folder of this user, where another user's link lies
  ASSERT_EQ(mkdir(shared.c_str(), 01777), 0);
  const std::string theirs = dir / "theirs";  // the other user's folder
  ASSERT_EQ(mkdir(theirs.c_str(), 0755), 0);
  // The null device, the way a link planted by someone else might lead to it.
  const std::string nullDevice = std::filesystem::path("/dev") / "null";
  struct Link {
    std::string name, target;
  } links[] = {
      {"to-file", "file.txt"},         {"to-link", dir / "to-file"},      {"dangling", "new.txt"},
      {"to-fifo", "fifo"},             {"to-folder", folder},             {"to-null", nullDevice},
      {"loop-a", "loop-b"},            {"loop-b", "loop-a"},              {"shared/foreign", file},
      {"theirs/own", file},
  };
  for (const Link& l : links) ASSERT_EQ(symlink(l.target.c_str(), (dir / l.name).c_str()), 0) << l.name;
  const bool asRoot = geteuid() == 0;
  constexpr uid_t kOtherUser = 65534;
  if (asRoot) {
    // Another user's link in a folder of this user's, and one in a folder of their own.
    ASSERT_EQ(lchown((dir / "shared/foreign").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(lchown((dir / "theirs/own").c_str(), kOtherUser, kOtherUser), 0);
    ASSERT_EQ(chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
  }
  struct Case {
    std::string name, path;
    TReplaceRefusal refusal;
  } cases[] = {
      {file, file, TReplaceRefusal::rrNone},
      {dir / "missing.txt", dir / "missing.txt", TReplaceRefusal::rrNone},
      {dir / "to-file", dir / "file.txt", TReplaceRefusal::rrNone},
      {dir / "to-link", dir / "file.txt", TReplaceRefusal::rrNone},
      {dir / "dangling", dir / "new.txt", TReplaceRefusal::rrNone},
      {fifo, fifo, TReplaceRefusal::rrNotRegular},
      {folder, folder, TReplaceRefusal::rrNotRegular},
      {dir / "to-fifo", dir / "to-fifo", TReplaceRefusal::rrNotRegular},
      {dir / "to-folder", dir / "to-folder", TReplaceRefusal::rrNotRegular},
      {dir / "to-null", dir / "to-null", TReplaceRefusal::rrNotRegular},
      {dir / "loop-a", dir / "loop-a", TReplaceRefusal::rrNotRegular},
      // Without a second user to own it, the link is this user's own and followed.
      {dir / "shared/foreign", file, asRoot ? TReplaceRefusal::rrForeignLink : TReplaceRefusal::rrNone},
      {dir / "theirs/own", file, TReplaceRefusal::rrNone},
  };
  for (const Case& c : cases) {
    const TReplaceTarget target = ResolveReplaceTarget(c.name);
    EXPECT_EQ(target.refusal, c.refusal) << c.name;
    if (c.refusal == TReplaceRefusal::rrNone) EXPECT_EQ(target.path, c.path) << c.name;
  }
}

// A regular write through a link writes the file the link leads to (in that file's folder)
// and keeps the link; a FIFO or a link to one is never replaced, and nothing is left behind.
TEST(AtomicFile, RegularWriteGoesThroughALinkAndRefusesWhatIsNoFile) {
  TempDir dir;
  TempDir elsewhere;
  const std::string file = elsewhere / "result.json";
  WriteFileText(file, "old");
  const std::string link = dir / "result.json";
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  WriteRegularFileAtomically(link, "new", 0600);
  EXPECT_EQ(ReadFileText(file), "new");
  struct stat named {};
  ASSERT_EQ(lstat(link.c_str(), &named), 0);
  EXPECT_TRUE(S_ISLNK(named.st_mode)) << "the link stays a link";
  EXPECT_EQ(FolderEntries(elsewhere.path()), std::vector<std::string>{"result.json"});

  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string toFifo = dir / "to-fifo";
  ASSERT_EQ(symlink(fifo.c_str(), toFifo.c_str()), 0);
  for (const std::string& name : {fifo, toFifo, dir.path()}) {
    try {
      WriteRegularFileAtomically(name, "x", 0600);
      ADD_FAILURE() << name << " was replaced";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(), "Cannot replace \"" + name + "\": it is not a regular file");
    }
  }
  ASSERT_EQ(lstat(fifo.c_str(), &named), 0);
  EXPECT_TRUE(S_ISFIFO(named.st_mode));
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"fifo", "result.json", "to-fifo"}));
}
