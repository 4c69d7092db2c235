// The path helpers of document files: the parts of a NAME without a row, and what a row's
// local copy is (a folder or not, its last-write time).
#include "client/documents/document_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/documents/document_files.h"
#include "client/documents/documents_fixture.h"
#include "client/documents/local_copy.h"
#include "common/services/cache_folders.h"

using namespace velmoran;
using namespace velmoran::test;

TEST(DocumentFilePaths, TheHelpersTakeANameApartAtTheSeparator) {
  struct Case {
    std::string path;
    std::string fileName;
    std::string folder;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"", "", "", {}},
      {"a.txt", "a.txt", "", {"a.txt"}},
      {"docs/a.txt", "a.txt", "docs", {"docs", "a.txt"}},
      {"docs/sub/a.txt", "a.txt", "docs/sub", {"docs", "sub", "a.txt"}},
      {"docs/", "", "docs", {"docs", ""}},
      {"/a", "a", "", {"", "a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(TDocumentFile::PathFileName(c.path), c.fileName);
    EXPECT_EQ(TDocumentFile::PathFolder(c.path), c.folder);
    EXPECT_EQ(TDocumentFile::PathSplit(c.path), c.parts);
  }
  EXPECT_STREQ(TDocumentFile::PathSeparator, "/");
  EXPECT_EQ(TDocumentFile::PathCombine("", "b"), "b");
  EXPECT_EQ(TDocumentFile::PathCombine("a/", "b"), "a/b");
  EXPECT_EQ(TDocumentFile::PathCombine("a", "b"), "a/b");
}

TEST(DocumentFilePaths, TheLocalCopyIsAFolderOrAFileWithItsLastWriteTime) {
  DocumentsFixture f;
  TNewDocument doc(f);
  velmoran::testing::TempDir source;
  velmoran::testing::WriteFileText(source.path() + "/a.txt", "a");
  TDocumentFile* file = doc.files->Add("a.txt", source.path() + "/a.txt");
  TDocumentFile* folder = doc.files->Add("docs", "");
  folder->SetIsFolder(true);
  TDocumentFile* missing = doc.files->Add("none.txt", "");

  EXPECT_FALSE(file->PathIsFolder());
  EXPECT_FALSE(missing->PathIsFolder());
  EXPECT_EQ(missing->PathLastWriteTime(), 0);
  const TDateTime stamp = EncodeDateTime(2021, 3, 4, 5, 6, 7, 0);
  file->SetPathLastWriteTime(stamp);
  EXPECT_NEAR(file->PathLastWriteTime(), stamp, 1.0 / 86400000.0 * 2);
  ForceLocalFolder(folder->Path());
  EXPECT_TRUE(folder->PathIsFolder());
  EXPECT_GT(folder->PathLastWriteTime(), 0);
}

// The class form of PathDelete takes any path: a folder goes with its contents, a subfolder
// without write permission and a read-only file in it included; a missing path is no error.
TEST(DocumentFilePaths, PathDeleteRemovesAGivenFolderWholeAndPassesOverAMissingPath) {
  namespace fs = std::filesystem;
  velmoran::testing::TempDir dir;
  const std::string top = dir.path() + "/top";
  fs::create_directories(top + "/locked");
  velmoran::testing::WriteFileText(top + "/locked/a.txt", "a");
  velmoran::testing::WriteFileText(top + "/b.txt", "b");
  SetLocalCopyReadOnly(top + "/locked/a.txt", true);
  fs::permissions(top + "/locked", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  TDocumentFile::PathDelete(top);
  EXPECT_FALSE(LocalCopyExists(top));
  EXPECT_TRUE(LocalCopyExists(dir.path())) << "only the path given goes";
  EXPECT_NO_THROW(TDocumentFile::PathDelete(top));
  EXPECT_NO_THROW(TDocumentFile::PathDelete(dir.path() + "/never/there.txt"));
  // A file at the path, read-only.
  velmoran::testing::WriteFileText(dir.path() + "/c.txt", "c");
  SetLocalCopyReadOnly(dir.path() + "/c.txt", true);
  TDocumentFile::PathDelete(dir.path() + "/c.txt");
  EXPECT_FALSE(LocalCopyExists(dir.path() + "/c.txt"));
}
