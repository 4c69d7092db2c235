// The versions of a document file over the test server: the version list of a file with
// the local copies of its rows, the revert of a file version (checking the document out and
// in around it, and undoing that check-out when the revert fails, as a document version's
// revert does) and the revert of a version row whose file was deleted since.
#include "client/documents/file_versions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "client/documents/stored_document_fixture.h"
#include "client/documents/local_copy.h"
#include "client/records/versions/record_versions.h"
#include "support/class_model_helpers.h"
#include "support/fake_data_class.h"
#include "testserver/request_params.h"
#include "testserver/version_store.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

using FileVersionsFixture = StoredDocumentFixture;

}  // namespace

TEST(FileVersions, TheVersionsOfAFileAndTheRevertOfOne) {
  FileVersionsFixture fx;
  fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms now");
  fx.PutOldVersion("F1000000000000000000000000000001", "terms.txt", "Terms before");
  TDocumentFiles* files = fx.Files();
  ASSERT_NE(files, nullptr);
  TDocumentFile* terms = files->GetByName("terms.txt", false);
  ASSERT_NE(terms, nullptr);
  terms->Retrieve(false, "");
  EXPECT_EQ(velmoran::testing::ReadFileText(terms->Path()), "Terms now");
  EXPECT_EQ(ThrownMessage([&] { terms->RevertToThisVersion(); }), "revertToVersion() can be called only on a Version object.");

  // Held here: the revert's upload drops the file's versions, so that they are read again.
  const RefPtr<TDocumentFiles> versions(terms->Versions());
  ASSERT_NE(versions, nullptr);
  EXPECT_EQ(fx.RequestsTo("/document/file/versions").size(), 1u);
  ASSERT_EQ(versions->Count(), 1);
  auto* old = dynamic_cast<TFileVersionRow*>(versions->Get(0));
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->VersionMajor(), 0);
  EXPECT_EQ(old->VersionMinor(), 9);
  EXPECT_EQ(old->Versions(), nullptr) << "a version row has no versions";
  EXPECT_EQ(VersionRowDocument(*old), fx.document.get());
  EXPECT_EQ(VersionRowDocument(*terms), nullptr);
  const std::string path = old->Path();
  EXPECT_EQ(path.substr(path.size() - std::string("/F1000000000000000000000000000001/VER0.9/terms.txt").size()),
            "/F1000000000000000000000000000001/VER0.9/terms.txt");
  EXPECT_THROW(versions->Add(), EAbort);
  EXPECT_EQ(terms->Versions(), versions.get()) << "kept";

  old->RevertToThisVersion();
  EXPECT_EQ(fx.VersionRequests(),
            (std::vector<std::string>{"/document/checkout", "/document/edit", "/document/checkin"}));
  EXPECT_EQ(velmoran::testing::ReadFileText(terms->Path()), "Terms before") << "the stale copy was replaced";
  EXPECT_EQ(terms->ArchiveID(), old->ArchiveID());
  EXPECT_FALSE(fx.document->IsCheckedOut());
  EXPECT_EQ(fx.document->VersionMinor(), 1);
  EXPECT_FALSE(IsWritable(terms->Path())) << "checked in: read-only again";
  EXPECT_FALSE(terms->HasVersions()) << "dropped by the upload";
}

TEST(FileVersions, WithinTheUsersCheckOutARevertOnlySaves) {
  FileVersionsFixture fx;
  fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms now");
  fx.PutOldVersion("F1000000000000000000000000000001", "terms.txt", "Terms before");
  fx.document->CheckOut();
  TDocumentFile* terms = fx.Files()->GetByName("terms.txt", false);
  ASSERT_NE(terms, nullptr);
  TDocumentFile* old = terms->Versions()->Get(0);
  old->RevertToThisVersion();
  EXPECT_EQ(fx.VersionRequests(), (std::vector<std::string>{"/document/checkout", "/document/edit"}));
  EXPECT_TRUE(fx.document->IsCheckedOutByMe());
}

TEST(FileVersions, AFileDeletedSinceIsMadeAgainWithItsFolder) {
  FileVersionsFixture fx;
  fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms now");
  fx.PutOldVersion("F1000000000000000000000000000002", "annex/prices.txt", "Prices before");
  // The version row of the deleted file, read from the version of a sibling's list.
  RefPtr<TFileVersions> versions(New<TFileVersions>(&fx.LoginState(), fx.Files()->GetByName("terms.txt", false)));
  RefPtr<IData> rows = fx.LoginState().op()->FileVersionsRead(nullptr, AsDataClassInterface(fx.appClass.get()), nullptr,
                                                              "F1000000000000000000000000000002");
  versions->Load(rows.get());
  ASSERT_EQ(versions->Count(), 1);
  // The rows are made as every addition makes them: only in a document checked out.
  EXPECT_EQ(ThrownMessage([&] { versions->Get(0)->InternalRevertToThisVersion(); }),
            "Checkout the document before adding or modifying its files!");
  EXPECT_EQ(fx.Files()->Count(), 1);
  fx.document->CheckOut();
  versions->Get(0)->InternalRevertToThisVersion();
  TDocumentFiles* files = fx.Files();
  TDocumentFile* annex = files->GetByName("annex", false);
  ASSERT_NE(annex, nullptr);
  EXPECT_TRUE(annex->GetIsFolder());
  TDocumentFile* prices = files->GetByName("annex/prices.txt", true);
  ASSERT_NE(prices, nullptr);
  EXPECT_EQ(prices->GetID(), "F1000000000000000000000000000002");
  EXPECT_EQ(prices->Parent(), annex);
  EXPECT_EQ(prices->ArchiveID(), versions->Get(0)->ArchiveID()) << "the next fetch after the save brings it";
  EXPECT_FALSE(LocalCopyExists(prices->Path()));
}

