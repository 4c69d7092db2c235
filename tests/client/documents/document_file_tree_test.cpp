// The files of a record's whole folder tree over the test server, as the module loader
// fetches them: every file in its place below the record's cache folder, sub-folders at any
// depth included, names that would lead out of that folder refused.
#include "client/documents/document_file_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/documents/document_file.h"
#include "client/documents/documents_fixture.h"
#include "client/documents/local_copy.h"
#include "common/services/enciphered_text.h"
#include "platform/confined_path.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";
const std::string kMarker(kEncipheredModuleMarker);

struct TTreeFile {
  std::string name;
  std::string content;
  bool script;  // left enciphered outside developer mode
};

const std::vector<TTreeFile> kTree = {
    {"index.mjs", "import { greet } from './lib/util.mjs';\n", true},
    {"lib/util.mjs", "export { hello as greet } from './text/words.mjs';\n", true},
    {"lib/text/words.mjs", "export const hello = 'Hello';\n", true},
    {"assets/empty.txt", "", false},
};

std::vector<std::string> Names(const std::vector<RefPtr<IDocumentFile>>& files) {
  std::vector<std::string> names;
  for (const RefPtr<IDocumentFile>& file : files) names.push_back(file->FileName() + (file->IsFolder() ? "/" : ""));
  return names;
}

}  // namespace

// Every file of the tree is fetched into its place, those of sub-folders too: as stored in
// developer mode, script files enciphered behind the module marker otherwise; the empty
// file arrives empty.
TEST(DocumentFileTree, EveryFileIsFetchedIntoItsPlace) {
  for (const bool developer : {true, false}) {
    SCOPED_TRACE(developer ? "developer mode" : "scripts enciphered");
    DocumentsFixture f;
    int id = 0;
    for (const TTreeFile& file : kTree) f.Put("F" + std::to_string(++id), file.name, file.content);
    RefPtr<TApplication> app = f.App("Demo.Nested");
    RefPtr<IDocumentFiles> files = app->Files();
    ASSERT_TRUE(files);
    EXPECT_EQ(Names(AllDocumentFiles(files.get())),
              (std::vector<std::string>{"index.mjs", "lib/", "lib/util.mjs", "lib/text/", "lib/text/words.mjs",
                                        "assets/", "assets/empty.txt"}));

    RetrieveModuleFiles(files.get(), developer);

    const std::string folder = app->FilesCacheDir();
    for (const TTreeFile& file : kTree) {
      SCOPED_TRACE(file.name);
      const std::string expected =
          !developer && file.script ? kBom + EncipherText(file.content, kMarker) : file.content;
      ASSERT_TRUE(std::filesystem::is_regular_file(folder + file.name));
      EXPECT_EQ(velmoran::testing::ReadFileText(folder + file.name), expected);
    }
    EXPECT_EQ(FolderEntries(folder), (std::vector<std::string>{"assets", "index.mjs", "lib"}));
    EXPECT_EQ(FolderEntries(folder + "lib"), (std::vector<std::string>{"text", "util.mjs"}));
    EXPECT_EQ(f.RequestsTo("/document/file").size(), kTree.size());
  }
}

// A name of the tree that would lead out of the record's cache folder stops the fetch with
// the confinement error; nothing is written outside.
TEST(DocumentFileTree, NamesThatLeaveTheCacheFolderAreRefused) {
  for (const char* name : {"lib/../../evil.mjs", "lib/text/../../../evil.mjs", "/lib/evil.mjs"}) {
    SCOPED_TRACE(name);
    DocumentsFixture f;
    f.Put("F1", "index.mjs", "export {};\n");
    f.Put("F2", name, "evil");
    RefPtr<TApplication> app = f.App("Demo.Nested");
    RefPtr<IDocumentFiles> files = app->Files();
    ASSERT_TRUE(files);
    EXPECT_THROW(RetrieveModuleFiles(files.get(), true), EPathConfinement);
    const std::string folder = app->FilesCacheDir();
    const std::string parent = TDocumentFile::PathFolder(TDocumentFile::PathFolder(folder));
    EXPECT_FALSE(LocalCopyExists(parent + "/evil.mjs"));
    EXPECT_FALSE(LocalCopyExists(TDocumentFile::PathFolder(parent) + "/evil.mjs"));
    EXPECT_FALSE(LocalCopyExists("/lib/evil.mjs"));
  }
}
