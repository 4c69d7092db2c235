// The document and file requests beyond their catalogue rows, against the test server's
// document store: uploads with their data frames, files retrieved into new folders, the
// check-out without a frame, and a retrieval that fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/model/data.h"
#include "common/model/file_transfer.h"
#include "common/model/parameters.h"
#include "communication/served_session.h"
#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>
#include "support/fake_data_class.h"
#include "support/temp_env.h"

using namespace velmoran;
using namespace velmoran::test;
using testserver::TestServer;
using velmoran::testing::FolderEntries;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

namespace {

RefPtr<IDataClass> Contracts() { return RefPtr<IDataClass>(New<TFakeDataClass>("CONTRACTS")); }

RefPtr<TParameters> Fields() {
  RefPtr<TParameters> p(New<TParameters>());
  p->Add("TITLE", Variant("lease"));
  return p;
}

class DocumentRequests : public ::testing::Test {
protected:
  TServedSession served;
  TClientSession& session() { return *served.session; }
  void SetUp() override { served.Login(); }
};

// The plan as the request carried it: each entry's file id and largeDataIndex ("-" when
// the entry has none).
std::vector<std::string> SentIndices(const testserver::RequestRecord& request) {
  std::vector<std::string> out;
  for (const auto& p : request.params) {
    if (p.name != "files") continue;
    rapidjson::Document plan;
    plan.Parse(p.value.c_str());
    for (const auto& entry : plan.GetArray())
      out.push_back(std::string(entry["fileID"].GetString()) + ":" +
                    (entry.HasMember("largeDataIndex") ? std::to_string(entry["largeDataIndex"].GetInt()) : "-"));
  }
  return out;
}

// An insert and an update with content and an insert without a path: two data frames,
// numbered 0 and 1 in the plan; the store keeps them, and each comes back whole into a
// file of its own.
TEST_F(DocumentRequests, AnUploadSendsOneFramePerFileAndTheFilesComeBack) {
  TempDir dir;
  WriteFileText(dir / "a.txt", "first file");
  WriteFileText(dir / "b.txt", std::string(300000, 'b'));  // more than a memory frame
  RefPtr<TFileTransfer> plan(New<TFileTransfer>());
  plan->AddFile("F1", "a.txt", "h1", "", 0, 0, "", 10, 1, "insert", dir / "a.txt", {}, "", "");
  plan->AddFile("F2", "b.pdf", "h2", "", 0, 0, "", 300000, 1, "update", dir / "b.txt", {}, "", "");
  plan->AddFile("F3", "c.txt", "h3", "", 0, 0, "", 0, 1, "insert", "", {}, "", "");

  session().DocumentAdd(nullptr, Contracts().get(), "D1", Fields().get(), plan.get(), true, nullptr);

  const testserver::RequestRecord sent = served.Last();
  ASSERT_EQ(sent.data.size(), 2u);
  EXPECT_EQ(sent.data[0].bytes, "first file");
  EXPECT_EQ(sent.data[1].bytes, std::string(300000, 'b'));
  EXPECT_TRUE(sent.data[0].encoded);
  EXPECT_EQ(SentIndices(sent), (std::vector<std::string>{"F1:0", "F2:1", "F3:-"}));

  // The plan now holds the server's entries: archive ids, no local paths.
  ASSERT_EQ(plan->Count(), 3);
  EXPECT_EQ(plan->Get(0)->fArchiveID, "ARCH1");
  EXPECT_EQ(plan->Get(1)->fArchiveID, "ARCH2");
  EXPECT_EQ(plan->Get(0)->fFilePath, "");
  EXPECT_EQ(ReadFileText(dir / "a.txt"), "first file") << "the uploaded file is neither moved nor deleted";

  for (const auto& [archive, expected, ext] : {std::tuple{"ARCH1", std::string("first file"), ".txt"},
                                               std::tuple{"ARCH2", std::string(300000, 'b'), ".pdf"}}) {
    SCOPED_TRACE(archive);
    std::string path = dir / (std::string("back/") + archive);
    std::string extension;
    TDocumentFileFlags flags{ffCompressed};
    session().FileRetrieve(nullptr, Contracts().get(), nullptr, archive, path, true, extension, false, flags);
    EXPECT_EQ(ReadFileText(path), expected);
    EXPECT_EQ(extension, ext);
    EXPECT_TRUE(flags.Empty()) << "a FLAG of 0 clears the flags";
  }
  EXPECT_EQ(FolderEntries(dir / "back").size(), 2u) << "no temporary file is left";
}

// Each bit of "FLAG" is one flag; only its low eight bits count.
TEST_F(DocumentRequests, FlagBitsBecomeFileFlags) {
  struct Case {
    uint8_t stored;
    TDocumentFileFlags expected;
  } cases[] = {
      {9, {ffFolder, ffSigned}}, {0, {}}, {31, {ffFolder, ffCompressed, ffEncrypted, ffSigned, ffNonRetrievable}}};
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.stored));
    testserver::StoredFile file;
    file.fileName = "x";
    file.bytes = "x";
    file.flags = c.stored;
    const std::string archive = served.server.PutDocumentFile(file);
    std::string path = dir / archive, extension = "old";
    TDocumentFileFlags flags{ffEncrypted};
    session().FileRetrieve(nullptr, Contracts().get(), nullptr, archive, path, false, extension, true, flags);
    EXPECT_EQ(flags, c.expected);
    EXPECT_EQ(extension, "") << "a file name without an extension";
  }
  // A FLAG above one byte keeps its low eight bits.
  served.server.SetReply("/document/file", AnswerReply(TestServer::Result("FLAG", "265"), {"x"}));
  std::string path = dir / "wide", extension;
  TDocumentFileFlags flags;
  session().FileRetrieve(nullptr, Contracts().get(), nullptr, "A", path, false, extension, true, flags);
  EXPECT_EQ(flags, (TDocumentFileFlags{ffFolder, ffSigned}));
}

