// What the document file tests share: a client session over a communication session logged
// in to the test server (whose stores answer the file lists and the file contents), the
// document files installed for records, an application class whose records carry files,
// stored application records, and file rows with their content put on the server.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/application/app/application.h"
#include "client/documents/document_file.h"
#include "client/documents/document_files.h"
#include "client/documents/document_record_options.h"
#include "client/records/core/data_class_flags.h"
#include "client/records/contracts/record_session.h"
#include "client/session/roles/caches_and_settings.h"
#include "client/session/roles/login_state.h"
#include "client/session/roles/typed_lists.h"
#include "common/base/date_time.h"
#include "common/model/class_definition.h"
#include "common/services/crypto.h"
#include "communication/served_session.h"
#include "support/class_model_helpers.h"
#include "support/document_session.h"
#include "support/scoped_cache_root.h"
#include "support/temp_env.h"
#include "testserver/fixture_loader.h"
#include "testserver/test_server.h"

namespace velmoran::test {

// The LWT of the rows the tests store.
inline const std::string kLwt = "2026-01-05T10:20:30.000Z";

// A file row as the server stores it, with its content.
struct TStoredFile {
  std::string id;
  std::string name;
  std::string content;
  int flags = 0;
  std::optional<std::string> hash;  // FHASH; none: the SHA-256 of the content
  std::string lwt;
  bool stored = true;  // the content is on the server (ARCHID set)
};

inline std::string Sha256Hex(const std::string& bytes) { return GetHashString(TBytes(bytes.begin(), bytes.end())); }

inline int64_t MillisOf(const std::string& iso) {
  TDateTime date = 0;
  EXPECT_TRUE(TryISO8601ToDate(iso, date)) << iso;
  return DateTimeToJSTime(date);
}

// The names in a folder, sorted (hidden work files included).
inline std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline bool IsWritable(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The record's top-level file list (made and read on first use); null when it has none.
inline TDocumentFiles* FilesOf(TDataRecord& record) {
  RefPtr<IDocumentFiles> files = record.Files();
  return files ? dynamic_cast<TDocumentFiles*>(files->_obj()) : nullptr;
}

struct DocumentsFixture {
  static constexpr const char* kKey = "0123456789abcdef0123456789ABCDEF";
  static constexpr const char* kIV = "fedcba9876543210";
  static constexpr const char* kVersion = "00000000000000000000000000000V01";

  explicit DocumentsFixture(uint32_t classFlags = DataClassFlag(dcfDocument));
  ~DocumentsFixture();

  // The class "SYS$APP" with the test server's definition and the given FLAGS.
  RefPtr<TDataClass> NewAppClass(uint32_t flags);

  // A stored application record (not in a list) of the given version.
  RefPtr<TApplication> App(const std::string& name, const std::string& version = kVersion);

  // A file row with its content and the content's hash.
  void Put(const std::string& id, const std::string& name, const std::string& content, int flags = 0,
           const std::string& version = kVersion) {
    Put(TStoredFile{id, name, content, flags, std::nullopt, kLwt, true}, version);
  }
  // A folder row.
  void PutFolder(const std::string& id, const std::string& name) {
    Put(TStoredFile{id, name, "", 1, kNoFileHash, kLwt, false});
  }
  // Puts the row (and its content) on the server under the version.
  void Put(const TStoredFile& file, const std::string& version = kVersion) {
    served.server.PutRecord(testserver::kFileClass, StoredFileRow(file, version));
  }
  // The row of the file as the server keeps it under the version; its content is put on the
  // server.
  testserver::StoredRow StoredFileRow(const TStoredFile& file, const std::string& version) {
    using testserver::TestServer;
    testserver::StoredRow row{{"ID", TestServer::Quote(file.id)},
                              {"NAME", TestServer::Quote(file.name)},
                              {"VER", TestServer::Quote(version)},
                              {"FLAG", std::to_string(file.flags)},
                              {"FSIZE", std::to_string(file.content.size())},
                              {"FHASH", TestServer::Quote(file.hash ? *file.hash : Sha256Hex(file.content))},
                              {"LWT", R"({"type":"date","value":")" + file.lwt + "\"}"}};
    if (file.stored) {
      testserver::StoredFile stored;
      stored.cls = "SYS$APP";
      stored.fileName = file.name;
      stored.bytes = file.content;
      row.emplace_back("ARCHID", TestServer::Quote(served.server.PutDocumentFile(stored)));
    }
    return row;
  }

  // The session's roles: its caches and settings, its record gateway, its login, its lists.
  TSessionCachesAndSettings& Caches() { return CachesAndSettingsOf(*session); }
  TRecordSession& Records() { return Caches().RecordGateway(); }
  TSessionLoginState& LoginState() { return Caches().LoginState(); }
  TSessionTypedLists& Lists() { return Caches().TypedLists(); }

  // The requests after the login to the path.
  std::vector<testserver::RequestRecord> RequestsTo(const std::string& path) const {
    std::vector<testserver::RequestRecord> found;
    for (const testserver::RequestRecord& r : served.Requests())
      if (r.path == path) found.push_back(r);
    return found;
  }

  velmoran::testing::ScopedEnv keys{{"VELMORAN_FILE_KEY", std::string(kKey)},
                                    {"VELMORAN_PASSWORD_IV", std::string(kIV)}};
  velmoran::testing::ScopedCacheRoot cacheRoot;
  TServedSession served;
  velmoran::testing::TOwnedSession session{velmoran::testing::NewDocumentSession(RefPtr<ISession>(served.session.get()))};
  RefPtr<TDataClass> appClass;

private:
  int fApps = 0;
};

// A new application record (a document) with its file list and the values a new document
// gets from its list's defaults; NAME is "Demo." and the ID's last two characters unless
// given.
struct TNewDocument {
  RefPtr<TApplication> app;
  TDocumentFiles* files = nullptr;

  explicit TNewDocument(DocumentsFixture& f, const std::string& id = "d0c0000000000000000000000000000b",
                        const std::string& name = "");
};

}  // namespace velmoran::test
