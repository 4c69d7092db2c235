// The files of a past document version over the test server, whose "SYS$VERSION" carries no
// document flag (FLAGS 0): a version's files follow its document's class. They are the files
// as they were in that version (read by its VER), numbered with the version's number, kept
// apart in the temporary folder (a row at <temporary folder>/<row ID>/VER<major>.<minor>/
// <short name>, a row of a version folder inside the folder's copy), shown with the
// session's icons, and read-only. A record of a class without the flag has no files.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/documents/file_versions.h"
#include "client/documents/local_copy.h"
#include "client/documents/stored_document_fixture.h"
#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/records/versions/record_versions.h"
#include "common/services/environment.h"
#include "support/class_model_helpers.h"
#include "testserver/request_params.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

constexpr const char kTermsID[] = "F3000000000000000000000000000001";
constexpr const char kDocsID[] = "F3000000000000000000000000000002";
constexpr const char kNoteID[] = "F3000000000000000000000000000003";

// The stored document with its terms now, and its version 0.9 with the terms as they were
// and a folder docs holding note.md; the session's icons are "file.txt" and "folder".
struct TVersionFilesFixture : StoredDocumentFixture {
  TVersionFilesFixture() {
    // The copies of past versions lie in the temporary folder: none is left from a run before.
    for (const char* id : {kTermsID, kDocsID}) {
      const std::string folder = Environment().TemporaryDir() + id;
      if (!LocalCopyExists(folder)) continue;
      SetLocalCopyReadOnly(folder, false);
      DeleteLocalCopy(folder);
    }
    PutSampleClass(testserver::kVersionClass, 0);
    PutSampleClass("SYS$ICON", 1024);
    using testserver::TestServer;
    const std::pair<const char*, const char*> icons[] = {{"5A3E1C0000000000000000000000EF01", "file.txt"},
                                                         {"5A3E1C0000000000000000000000EF02", "folder"}};
    for (const auto& [id, name] : icons)
      served.server.PutRecord("SYS$ICON", {{"ID", TestServer::Quote(id)},
                                           {"NAME", TestServer::Quote(name)},
                                           {"EXT", TestServer::Quote("png")},
                                           {"DATA", "null"}});
    Put(kTermsID, "terms.txt", "Terms now");
    PutOldVersionFiles({TStoredFile{kTermsID, "terms.txt", "Terms before", 0, std::nullopt, kOldLwt, true},
                        TStoredFile{kDocsID, "docs", "", 1, kNoFileHash, kOldLwt, false},
                        TStoredFile{kNoteID, "docs/note.md", "A note", 0, std::nullopt, kOldLwt, true}});
  }
  // The document's one past version, read as a script reads it (the test server's logged
  // user is not the session's, so the versions list checks no rights).
  TDataRecordVersion* PastVersion() {
    TDataRecordVersions* versions = document->Versions();
    if (!versions || versions->Count() != 1) return nullptr;
    versions->SetDisableSecurity(true);
    return versions->Get(0);
  }
};

}  // namespace

TEST(DocumentVersionFiles, APastVersionHasTheFilesOfItsDocumentsClass) {
  TVersionFilesFixture fx;
  TDataRecordVersion* version = fx.PastVersion();
  ASSERT_NE(version, nullptr);
  EXPECT_FALSE(version->DataClass()->HasFiles()) << "SYS$VERSION carries no document flag";
  EXPECT_TRUE(version->CheckRightSilent("fa", false));
  TDocumentFiles* files = FilesOf(*version);
  ASSERT_NE(files, nullptr);
  const std::vector<testserver::RequestRecord> reads = fx.RequestsTo("/document/files");
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(testserver::TextParam(reads[0], "VER"), kOld);
  EXPECT_EQ(testserver::TextParam(reads[0], "CLS"), "SYS$APP") << "read through the document's class";
  EXPECT_EQ(FilesOf(*version), files) << "kept";
  EXPECT_TRUE(files->ReadOnly());
  EXPECT_EQ(files->CacheDir(), Environment().TemporaryDir());

  ASSERT_EQ(files->Count(), 2);
  TDocumentFile* terms = files->GetByName("terms.txt", false);
  TDocumentFile* docs = files->GetByName("docs", false);
  ASSERT_NE(terms, nullptr);
  ASSERT_NE(docs, nullptr);
  TDocumentFile* note = docs->Files()->GetByName("docs/note.md", false);
  ASSERT_NE(note, nullptr);
  for (TDocumentFile* row : {terms, docs, note}) {
    SCOPED_TRACE(row->GetName());
    EXPECT_TRUE(IsVersionRow(*row));
    EXPECT_FALSE(IsLatestVersion(*row));
    EXPECT_EQ(row->VersionMajor(), 0);
    EXPECT_EQ(row->VersionMinor(), 9);
  }
  // Kept apart from the document's files: by row ID and version number.
  const std::string temporary = Environment().TemporaryDir();
  EXPECT_EQ(terms->Path(), temporary + kTermsID + "/VER0.9/terms.txt");
  EXPECT_EQ(docs->Path(), temporary + kDocsID + "/VER0.9/docs");
  EXPECT_EQ(note->Path(), docs->Path() + "/note.md") << "inside its folder's copy";
  terms->Retrieve(false, "");
  docs->Retrieve(false, "");
  note->Retrieve(false, "");
  EXPECT_EQ(velmoran::testing::ReadFileText(terms->Path()), "Terms before");
  EXPECT_EQ(velmoran::testing::ReadFileText(note->Path()), "A note");
  // Fetched through the document's class, as it stores them.
  const std::vector<testserver::RequestRecord> fetches = fx.RequestsTo("/document/file");
  ASSERT_FALSE(fetches.empty());
  for (const testserver::RequestRecord& fetch : fetches) EXPECT_EQ(testserver::TextParam(fetch, "CLS"), "SYS$APP");
  EXPECT_FALSE(IsWritable(terms->Path()));

  ASSERT_NE(terms->GetIcon(), nullptr);
  EXPECT_EQ(terms->GetIcon()->Name(), "file.txt");
  ASSERT_NE(docs->GetIcon(), nullptr);
  EXPECT_EQ(docs->GetIcon()->Name(), "folder");
}

