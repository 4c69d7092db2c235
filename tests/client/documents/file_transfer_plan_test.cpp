// The upload plan of a document's files: the entries of new, changed and deleted rows, the
// content packed and enciphered as the class demands (and back), the size limit of the plan,
// the temporary files, and saves of a new document and of a class record through the test
// server, after which the local copies settle.
#include "client/documents/file_transfer_plan.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/documents/document_files.h"
#include "client/documents/documents_fixture.h"
#include "client/documents/local_copy.h"
#include "client/documents/encrypted_zip_file.h"
#include "client/documents/stored_document_fixture.h"
#include "client/records/classes/data_class.h"
#include "common/base/base_error.h"
#include "common/services/cache_folders.h"
#include "common/services/crypto.h"
#include "platform/stream.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

// The plain document class: its content is planned straight from the local copy, with neither zip,
// cipher nor hash.
constexpr uint32_t kDocument = DataClassFlag(dcfDocument);
// Adds compression, encryption and the integrity hash to the document flag, so that a planned file
// goes through each packing step.
constexpr uint32_t kPacked = kDocument | DataClassFlag(dcfFilesCompressed) | DataClassFlag(dcfFilesEncrypted) |
                             DataClassFlag(dcfFileIntegrity);

// Undoes the cipher step of the plan with FileKey() and PasswordIV(), holding the whole result in
// memory. For a class that also compresses, what comes back is still a zip, not the file's
// content.
std::string Deciphered(const std::string& path) {
  TFileStream input(path, fmOpenRead);
  TMemoryStream output;
  Decrypt(input, FileKey(), PasswordIV(), output);
  return output.ToString();
}

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// Plan entries come in the order of the Add calls, so entry 0 is the file with content and entry 1
// the one without.
TEST(FileTransferPlan, ANewFileIsPlannedAsAnInsertWithItsContent) {
  DocumentsFixture f;
  TNewDocument doc(f, "d0c0000000000000000000000000000a", "Demo.New");
  ASSERT_NE(doc.files, nullptr);
  velmoran::testing::TempDir source;
  velmoran::testing::WriteFileText(source.path() + "/" + "report.txt", "twelve bytes");
  TDocumentFile* row = doc.files->Add("report.txt", source.path() + "/" + "report.txt");
  // The name is already taken in this document, so Add numbers the second row "report (1).txt",
  // which entry 1 below shows.
  doc.files->Add("report.txt", "");  // a second one without content

  RefPtr<IFileTransfer> plan = doc.files->BeginFilesUpdate();
  ASSERT_EQ(plan->Count(), 2);
  TFileTransferItem* entry = plan->Get(0);
  EXPECT_EQ(entry->fFileID, row->GetID());
  EXPECT_EQ(entry->fFileName, "report.txt");
  EXPECT_EQ(entry->fAction, "insert");
  EXPECT_EQ(entry->fSize, 12u);
  EXPECT_EQ(entry->fBuild, 1);
  EXPECT_EQ(entry->fFilePath, row->Path()) << "uncompressed content travels from the local copy";
  EXPECT_EQ(entry->fHash, kNoFileHash) << "no file integrity: no hash";
  EXPECT_EQ(entry->fLastWriteTime, row->LastWriteTime());
  // The comparison above would also hold if both times were still 0, so the row's time is checked
  // on its own.
  EXPECT_NE(row->LastWriteTime(), 0);
  EXPECT_EQ(plan->Get(1)->fFileName, "report (1).txt");
  EXPECT_EQ(plan->Get(1)->fFilePath, "") << "no local copy: metadata only";
  // Looks for single pairs rather than the whole text, so the order of the keys and further keys
  // don't matter. The size has to be a bare number, without quotes.
  const std::string json = plan->ToString();
  EXPECT_NE(json.find(R"("fileName":"report.txt")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("action":"insert")"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("size":12)"), std::string::npos) << json;
}

// Content is zipped first and enciphered second, so the way back at the end of the test has to
// decipher before it unzips.
TEST(FileTransferPlan, AClassThatCompressesAndEnciphersSendsAnEncipheredZip) {
  DocumentsFixture f(kPacked);
  TNewDocument doc(f, "d0c0000000000000000000000000000a", "Demo.New");
  velmoran::testing::TempDir source;
  const std::string content = "the contract's text\n";
  velmoran::testing::WriteFileText(source.path() + "/" + "contract.txt", content);
  TDocumentFile* row = doc.files->Add("contract.txt", source.path() + "/" + "contract.txt");

  RefPtr<IFileTransfer> plan = doc.files->BeginFilesUpdate();
  ASSERT_EQ(plan->Count(), 1);
  TFileTransferItem* entry = plan->Get(0);
  // An entry that still pointed at the local copy could also pass the size and hash checks below,
  // since both are measured on the entry's own path. The test therefore stops here if the paths
  // are equal.
  ASSERT_NE(entry->fFilePath, row->Path());
  EXPECT_TRUE(entry->fFlags.Contains(ffCompressed));
  EXPECT_TRUE(entry->fFlags.Contains(ffEncrypted));
  // Planning marks the row as well as the entry, so the stored row can tell how its content was
  // packed.
  EXPECT_TRUE(row->GetIsCompressed());
  EXPECT_TRUE(row->GetIsEncrypted());
  // The planned size is that of the enciphered zip, not the 20 bytes of the text.
  EXPECT_EQ(entry->fSize, static_cast<uint64_t>(std::filesystem::file_size(entry->fFilePath)));
  EXPECT_EQ(entry->fHash, LocalFileHash(entry->fFilePath)) << "the hash describes the enciphered zip";
  EXPECT_EQ(row->Hash(), entry->fHash);

  // Back: decipher, then unzip.
  velmoran::testing::TempDir back;
  // TEncryptedZipFile opens an archive by path, so the deciphered bytes go to a file first.
  velmoran::testing::WriteFileText(back.path() + "/" + "back.zip", Deciphered(entry->fFilePath));
  TEncryptedZipFile zip("");
  zip.Open(back.path() + "/" + "back.zip", TEncryptedZipFile::TMode::kRead);
  ASSERT_EQ(zip.Names(), std::vector<std::string>{"contract.txt"});
  EXPECT_EQ(Bytes(zip.ReadBytes("contract.txt")), content);
  EXPECT_EQ(velmoran::testing::ReadFileText(row->Path()), content) << "the local copy stays plain";
}

// The work files have to disappear on both ways out: through EndFilesUpdate after a transfer, and
// through the release of the plan when no end is reached.
TEST(FileTransferPlan, TemporaryFilesGoWithThePlanAndAfterTheTransfer) {
  for (const bool ended : {false, true}) {
    SCOPED_TRACE(ended ? "ended" : "released without ending (a failed save)");
    DocumentsFixture f(kPacked);
    TNewDocument doc(f, "d0c0000000000000000000000000000a", "Demo.New");
    velmoran::testing::TempDir source;
    velmoran::testing::WriteFileText(source.path() + "/" + "a.txt", "a");
    doc.files->Add("a.txt", source.path() + "/" + "a.txt");
    RefPtr<IFileTransfer> plan = doc.files->BeginFilesUpdate();
    // The cast only borrows: the plan keeps ownership, and this pointer must not be used once the
    // plan is released.
    auto* own = dynamic_cast<TDocumentFileTransfer*>(plan.get());
    ASSERT_NE(own, nullptr);
    // A copy of the paths, because they are still needed after the plan is gone.
    const std::vector<std::string> temporaries = own->Temporaries();
    ASSERT_EQ(temporaries.size(), 2u) << "the zip and its cipher";
    for (const std::string& path : temporaries) EXPECT_TRUE(LocalCopyExists(path)) << path;
    // The plan is still referenced while the files are checked in this case, so it is
    // EndFilesUpdate that removes them and not the plan's destruction.
    if (ended) doc.files->EndFilesUpdate(plan.get());
    else plan = nullptr;
    for (const std::string& path : temporaries) EXPECT_FALSE(LocalCopyExists(path)) << path;
  }
}

// Tests both sides of the limit: 0xFFFFFFFF (4294967295) bytes are planned, and one byte more,
// 0x100000000 (4294967296), is refused by BeginFilesUpdate.
TEST(FileTransferPlan, ContentOf4GiBOrMoreIsRefused) {
  DocumentsFixture f;
  TNewDocument doc(f, "d0c0000000000000000000000000000a", "Demo.New");
  for (const auto& [size, refused] : {std::pair{uint64_t{0xFFFFFFFF}, false}, std::pair{uint64_t{0x100000000}, true}}) {
    SCOPED_TRACE(size);
    TDocumentFile* row = doc.files->Add("big.bin", "");
    // A sparse local copy of that size.
    {
      TFileStream file(row->Path(), fmCreate);
    }
    // Growing the file leaves a hole on file systems that support it, so the test need not write 4
    // GiB.
    std::filesystem::resize_file(row->Path(), size);
    if (refused) {
      EXPECT_EQ(ThrownMessage([&] { doc.files->BeginFilesUpdate(); }),
                "The file big.bin is 4294967296 bytes long: files of 4 GiB or more cannot be uploaded.");
    } else {
      RefPtr<IFileTransfer> plan = doc.files->BeginFilesUpdate();
      EXPECT_EQ(plan->Get(plan->Count() - 1)->fSize, 0xFFFFFFFFull);
    }
    // The path is taken before Delete, as the row must not be used afterwards. Deleting also frees
    // the name: otherwise the second pass would get "big (1).bin" and the expected message would
    // not match.
    const std::string path = row->Path();
    row->Delete();  // a new row is gone with it
    EXPECT_FALSE(LocalCopyExists(path));
  }
}

// Add itself refuses the name, so no row is left behind. The names climb directly, climb behind a
// folder ("a/../../evil.txt" goes down one level and up two), or are absolute.
TEST(FileTransferPlan, NamesLeavingTheCacheFolderAreRefused) {
  DocumentsFixture f;
  TNewDocument doc(f, "d0c0000000000000000000000000000a", "Demo.New");
  for (const char* name : {"../evil.txt", "a/../../evil.txt", "/etc/passwd"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(ThrownMessage([&] { doc.files->Add(name, ""); }), "");
    EXPECT_EQ(doc.files->Count(), 0);
  }
}

// Save alone drives the whole path here: the plan, the add request with the content in it, and the
// settling of the row and its local copy.
TEST(FileTransferPlan, SavingANewDocumentUploadsItsFilesAndSettlesThem) {
  DocumentsFixture f;
  TNewDocument doc(f, "d0c0000000000000000000000000000a", "Demo.New");
  velmoran::testing::TempDir source;
  velmoran::testing::WriteFileText(source.path() + "/" + "notes.txt", "saved notes");
  TDocumentFile* row = doc.files->Add("notes.txt", source.path() + "/" + "notes.txt");
  doc.app->Save();

  const auto adds = f.RequestsTo("/document/add");
  ASSERT_EQ(adds.size(), 1u);
  ASSERT_EQ(adds[0].data.size(), 1u);
  EXPECT_EQ(adds[0].data[0].bytes, "saved notes");
  EXPECT_FALSE(row->IsNew());
  EXPECT_FALSE(row->ArchiveID().empty());
  EXPECT_EQ(row->VersionBuild(), 1);
  // Looks the row up by its ID and the content by the archive ID the row now holds, so the
  // client's ID must match what the server stored.
  const auto stored = f.served.server.StoredRecord(testserver::kFileClass, row->GetID());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(f.served.server.StoredDocumentFile(row->ArchiveID())->bytes, "saved notes");
  // Not checked out: the local copy is read-only with the recorded time.
  EXPECT_FALSE(IsWritable(row->Path()));
  int64_t local = 0;
  ASSERT_TRUE(LocalCopyTime(row->Path(), local));
  // Checks one direction only: the recorded time must not be after that of the local copy. The
  // class record test below demands equal times.
  EXPECT_FALSE(IsLaterThan(row->LastWriteTime(), local));
}

// A class record sends its own add and edit ("/dataclass/..."), yet its files settle as a
// document's do: after the add, and after an edit that checks it in, the local copies are
// read-only with their recorded time.
TEST(FileTransferPlan, AClassRecordSettlesItsFilesAfterItsAddAndItsCheckIn) {
  StoredDocumentFixture f;  // a session with a logged user of its own, who checks the class out
  // The record under test is itself a class, so the class it belongs to comes from
  // GetChickenEggDataClass().
  RefPtr<TDataClass> cls = New<TDataClass>(&f.Records(), f.Records().GetChickenEggDataClass(), nullptr);
  cls->SetDisableSecurity(true);
  cls->InternalSetValueByIndex(cls->IndexOfField("ID"), Variant("C1A55000000000000000000000000001"), false);
  cls->SetName("NOTE");
  cls->SetLabel("Notes");
  cls->GetDefinition();
  TDocumentFiles* files = FilesOf(*cls);
  ASSERT_NE(files, nullptr);
  velmoran::testing::TempDir source;
  velmoran::testing::WriteFileText(source.path() + "/" + "notes.txt", "class notes");
  TDocumentFile* row = files->Add("notes.txt", source.path() + "/" + "notes.txt");
  // Writable before the save, so the read-only state found later is the work of the save.
  ASSERT_TRUE(IsWritable(row->Path()));
  // Run after each save. A failed ASSERT in here leaves only the lambda, and the test goes on.
  const auto settled = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_FALSE(IsWritable(row->Path()));
    int64_t local = 0;
    ASSERT_TRUE(LocalCopyTime(row->Path(), local));
    EXPECT_EQ(local, DateTimeToJSTime(row->LastWriteTime()));
  };
  cls->Save();
  ASSERT_EQ(f.RequestsTo("/dataclass/add").size(), 1u);
  settled("added");

  cls->CheckOut();
  // Without this the second settled check could pass on the read-only state left by the add.
  ASSERT_TRUE(IsWritable(row->Path())) << "checked out: writable";
  cls->Edit();
  cls->SetDescription("notes of the day");
  // Marks the file as changed without touching its bytes, so the edit has a file to settle.
  row->SetChanged(true);
  cls->CheckIn(-1, -1, "");  // in the edit: the save checks in
  cls->Save();
  ASSERT_EQ(f.RequestsTo("/dataclass/edit").size(), 1u);
  EXPECT_FALSE(cls->IsCheckedOut());
  settled("checked in");
}
