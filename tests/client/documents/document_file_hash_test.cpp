// Which fetched files are checked against their hash (FHASH): the current files of a
// document whose class keeps file integrity. The files of past versions (of a file's versions
// and of a document version) are never checked, and without file integrity nothing is.
#include <gtest/gtest.h>

#include <string>

#include "client/documents/file_versions.h"
#include "client/documents/local_copy.h"
#include "client/documents/stored_document_fixture.h"
#include "client/records/versions/record_versions.h"
#include "support/class_model_helpers.h"
#include "testserver/version_store.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

constexpr const char kTermsID[] = "F4000000000000000000000000000001";

enum class TRowKind { Current, FileVersion, DocumentVersion };

// The row of that kind of the stored document whose terms are "Terms now" and, in version
// 0.9, "Terms before" (the hash of the row's own content is right or wrong).
TDocumentFile* RowOf(StoredDocumentFixture& fx, TRowKind kind) {
  TDocumentFiles* current = fx.Files();
  if (!current) return nullptr;
  TDocumentFile* terms = current->GetByName("terms.txt", false);
  if (kind == TRowKind::Current || !terms) return terms;
  if (kind == TRowKind::FileVersion) return terms->Versions() ? terms->Versions()->Get(0) : nullptr;
  TDataRecordVersions* versions = fx.document->Versions();
  if (!versions || versions->Count() != 1) return nullptr;
  versions->SetDisableSecurity(true);  // the test server's logged user is not the session's
  TDocumentFiles* files = FilesOf(*versions->Get(0));
  return files ? files->GetByName("terms.txt", false) : nullptr;
}

}  // namespace

TEST(DocumentFileHash, OnlyTheCurrentFilesOfAClassWithIntegrityAreChecked) {
  struct Case {
    bool integrity;
    TRowKind kind;
    bool rightHash;
    bool checkedAndRefused;
  };
  const Case cases[] = {
      {true, TRowKind::Current, true, false},          {true, TRowKind::Current, false, true},
      {true, TRowKind::FileVersion, true, false},      {true, TRowKind::FileVersion, false, false},
      {true, TRowKind::DocumentVersion, true, false},  {true, TRowKind::DocumentVersion, false, false},
      {false, TRowKind::Current, true, false},         {false, TRowKind::Current, false, false},
      {false, TRowKind::FileVersion, true, false},     {false, TRowKind::FileVersion, false, false},
      {false, TRowKind::DocumentVersion, true, false}, {false, TRowKind::DocumentVersion, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.integrity ? "integrity" : "no integrity") + ", row kind " +
                 std::to_string(static_cast<int>(c.kind)) + (c.rightHash ? ", right hash" : ", wrong hash"));
    StoredDocumentFixture fx(DataClassFlag(dcfDocument) | (c.integrity ? DataClassFlag(dcfFileIntegrity) : 0));
    fx.PutSampleClass(testserver::kVersionClass, 0);
    const bool current = c.kind == TRowKind::Current;
    const std::string wrong = Sha256Hex("something else");
    fx.Put(TStoredFile{kTermsID, "terms.txt", "Terms now", 0,
                       current && !c.rightHash ? wrong : Sha256Hex("Terms now"), kLwt, true});
    fx.PutOldVersionFiles({TStoredFile{kTermsID, "terms.txt", "Terms before", 0,
                                       !current && !c.rightHash ? wrong : Sha256Hex("Terms before"), kOldLwt,
                                       true}});
    TDocumentFile* row = RowOf(fx, c.kind);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(IsVersionRow(*row), !current);
    const std::string path = row->Path();
    // A past version's copy lies in the temporary folder, which the cases share.
    if (LocalCopyExists(path)) {
      SetLocalCopyReadOnly(path, false);
      DeleteLocalCopy(path);
    }
    if (c.checkedAndRefused) {
      EXPECT_EQ(ThrownMessage([&] { row->Retrieve(false, ""); }), "Retrieved file hash does not match!\r\n" + path);
      EXPECT_FALSE(LocalCopyExists(path)) << "what fails its check never takes the local copy's place";
      EXPECT_TRUE(row->GetFlags().Contains(ffNonRetrievable));
    } else {
      row->Retrieve(false, "");
      EXPECT_EQ(velmoran::testing::ReadFileText(path), current ? "Terms now" : "Terms before");
      EXPECT_FALSE(row->GetFlags().Contains(ffNonRetrievable));
    }
  }
}
