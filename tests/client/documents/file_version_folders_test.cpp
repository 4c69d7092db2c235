// The child list of a folder row in a file's version list reads, as it opens, the folder's
// rows out of the file set of that version, moved from its last row to its first (so they
// stand in reverse order), read-only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/documents/file_versions.h"
#include "client/documents/stored_document_fixture.h"
#include "support/class_model_helpers.h"
#include "testserver/version_store.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

constexpr const char kFolderID[] = "F2000000000000000000000000000001";

// The folder "docs" now, and in the older version 0.9 with "b.txt", "a.txt" and a subfolder
// holding "c.txt", stored in that order, beside a file outside the folder.
void PutFolderVersion(StoredDocumentFixture& fx) {
  using testserver::TestServer;
  fx.PutFolder(kFolderID, "docs");
  const auto row = [](const char* id, const char* name, int flags) {
    return testserver::StoredRow{{"ID", TestServer::Quote(id)},
                                 {"NAME", TestServer::Quote(name)},
                                 {"VER", TestServer::Quote(kOld)},
                                 {"FLAG", std::to_string(flags)},
                                 {"FSIZE", "0"},
                                 {"FHASH", TestServer::Quote(kNoFileHash)},
                                 {"LWT", R"({"type":"date","value":")" + std::string(kOldLwt) + "\"}"}};
  };
  fx.served.server.ArchiveVersionFiles(kOld, {row(kFolderID, "docs", 1),
                                              row("F2000000000000000000000000000002", "docs/b.txt", 0),
                                              row("F2000000000000000000000000000003", "other.txt", 0),
                                              row("F2000000000000000000000000000004", "docs/a.txt", 0),
                                              row("F2000000000000000000000000000005", "docs/sub", 1),
                                              row("F2000000000000000000000000000006", "docs/sub/c.txt", 0)});
  fx.served.server.PutRecord(testserver::kVersionClass, {{"ID", TestServer::Quote(kOld)},
                                                         {"VER", TestServer::Quote(kOld)},
                                                         {"DOC", TestServer::Quote(kDocument)},
                                                         {"MAJOR", "0"},
                                                         {"MINOR", "9"}});
}

std::vector<std::string> Names(TDocumentFiles* list) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < list->Count(); ++i) names.push_back(list->Get(i)->GetName());
  return names;
}

}  // namespace

TEST(FileVersionFolders, TheChildListOfAVersionFolderReadsTheFoldersRowsInReverseOrder) {
  StoredDocumentFixture fx;
  PutFolderVersion(fx);
  TDocumentFile* docs = fx.Files()->GetByName("docs", false);
  ASSERT_NE(docs, nullptr);
  TDocumentFiles* versions = docs->Versions();
  ASSERT_NE(versions, nullptr);
  ASSERT_EQ(versions->Count(), 1);
  TDocumentFile* old = versions->Get(0);
  ASSERT_TRUE(old->GetIsFolder());

  TDocumentFiles* children = old->Files();
  children->Open();
  EXPECT_EQ(Names(children), (std::vector<std::string>{"docs/sub", "docs/a.txt", "docs/b.txt"}));
  EXPECT_TRUE(children->ReadOnly());
  EXPECT_EQ(ThrownMessage([&] { children->Add("new.txt", ""); }), "Cannot add file. File version object is read-only!");
  const std::vector<testserver::RequestRecord> reads = fx.RequestsTo("/document/files");
  ASSERT_FALSE(reads.empty());
  for (int32_t i = 0; i < children->Count(); ++i) {
    auto* row = dynamic_cast<TFileVersionRow*>(children->Get(i));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Parent(), old);
    EXPECT_EQ(row->VersionMajor(), 0);
    EXPECT_EQ(row->VersionMinor(), 9);
    EXPECT_TRUE(row->ReadOnly());
    EXPECT_EQ(ThrownMessage([&] { row->SetName("renamed.txt"); }), "Cannot rename read-only file!");
  }
  // The subfolder came with its rows; opening it reads nothing more.
  const size_t before = fx.RequestsTo("/document/files").size();
  TDocumentFiles* sub = children->Get(0)->Files();
  sub->Open();
  EXPECT_EQ(Names(sub), std::vector<std::string>{"docs/sub/c.txt"});
  EXPECT_EQ(fx.RequestsTo("/document/files").size(), before);
  // A second open reads nothing.
  children->Open();
  EXPECT_EQ(children->Count(), 3);
}
