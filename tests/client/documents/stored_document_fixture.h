// A stored document over the test server: the application class with the version fields,
// one record of it on the server (version 1.0, not checked out) and the same record in the
// client, for a session whose logged user is its own (the test server's login is not the
// session's).
#pragma once

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "client/documents/document_files.h"
#include "client/documents/documents_fixture.h"
#include "client/records/classes/data_classes.h"
#include "support/class_model_helpers.h"
#include "support/fake_data_class.h"
#include "support/temp_env.h"
#include "testserver/fixture_loader.h"
#include "testserver/version_store.h"

namespace velmoran::test {

inline constexpr const char kDocument[] = "5000000000000000000000000000D0C1";
inline constexpr const char kOld[] = "000000000000000000000000000000AA";
inline constexpr const char kOldLwt[] = "2025-11-30T08:00:00.000Z";

// The application class with the version fields, and a stored document of it on the server.
struct StoredDocumentFixture : DocumentsFixture {
  explicit StoredDocumentFixture(uint32_t classFlags = DataClassFlag(dcfDocument));
  // Keeps an older version 0.9 of the file with its own content and time.
  void PutOldVersion(const std::string& id, const std::string& name, const std::string& content) {
    PutOldVersionFiles({TStoredFile{id, name, content, 0, std::nullopt, kOldLwt, true}});
  }
  // Keeps the files (their rows and contents) as the older version 0.9 of the document.
  void PutOldVersionFiles(const std::vector<TStoredFile>& files) {
    using testserver::TestServer;
    std::vector<testserver::StoredRow> rows;
    for (const TStoredFile& file : files) rows.push_back(StoredFileRow(file, kOld));
    served.server.ArchiveVersionFiles(kOld, std::move(rows));
    served.server.PutRecord(testserver::kVersionClass, {{"ID", TestServer::Quote(kOld)},
                                                        {"VER", TestServer::Quote(kOld)},
                                                        {"DOC", TestServer::Quote(kDocument)},
                                                        {"MAJOR", "0"},
                                                        {"MINOR", "9"}});
  }
  // The sample system's class of that name (its "SYS$CLASS" row with the FLAGS given, its
  // definition, layout and script) among the server's classes, readable by the server's
  // logged user: the session reads it with its classes ("SYS$VERSION" makes the document's
  // versions records of it).
  void PutSampleClass(const std::string& name, int32_t flags) {
    namespace fs = std::filesystem;
    const fs::path sample = fs::path(testserver::BundledFixtures()).parent_path() / "sample";
    std::string row = velmoran::testing::ReadFileText((sample / "records" / "SYS$CLASS" / (name + ".json")).string());
    row = std::regex_replace(row, std::regex(R"("FLAGS":\s*[0-9]+)"), "\"FLAGS\": " + std::to_string(flags));
    // Readable by the server's logged user.
    row = std::regex_replace(row, std::regex(R"(,\s*"ACL":\s*\{[^}]*\})"), "");
    row = row.substr(0, row.rfind('}')) + R"(, "ACL": {"anna": "anna:Full"}})";
    velmoran::testing::TempDir folder;
    fs::create_directories(fs::path(folder.path()) / "records");
    velmoran::testing::WriteFileText((fs::path(folder.path()) / "records" / "SYS$CLASS.json").string(),
                                     "[" + row + "]");
    fs::create_directories(fs::path(folder.path()) / "classes");
    fs::copy(sample / "classes" / name, fs::path(folder.path()) / "classes" / name, fs::copy_options::recursive);
    served.server.LoadFixtures(folder.path());
    // The session's classes, read before, are read again with their definitions.
    if (TDataClasses* classes = Records().GetDataClasses()) {
      classes->Refresh(true);
      classes->RetrieveClassMetas();
    }
  }
  TDocumentFiles* Files() { return dynamic_cast<TDocumentFiles*>(document->Files().get()); }
  std::vector<std::string> VersionRequests() const {
    std::vector<std::string> paths;
    for (const testserver::RequestRecord& r : served.Requests())
      if (r.path == "/document/checkout" || r.path == "/document/checkin" || r.path == "/document/edit" ||
          r.path == "/document/undocheckout")
        paths.push_back(r.path);
    return paths;
  }
  RefPtr<TDataRecord> document;
};

}  // namespace velmoran::test
