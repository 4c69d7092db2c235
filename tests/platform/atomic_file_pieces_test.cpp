#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "platform/stream.h"
#include "support/temp_env.h"

using namespace velmoran;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

// A rebuildable file of more than one piece of the comparison (1 MiB) is compared to its
// end: a change in any piece, and a file that is one piece longer or shorter, rewrite it.
TEST(AtomicFilePieces, ALargeFileIsComparedToItsEnd) {
  TempDir dir;
  const std::string target = dir / "large.mjs";
  const size_t piece = size_t{1} << 20;
  std::string content(2 * piece + 7, 'a');
  for (size_t k = 0; k < content.size(); k += 4099) content[k] = static_cast<char>('b' + k % 20);
  struct Case {
    const char* what;
    std::string before;
    bool written;
  } cases[] = {
      {"same bytes", content, false},
      {"a change in the first piece", std::string(content).replace(10, 1, "#"), true},
      {"a change in the last piece", std::string(content).replace(content.size() - 1, 1, "#"), true},
      {"one piece exactly", content.substr(0, piece), true},
      {"one byte shorter", content.substr(0, content.size() - 1), true},
      {"one byte longer", content + "z", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileText(target, c.before);
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    EXPECT_EQ(WriteRebuildableFile(target, content, 0600), c.written);
    EXPECT_EQ(ReadFileText(target), content);
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, !c.written);
  }
}

// A file stream tells the size its open saw without looking at the file again; a created
// file has none, and Size() still asks the file as it is now.
TEST(AtomicFilePieces, AFileStreamKeepsTheSizeItsOpenSaw) {
  TempDir dir;
  WriteFileText(dir / "five.txt", "12345");
  TFileStream read(dir / "five.txt", fmOpenRead | fmNoFollow);
  EXPECT_EQ(read.OpenedSize(), 5);
  std::filesystem::remove(dir / "five.txt");
  WriteFileText(dir / "five.txt", "1234567");  // a new file under the name: the open one stays
  EXPECT_EQ(read.Size(), 5);
  TFileStream write(dir / "five.txt", fmOpenReadWrite);
  EXPECT_EQ(write.OpenedSize(), 7);
  write.Seek(0, TSeekOrigin::End);
  write.Write("89", 2);
  EXPECT_EQ(write.OpenedSize(), 7);
  EXPECT_EQ(write.Size(), 9);
  TFileStream created(dir / "new.txt", fmCreate);
  EXPECT_EQ(created.OpenedSize(), -1);
}
