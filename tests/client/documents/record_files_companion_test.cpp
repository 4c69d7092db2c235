// A document record's files as the record's own operations treat them: a refresh reads
// read files again (and leaves unread ones unread), an assign makes the target's files the
// source's (or empties them when the source has none), a copy adds the source's files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/documents/document_files.h"
#include "client/documents/documents_fixture.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

std::vector<std::string> Names(TDocumentFiles* files) {
  std::vector<std::string> names;
  for (int32_t i = 0; files && i < files->Count(); ++i) names.push_back(files->Get(i)->GetName());
  return names;
}

constexpr const char kTerms[] = "F2000000000000000000000000000001";

}  // namespace

TEST(RecordFiles, ARefreshReadsTheFilesAgainOnlyWhenTheyWereRead) {
  DocumentsFixture f;
  f.Put(kTerms, "terms.txt", "the terms");
  RefPtr<TApplication> unread = f.App("Demo.Unread");
  unread->Refresh();
  EXPECT_TRUE(f.RequestsTo("/document/files").empty());
  EXPECT_FALSE(unread->FilesCreated());

  RefPtr<TApplication> app = f.App("Demo.Read");
  TDocumentFiles* files = FilesOf(*app);
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(f.RequestsTo("/document/files").size(), 1u);
  f.Put("F2000000000000000000000000000002", "annex.txt", "the annex");
  app->Refresh();
  EXPECT_EQ(f.RequestsTo("/document/files").size(), 2u);
  EXPECT_EQ(FilesOf(*app), files) << "the same list, read again";
  EXPECT_EQ(Names(files), (std::vector<std::string>{"terms.txt", "annex.txt"}));
}

TEST(RecordFiles, AssignMakesTheFilesTheSourcesOrEmptiesThem) {
  DocumentsFixture f;
  f.Put(kTerms, "terms.txt", "the terms");
  RefPtr<TApplication> source = f.App("Demo.Source");
  ASSERT_EQ(Names(FilesOf(*source)), std::vector<std::string>{"terms.txt"});

  TNewDocument target(f);
  target.files->Add("draft.md", "");
  target.app->Assign(source.get());
  TDocumentFiles* files = FilesOf(*target.app);
  EXPECT_EQ(files, target.files) << "the target keeps its own list";
  EXPECT_EQ(Names(files), std::vector<std::string>{"terms.txt"});
  EXPECT_NE(files->Get(0), FilesOf(*source)->Get(0)) << "rows of its own";

  // A source whose files were never made empties the target's.
  RefPtr<TApplication> bare = f.App("Demo.Bare");
  target.app->Assign(bare.get());
  EXPECT_TRUE(Names(FilesOf(*target.app)).empty());
  EXPECT_FALSE(bare->FilesCreated());
}

TEST(RecordFiles, CopyAddsTheSourcesFiles) {
  DocumentsFixture f;
  f.Put(kTerms, "terms.txt", "the terms");
  RefPtr<TApplication> source = f.App("Demo.Source");
  TNewDocument target(f);
  target.files->Add("draft.md", "");
  target.app->Copy(source.get());
  EXPECT_EQ(Names(target.files), (std::vector<std::string>{"draft.md", "terms.txt"}));
  EXPECT_EQ(V2Str(target.app->GetValueByName("NAME")), "Demo.Source") << "the values too";
}