// A retrieval the server refuses creates nothing: no folder, no file, and an existing
// file and the out-arguments keep what they had.
TEST_F(DocumentRequests, AFailedRetrievalLeavesTheLocalSideAsItWas) {
  TempDir dir;
  std::string fresh = dir / "new/file.bin";
  std::string extension = "old";
  TDocumentFileFlags flags{ffSigned};
  EXPECT_THROW(session().FileRetrieve(nullptr, Contracts().get(), nullptr, "NOPE", fresh, true, extension, true, flags),
               EBaseError);
  EXPECT_FALSE(std::filesystem::exists(dir / "new"));
  EXPECT_EQ(extension, "old");
  EXPECT_EQ(flags, TDocumentFileFlags{ffSigned});

  std::string existing = dir / "kept.bin";
  WriteFileText(existing, "old content");
  EXPECT_THROW(
      session().FileRetrieve(nullptr, Contracts().get(), nullptr, "NOPE", existing, true, extension, true, flags),
      EBaseError);
  EXPECT_EQ(ReadFileText(existing), "old content");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"kept.bin"});
}

TEST_F(DocumentRequests, ACheckOutWithoutAFrameIsNilAndAnEmptyFrameAnEmptyTable) {
  served.server.SetReply("/document/checkout", AnswerReply(""));
  EXPECT_FALSE(session().DocumentCheckOut(nullptr, Contracts().get(), "D1", "V1", "W1", "Draft"));
  served.server.SetReply("/document/checkout", AnswerReply("", {""}));
  RefPtr<IData> data = session().DocumentCheckOut(nullptr, Contracts().get(), "D1", "V1", "W1", "Draft");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->GetRecordsCount(), 0);
}

// Required arguments are checked before anything is sent.
TEST_F(DocumentRequests, MissingRequiredArgumentsFailBeforeAnythingIsSent) {
  TempDir dir;
  std::string empty, extension;
  std::string path = dir / "f";
  TDocumentFileFlags flags;
  RefPtr<TFileTransfer> plan(New<TFileTransfer>());
  plan->AddFile("F1", "a.txt", "", "", 0, 0, "", 0, 1, "insert", dir / "a.txt", {}, "", "");
  EXPECT_THROW(session().DocumentAdd(nullptr, nullptr, "D1", nullptr, plan.get(), true, nullptr), EArgumentException);
  EXPECT_EQ(plan->Get(0)->fLargeDataIndex, -1);
  EXPECT_THROW(session().DocumentDelete(nullptr, nullptr, "D1", false, nullptr), EArgumentException);
  EXPECT_THROW(session().FileRetrieve(nullptr, nullptr, nullptr, "A", path, true, extension, true, flags),
               EArgumentException);
  EXPECT_THROW(session().FileRetrieve(nullptr, Contracts().get(), nullptr, "A", empty, true, extension, true, flags),
               EArgumentException);
  EXPECT_TRUE(served.Requests().empty());
}

}  // namespace