// A check-in whose files changed saves the document with its check-in flag instead of
// sending the check-in request.
TEST(FileVersions, ACheckInWithChangedFilesSavesTheDocument) {
  FileVersionsFixture fx;
  fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms now");
  fx.document->CheckOut();
  const std::string working = fx.document->VersionID();
  TDocumentFile* terms = fx.Files()->GetByName("terms.txt", false);
  ASSERT_NE(terms, nullptr);
  // Its local copy changed (a row edit would have put the document into edit, and such a
  // check-in goes with the user's own save).
  terms->Retrieve(false, "");
  terms->SetChanged(true);
  fx.document->CheckIn(-1, -1, "reviewed");
  EXPECT_EQ(fx.VersionRequests(), (std::vector<std::string>{"/document/checkout", "/document/edit"}));
  const auto edits = fx.RequestsTo("/document/edit");
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(*testserver::Param(edits[0], "CHECKIN"), "true");
  EXPECT_FALSE(fx.document->IsCheckedOut());
  EXPECT_EQ(fx.document->VersionID(), working);
  EXPECT_EQ(fx.document->VersionMinor(), 1);
  // Checked in by its save: the local copy settles, read-only with its recorded time.
  EXPECT_FALSE(IsWritable(terms->Path()));
  int64_t local = 0;
  ASSERT_TRUE(LocalCopyTime(terms->Path(), local));
  EXPECT_EQ(local, DateTimeToJSTime(terms->LastWriteTime()));
}

// The save of such a check-in refused: the document stays checked out by the user, in edit,
// with the version it had.
TEST(FileVersions, ARefusedSaveOfACheckInLeavesTheDocumentCheckedOut) {
  FileVersionsFixture fx;
  fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms now");
  fx.document->CheckOut();
  const std::string working = fx.document->VersionID();
  TDocumentFile* terms = fx.Files()->GetByName("terms.txt", false);
  ASSERT_NE(terms, nullptr);
  terms->Retrieve(false, "");
  terms->SetChanged(true);
  testserver::Reply refusal;
  refusal.json = testserver::TestServer::ErrorResponseJson("EServerError", "DocumentEdit", "1", "storage is full");
  fx.served.server.PushReply("/document/edit", refusal);
  EXPECT_NE(ThrownMessage([&] { fx.document->CheckIn(-1, -1, ""); }).find("storage is full"), std::string::npos);
  EXPECT_TRUE(fx.document->IsCheckedOutByMe());
  EXPECT_EQ(fx.document->VersionID(), working);
  EXPECT_EQ(V2Str(fx.document->GetValueByName("VER")), DocumentsFixture::kVersion);
  EXPECT_EQ(fx.document->VersionMinor(), 1);
  EXPECT_TRUE(fx.document->IsEditing());
}

// A revert that checked the document out itself, and whose save or check-in the server
// refuses, raises the refusal and undoes its own check-out: the document ends checked in as
// it was. Both roads: a document version's revert and a row of a file's versions.
TEST(FileVersions, AFailedRevertUndoesTheCheckOutItMade) {
  const struct {
    const char* name;
    std::function<void(FileVersionsFixture&)> revert;
  } roads[] = {
      {"a document version",
       [](FileVersionsFixture& fx) {
         TDataRecordVersions* versions = fx.document->Versions();
         ASSERT_NE(versions, nullptr);
         ASSERT_EQ(versions->Count(), 1);
         versions->SetDisableSecurity(true);  // the server's logged user is not the session's
         versions->Get(0)->RevertToThisVersion();
       }},
      {"a file version row",
       [](FileVersionsFixture& fx) {
         const RefPtr<TDocumentFiles> versions(fx.Files()->GetByName("terms.txt", false)->Versions());
         ASSERT_NE(versions, nullptr);
         ASSERT_EQ(versions->Count(), 1);
         versions->Get(0)->RevertToThisVersion();
       }},
  };
  for (const auto& road : roads) {
    for (const char* refused : {"/document/edit", "/document/checkin"}) {
      SCOPED_TRACE(std::string(road.name) + ", " + refused + " refused");
      FileVersionsFixture fx;
      fx.PutSampleClass(testserver::kVersionClass, 0);
      fx.Put("F1000000000000000000000000000001", "terms.txt", "Terms now");
      fx.PutOldVersion("F1000000000000000000000000000001", "terms.txt", "Terms before");
      testserver::Reply refusal;
      refusal.json = testserver::TestServer::ErrorResponseJson("EServerError", "Refused", "1", "not now");
      fx.served.server.PushReply(refused, refusal);
      EXPECT_NE(ThrownMessage([&] { road.revert(fx); }).find("not now"), std::string::npos);
      EXPECT_FALSE(fx.document->IsCheckedOut());
      EXPECT_FALSE(fx.document->IsEditing());
      std::vector<std::string> expected{"/document/checkout", "/document/edit"};
      if (std::string(refused) == "/document/checkin") expected.push_back("/document/checkin");
      expected.push_back("/document/undocheckout");
      EXPECT_EQ(fx.VersionRequests(), expected);
    }
  }
}