TEST(DocumentVersionFiles, APastVersionsFilesRefuseChanges) {
  TVersionFilesFixture fx;
  fx.document->CheckOut();
  TDataRecordVersion* version = fx.PastVersion();
  ASSERT_NE(version, nullptr);
  TDocumentFiles* files = FilesOf(*version);
  ASSERT_NE(files, nullptr);
  TDocumentFile* terms = files->GetByName("terms.txt", false);
  ASSERT_NE(terms, nullptr);
  const std::string source = fx.cacheRoot.dir / "other.txt";
  velmoran::testing::WriteFileText(source, "Not a stored version");

  EXPECT_EQ(ThrownMessage([&] { terms->SetName("renamed.txt"); }), "Cannot rename read-only file!");
  EXPECT_EQ(ThrownMessage([&] { terms->ReplaceFile(source); }), "Cannot replace file version!");
  EXPECT_EQ(ThrownMessage([&] { files->Add("new.txt", source); }), "Cannot add file. File version object is read-only!");
  EXPECT_EQ(ThrownMessage([&] { terms->Sign(nullptr, nullptr, nullptr); }), "Check out the document before signing!");
  EXPECT_FALSE(terms->CanSign());
  EXPECT_THROW(terms->Edit(), EAbort);
  EXPECT_THROW(terms->Delete(), EAbort);
  EXPECT_EQ(files->Count(), 2);
  EXPECT_EQ(terms->GetName(), "terms.txt");
  EXPECT_FALSE(fx.document->IsModified()) << "nothing reached the document";
}

// A row appended to a folder's list takes that folder as its parent: its copy lies inside
// the folder's copy.
TEST(DocumentVersionFiles, ARowAppendedToAFoldersListLiesInThatFolder) {
  TVersionFilesFixture fx;
  TDataRecordVersion* version = fx.PastVersion();
  ASSERT_NE(version, nullptr);
  TDocumentFiles* files = FilesOf(*version);
  ASSERT_NE(files, nullptr);
  const RefPtr<TDocumentFile> terms(files->GetByName("terms.txt", false));
  TDocumentFile* docs = files->GetByName("docs", false);
  ASSERT_NE(terms, nullptr);
  ASSERT_NE(docs, nullptr);
  files->Remove(terms.get());
  docs->Files()->Append(terms.get(), false, true, true);
  EXPECT_EQ(terms->Parent(), docs);
  EXPECT_EQ(terms->Path(), docs->Path() + "/terms.txt");
  // Back at the top: no parent again.
  docs->Files()->Remove(terms.get());
  files->Append(terms.get(), false, true, true);
  EXPECT_EQ(terms->Parent(), nullptr);
  EXPECT_EQ(terms->Path(), Environment().TemporaryDir() + kTermsID + "/VER0.9/terms.txt");
}

TEST(DocumentVersionFiles, ARecordOfAClassWithoutTheDocumentFlagHasNoFiles) {
  TVersionFilesFixture fx;
  TDataClass* versionClass = fx.Records().GetDataClasses()->GetByName(testserver::kVersionClass);
  ASSERT_NE(versionClass, nullptr);
  RefPtr<TDataRecord> record = New<TDataRecord>(&fx.Records(), versionClass, nullptr);
  record->SetDisableSecurity(true);
  EXPECT_EQ(record->Files(), nullptr);
  EXPECT_TRUE(fx.RequestsTo("/document/files").empty());
}
