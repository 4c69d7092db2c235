// The import of a document's files from an export folder checks a stored document out for
// the files it takes and in again; a document checked out by another user refuses it
// before anything changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/documents/stored_document_fixture.h"
#include "testserver/request_params.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// An export folder: "files.json" with the entries given and the files it names.
struct TExportFolder {
  velmoran::testing::TempDir dir;
  explicit TExportFolder(const std::string& index) {
    std::filesystem::create_directories(dir.path() + "/files");
    velmoran::testing::WriteFileText(dir.path() + "/files/terms.txt", "Terms imported");
    velmoran::testing::WriteFileText(dir.path() + "/files.json", index);
  }
};

constexpr const char* kOneFile =
    R"([{"name":"terms.txt","hash":"","size":14,"folder":false,"encrypted":false,"compressed":false}])";
constexpr const char* kMissingFile =
    R"([{"name":"gone.txt","hash":"","size":1,"folder":false,"encrypted":false,"compressed":false}])";

std::vector<std::string> Names(TDocumentFiles& files) {
  std::vector<std::string> names;
  for (const RefPtr<TDocumentFile>& row : files.AllFiles()) names.push_back(row->GetName());
  return names;
}

}  // namespace

// Not checked out: checked out for the import, and checked in again with the next save, which
// carries the check-in flag and the files.
TEST(DocumentFilesImport, AStoredDocumentIsCheckedOutForTheImportAndInAgain) {
  StoredDocumentFixture fx;
  fx.Put("F1000000000000000000000000000001", "old.txt", "Old");
  TExportFolder in(kOneFile);
  TDocumentFiles* files = fx.Files();
  ASSERT_NE(files, nullptr);
  files->ImportData(in.dir.path());
  EXPECT_EQ(Names(*files), (std::vector<std::string>{"terms.txt"}));
  EXPECT_EQ(fx.VersionRequests(), (std::vector<std::string>{"/document/checkout"}));
  EXPECT_FALSE(fx.document->IsCheckedOut());
  EXPECT_TRUE(fx.document->WasCheckedOutByMe());
  fx.document->Save();
  EXPECT_EQ(fx.VersionRequests(), (std::vector<std::string>{"/document/checkout", "/document/edit"}));
  const auto edits = fx.RequestsTo("/document/edit");
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(*testserver::Param(edits[0], "CHECKIN"), "true");
  EXPECT_FALSE(fx.document->IsCheckedOut());
  EXPECT_EQ(fx.document->VersionMinor(), 1);
}

// What asks nobody: a document the user has checked out already stays so; an index whose
// files are all missing imports nothing and checks nothing out.
TEST(DocumentFilesImport, NoCheckOutWhenCheckedOutAlreadyOrNothingToTake) {
  const struct {
    const char* name;
    bool checkOutFirst;
    const char* index;
    std::vector<std::string> names;
    std::vector<std::string> requests;
  } cases[] = {
      {"checked out by the user", true, kOneFile, {"terms.txt"}, {"/document/checkout"}},
      {"no source of the index exists", false, kMissingFile, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoredDocumentFixture fx;
    if (c.checkOutFirst) fx.document->CheckOut();
    TExportFolder in(c.index);
    fx.Files()->ImportData(in.dir.path());
    EXPECT_EQ(Names(*fx.Files()), c.names);
    EXPECT_EQ(fx.VersionRequests(), c.requests);
    EXPECT_EQ(fx.document->IsCheckedOutByMe(), c.checkOutFirst);
  }
}

TEST(DocumentFilesImport, ADocumentCheckedOutByAnotherUserRefusesBeforeAnythingChanges) {
  StoredDocumentFixture fx;
  fx.Put("F1000000000000000000000000000001", "old.txt", "Old");
  fx.document->InternalSetValueByIndex(fx.document->IndexOfField("STATUS"), Variant(int32_t{1}), false);
  fx.document->InternalSetValueByIndex(fx.document->IndexOfField("WVERC"),
                                       Variant("0E0E0E0E0E0E0E0E0E0E0E0E0E0E0E0E"), false);
  TExportFolder in(kOneFile);
  TDocumentFiles* files = fx.Files();
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(ThrownMessage([&] { files->ImportData(in.dir.path()); }),
            "Checkout the document before adding or modifying its files!");
  EXPECT_EQ(Names(*files), (std::vector<std::string>{"old.txt"}));
  EXPECT_FALSE(files->HasDeletedFiles());
  EXPECT_TRUE(fx.VersionRequests().empty());
}
