// Fetching the local copies of document files from the test server: plain and enciphered
// content, deciphered or left encoded, folders, current copies, the content check against
// FHASH, names that would lead out of the cache folder, compressed content (archive entries
// included) and links. Whatever fails leaves nothing at the local path and no work files
// behind.
#include "client/documents/document_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/documents/document_files.h"
#include "client/documents/documents_fixture.h"
#include "client/documents/local_copy.h"
#include "client/documents/encrypted_zip_file.h"
#include "common/base/base_error.h"
#include "common/services/cache_folders.h"
#include "common/services/crypto.h"
#include "common/services/enciphered_text.h"
#include "common/services/file_times.h"
#include "platform/ascii_text.h"
#include "platform/confined_path.h"

using namespace velmoran;
using namespace velmoran::test;

namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";
const std::string kMarker(kEncipheredModuleMarker);
constexpr const char* kScript = "export default () => 'h\xC3\xA9llo';\r\n";

// The first row of the record's files.
TDocumentFile* FirstFile(TApplication& app) {
  RefPtr<IDocumentFiles> files = app.Files();
  if (!files || files->Count() == 0) return nullptr;
  return dynamic_cast<TDocumentFile*>(files->FileAt(0)->_obj());
}

std::string Enciphered(const std::string& text) {
  TBytes bytes = Encrypt(reinterpret_cast<const uint8_t*>(text.data()), text.size(), FileKey(), PasswordIV());
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

TEST(DocumentFileRetrieve, FetchesTheContentIntoTheLocalCopy) {
  const std::string binary("\x00\xFF\x10 bytes", 9);
  struct Case {
    const char* what;
    std::string content;  // the content of the file
    bool enciphered;      // stored enciphered
    bool leaveEncoded;
  } cases[] = {
      {"plain, as stored", kScript, false, false},
      {"plain, left encoded", kScript, false, true},
      {"enciphered, deciphered", kScript, true, false},
      {"enciphered, left encoded", kScript, true, true},
      {"binary, as stored", binary, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentsFixture f;
    const std::string stored = c.enciphered ? Enciphered(c.content) : c.content;
    const std::string expected = c.leaveEncoded ? kBom + EncipherText(c.content, kMarker) : c.content;
    f.Put("F1", "lib/index.mjs", stored, c.enciphered ? 4 : 0);
    f.PutFolder("F0", "lib");
    RefPtr<TApplication> app = f.App("Demo.Hello");
    TDocumentFile* folder = FirstFile(*app);
    ASSERT_NE(folder, nullptr);
    TDocumentFile* file = folder->Files()->Get(0);
    ASSERT_NE(file, nullptr);

    folder->Retrieve(false, "");
    file->Retrieve(c.leaveEncoded, kMarker);

    const std::string path = file->Path();
    EXPECT_EQ(path, app->FilesCacheDir() + "lib/index.mjs");
    EXPECT_EQ(velmoran::testing::ReadFileText(path), expected);
    int64_t ms = 0;
    ASSERT_TRUE(LocalCopyTime(path, ms));
    EXPECT_EQ(ms, MillisOf(kLwt));
    EXPECT_FALSE(IsWritable(path)) << "a copy of a document that is not checked out is read-only";
    EXPECT_EQ(FolderEntries(app->FilesCacheDir() + "lib"), (std::vector<std::string>{"index.mjs"}));
    const auto fetches = f.RequestsTo("/document/file");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_TRUE(ParamsMatch(Params(fetches[0]),
                            {"CLS=\"SYS$APP\"", "ARCHID=<any>", "GETEXT=false", "GETFLAGS=false"}));
  }
}

// A copy as new as LWT is current; a copy older than LWT is fetched again.
TEST(DocumentFileRetrieve, FetchesACurrentCopyOnlyOnce) {
  DocumentsFixture f;
  f.Put("F1", "index.mjs", "one");
  RefPtr<TApplication> app = f.App("Demo.Hello");
  TDocumentFile* file = FirstFile(*app);
  ASSERT_NE(file, nullptr);
  file->Retrieve(false, "");
  file->Retrieve(false, "");
  EXPECT_EQ(f.RequestsTo("/document/file").size(), 1u);

  file->InternalSetValueByIndex(file->IndexOfField("LWT"), Variant::FromDate(file->LastWriteTime() + 1), false);
  file->Retrieve(false, "");
  EXPECT_EQ(f.RequestsTo("/document/file").size(), 2u);
  int64_t ms = 0;
  ASSERT_TRUE(LocalCopyTime(file->Path(), ms));
  EXPECT_EQ(ms, MillisOf("2026-01-06T10:20:30.000Z"));
  EXPECT_EQ(velmoran::testing::ReadFileText(file->Path()), "one");
}

// A last-write time outside the range that files keep stamps the local copy with the nearer
// end of the range, never a wrapped time, and the copy counts as current afterwards.
TEST(DocumentFileRetrieve, OutOfRangeLastWriteTimesAreClamped) {
  struct Case {
    const char* lwt;
    int64_t milliseconds;  // the local copy's time
  } cases[] = {
      {"9999-12-31T00:00:00.000Z", kLastFileTimeSeconds * 1000},
      {"0001-01-01T00:00:00.000Z", kFirstFileTimeSeconds * 1000},
      {"2026-01-05T10:20:30.000Z", MillisOf("2026-01-05T10:20:30.000Z")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lwt);
    DocumentsFixture f;
    f.Put({"F1", "index.mjs", "export {};\n", 0, std::nullopt, c.lwt, true});
    RefPtr<TApplication> app = f.App("Demo.Hello");
    TDocumentFile* file = FirstFile(*app);
    ASSERT_NE(file, nullptr);
    file->Retrieve(false, "");
    int64_t ms = 0;
    ASSERT_TRUE(LocalCopyTime(file->Path(), ms));
    EXPECT_EQ(ms, c.milliseconds);
    file->Retrieve(false, "");
    EXPECT_EQ(f.RequestsTo("/document/file").size(), 1u) << "a current copy was fetched again";
  }
}

// A folder row makes its folder and fetches nothing; a file row without content fetches
// nothing either.
TEST(DocumentFileRetrieve, FoldersAndRowsWithoutContentFetchNothing) {
  DocumentsFixture f;
  f.PutFolder("F1", "assets");
  f.Put({"F2", "empty.txt", "", 0, kNoFileHash, kLwt, false});
  RefPtr<TApplication> app = f.App("Demo.Hello");
  RefPtr<IDocumentFiles> files = app->Files();
  ASSERT_EQ(files->Count(), 2);
  for (int32_t i = 0; i < files->Count(); ++i) files->FileAt(i)->Retrieve(true, "");
  EXPECT_TRUE(std::filesystem::is_directory(app->FilesCacheDir() + "assets"));
  EXPECT_FALSE(LocalCopyExists(app->FilesCacheDir() + "empty.txt"));
  EXPECT_TRUE(f.RequestsTo("/document/file").empty());
}

// Fetched bytes are checked against FHASH before they take the local copy's place, when the
// class keeps file integrity (without it FHASH is not looked at). A mismatch leaves nothing
// at the path (an older copy there is gone too) and marks the row non-retrievable.
TEST(DocumentFileRetrieve, ChecksTheContentAgainstItsHash) {
  const std::string content = "export const a = 1;";
  struct Case {
    const char* what;
    bool integrity;
    std::string hash;
    bool matches;
  } cases[] = {
      {"integrity, right hash", true, Sha256Hex(content), true},
      {"integrity, wrong hash", true, Sha256Hex("other"), false},
      {"integrity, hash in lower case", true, AsciiLowerCase(Sha256Hex(content)), false},
      {"integrity, no hash", true, "", false},
      {"no integrity, wrong hash", false, Sha256Hex("other"), true},
      {"no integrity, hash not computed", false, kNoFileHash, true},
      {"no integrity, no hash", false, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentsFixture f(DataClassFlag(dcfDocument) | (c.integrity ? DataClassFlag(dcfFileIntegrity) : 0));
    f.Put({"F1", "index.mjs", content, 0, c.hash, kLwt, true});
    RefPtr<TApplication> app = f.App("Demo.Hello");
    TDocumentFile* file = FirstFile(*app);
    ASSERT_NE(file, nullptr);
    const std::string path = file->Path();
    // An older copy is replaced (or removed when the fetch fails).
    ForceLocalFolder(TDocumentFile::PathFolder(path));
    velmoran::testing::WriteFileText(path, "old");
    SetLastWriteTimeUTC(path, file->LastWriteTime() - 1);

    if (c.matches) {
      file->Retrieve(false, "");
      EXPECT_EQ(velmoran::testing::ReadFileText(path), content);
      EXPECT_FALSE(file->GetFlags().Contains(ffNonRetrievable));
    } else {
      EXPECT_EQ(ThrownMessage([&] { file->Retrieve(false, ""); }), "Retrieved file hash does not match!\r\n" + path);
      EXPECT_FALSE(LocalCopyExists(path));
      EXPECT_TRUE(file->GetFlags().Contains(ffNonRetrievable));
      EXPECT_TRUE(FolderEntries(TDocumentFile::PathFolder(path)).empty());
      // The raw fetch checks the same way and leaves nothing at its destination.
      const std::string raw = f.cacheRoot.dir / "raw.bin";
      EXPECT_THROW(file->RetrieveRaw(raw), EClientError);
      EXPECT_FALSE(LocalCopyExists(raw));
    }
  }
}

// The folders a failed fetch made for its local copy go again: no empty folder is left.
TEST(DocumentFileRetrieve, AFetchThatFailsItsHashLeavesNoFolderItMade) {
  DocumentsFixture f(DataClassFlag(dcfDocument) | DataClassFlag(dcfFileIntegrity));
  f.Put({"F1", "index.mjs", "export const a = 1;", 0, Sha256Hex("other"), kLwt, true});
  RefPtr<TApplication> app = f.App("Demo.Hello");
  TDocumentFile* file = FirstFile(*app);
  ASSERT_NE(file, nullptr);
  const std::string folder = TDocumentFile::PathFolder(file->Path());
  ASSERT_FALSE(std::filesystem::exists(folder));
  EXPECT_THROW(file->Retrieve(false, ""), EClientError);
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_TRUE(std::filesystem::is_directory(f.cacheRoot.dir.path())) << "what was there before stays";
}

TEST(DocumentFileRetrieve, RawFetchWritesTheContentAsStored) {
  DocumentsFixture f;
  const std::string stored = Enciphered(kScript);
  f.Put("F1", "index.mjs", stored, 4);
  RefPtr<TApplication> app = f.App("Demo.Hello");
  TDocumentFile* file = FirstFile(*app);
  ASSERT_NE(file, nullptr);
  const std::string raw = f.cacheRoot.dir / "raw.bin";
  file->RetrieveRaw(raw);
  EXPECT_EQ(velmoran::testing::ReadFileText(raw), stored);
  EXPECT_FALSE(LocalCopyExists(file->Path()));
}

// NAME comes from the server: a name that would lead out of the record's cache folder is
// refused before anything is fetched or written.
TEST(DocumentFileRetrieve, NamesStayInsideTheCacheFolder) {
  struct Case {
    const char* name;
    bool viaLink;  // the cache folder holds "out", a link to a folder outside
  } cases[] = {
      {"../evil.mjs", false},
      {"lib/../../evil.mjs", false},
      {"../../../../../../tmp/evil.mjs", false},
      {"/evil.mjs", false},
      {"out/evil.mjs", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocumentsFixture f;
    velmoran::testing::TempDir outside;
    f.Put("F1", c.name, "evil");
    RefPtr<TApplication> app = f.App("Demo.Hello");
    const std::string cache = app->FilesCacheDir();
    ForceLocalFolder(TDocumentFile::PathFolder(cache + "x"));
    if (c.viaLink) {
      ASSERT_EQ(symlink(outside.path().c_str(), (cache + "out").c_str()), 0);
    }
    RefPtr<IDocumentFiles> files = app->Files();
    TDocumentFile* file = dynamic_cast<TDocumentFiles*>(files->_obj())->GetByName(c.name, true);
    ASSERT_NE(file, nullptr);
    EXPECT_THROW(file->Retrieve(false, ""), EPathConfinement);
    EXPECT_THROW(file->LocalPath(), EPathConfinement);
    EXPECT_TRUE(f.RequestsTo("/document/file").empty());
    EXPECT_TRUE(FolderEntries(outside.path()).empty());
    EXPECT_FALSE(LocalCopyExists(TDocumentFile::PathFolder(TDocumentFile::PathFolder(cache)) + "/evil.mjs"));
  }
}

// Content stored as a zip archive comes back unpacked: one entry as the file, more entries
// as a folder; enciphered archives are deciphered first.
TEST(DocumentFileRetrieve, CompressedContentIsUnpacked) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    bool enciphered;
  } cases[] = {
      {"one entry", {{"index.mjs", kScript}}, false},
      {"one entry, enciphered", {{"index.mjs", kScript}}, true},
      {"two entries", {{"a.txt", "A"}, {"sub/b.txt", "B"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DocumentsFixture f;
    velmoran::testing::TempDir work;
    const std::string zipPath = work.path() + "/" + "content.zip";
    {
      TEncryptedZipFile zip("");
      zip.Open(zipPath, TEncryptedZipFile::TMode::kCreate);
      for (const auto& [name, text] : c.entries) zip.AddBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
      zip.Close();
    }
    const std::string archive = velmoran::testing::ReadFileText(zipPath);
    f.Put("F1", "index.mjs", c.enciphered ? Enciphered(archive) : archive, c.enciphered ? 6 : 2);
    RefPtr<TApplication> app = f.App("Demo.Hello");
    TDocumentFile* file = FirstFile(*app);
    ASSERT_NE(file, nullptr);
    file->Retrieve(false, "");
    const std::string path = file->Path();
    if (c.entries.size() == 1) {
      EXPECT_EQ(velmoran::testing::ReadFileText(path), c.entries[0].second);
      EXPECT_FALSE(IsWritable(path));
    } else {
      for (const auto& [name, text] : c.entries) EXPECT_EQ(velmoran::testing::ReadFileText(path + "/" + name), text);
    }
    EXPECT_EQ(FolderEntries(TDocumentFile::PathFolder(path)), std::vector<std::string>{"index.mjs"}) << "no work files left";
    EXPECT_FALSE(file->GetFlags().Contains(ffNonRetrievable));
  }
}

// A compressed row without name stands for the record's whole files folder: its archive,
// one entry or more, unpacks into that folder, and a later fetch of a newer archive
// replaces what the folder held.
TEST(DocumentFileRetrieve, ACompressedRowWithoutNameUnpacksIntoTheFilesFolder) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> archives = {
      {{"index.mjs", kScript}},
      {{"index.mjs", kScript}, {"lib/util.mjs", "export const u = 1;\n"}},
  };
  for (const auto& entries : archives) {
    SCOPED_TRACE(entries.size());
    DocumentsFixture f;
    velmoran::testing::TempDir work;
    const std::string zipPath = work.path() + "/module.zip";
    {
      TEncryptedZipFile zip("");
      zip.Open(zipPath, TEncryptedZipFile::TMode::kCreate);
      for (const auto& [name, text] : entries) zip.AddBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
      zip.Close();
    }
    f.Put("F1", "", velmoran::testing::ReadFileText(zipPath), 2);
    RefPtr<TApplication> app = f.App("Demo.Hello");
    TDocumentFile* file = FirstFile(*app);
    ASSERT_NE(file, nullptr);
    const std::string root = app->FilesCacheDir();
    EXPECT_EQ(file->Path() + "/", root);
    file->Retrieve(false, "");
    for (const auto& [name, text] : entries) EXPECT_EQ(velmoran::testing::ReadFileText(root + name), text);
    for (const std::string& entry : FolderEntries(TDocumentFile::PathFolder(file->Path())))
      EXPECT_EQ(entry.find(".~fetch-"), std::string::npos) << "no work files left: " << entry;
  }
}

// An archive entry that would leave the local copy's folder is refused: nothing is written
// outside, nothing is left behind, the row is marked non-retrievable.
TEST(DocumentFileRetrieve, ArchiveEntriesStayInTheirFolder) {
  DocumentsFixture f;
  velmoran::testing::TempDir work;
  const std::string zipPath = work.path() + "/" + "evil.zip";
  {
    TEncryptedZipFile zip("");
    zip.Open(zipPath, TEncryptedZipFile::TMode::kCreate);
    zip.AddBytes("ok.txt", {'o', 'k'});
    zip.AddBytes("../../evil.txt", {'x'});
    zip.Close();
  }
  f.Put("F1", "docs", velmoran::testing::ReadFileText(zipPath), 2);
  RefPtr<TApplication> app = f.App("Demo.Hello");
  TDocumentFile* file = FirstFile(*app);
  ASSERT_NE(file, nullptr);
  EXPECT_THROW(file->Retrieve(false, ""), EPathConfinement);
  EXPECT_TRUE(file->GetFlags().Contains(ffNonRetrievable));
  EXPECT_FALSE(LocalCopyExists(file->Path()));
  const std::string cache = app->FilesCacheDir();
  EXPECT_FALSE(LocalCopyExists(TDocumentFile::PathFolder(TDocumentFile::PathFolder(cache)) + "/evil.txt"));
}

// A link fetches the linked file's content through the class that LINKC names.
TEST(DocumentFileRetrieve, ALinkFetchesTheLinkedContent) {
  DocumentsFixture f;
  f.Put("F1", "shared.mjs", kScript);
  auto row = *f.served.server.StoredRecord(testserver::kFileClass, "F1");
  row.emplace_back("LINKC", "\"SYS$APP\"");
  row.emplace_back("LINKD", "\"D1\"");
  f.served.server.PutRecord(testserver::kFileClass, row);
  RefPtr<TApplication> app = f.App("Demo.Hello");
  TDocumentFile* file = FirstFile(*app);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(file->IsLink());
  file->Retrieve(false, "");
  EXPECT_EQ(velmoran::testing::ReadFileText(file->Path()), kScript);
  EXPECT_FALSE(IsWritable(file->Path())) << "a link's copy is never writable";
  ASSERT_EQ(f.RequestsTo("/document/file").size(), 1u);
}

// A fetch the server refuses passes its error on unchanged, marks the row and leaves
// nothing behind.
TEST(DocumentFileRetrieve, ARefusedFetchMarksTheRowAndLeavesNothing) {
  DocumentsFixture f;
  f.Put("F1", "index.mjs", "gone");
  auto row = *f.served.server.StoredRecord(testserver::kFileClass, "F1");
  for (auto& [name, value] : row)
    if (name == "ARCHID") value = "\"NOPE\"";
  f.served.server.PutRecord(testserver::kFileClass, row);
  RefPtr<TApplication> app = f.App("Demo.Hello");
  TDocumentFile* file = FirstFile(*app);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ThrownMessage([&] { file->Retrieve(false, ""); }), "No file is stored under 'NOPE'");
  EXPECT_TRUE(file->GetFlags().Contains(ffNonRetrievable));
  EXPECT_FALSE(LocalCopyExists(file->Path()));
  EXPECT_TRUE(FolderEntries(TDocumentFile::PathFolder(file->Path())).empty());
}
