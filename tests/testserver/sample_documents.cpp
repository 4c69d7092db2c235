/*
 * Walks the class, document and version folders and registers each file's content and row with the
 * server. The content goes in first, because the row needs the archive ID that this returns. The
 * records of the documents must already be loaded, since each document folder is checked against
 * its record and the record's VER decides which rows also become current ones.
 */
#include "testserver/sample_documents.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

#include "testserver/document_store.h"
#include "testserver/fixture_loader.h"
#include "testserver/json_values.h"
#include "testserver/sample_system.h"

namespace velmoran::testserver {

namespace fs = std::filesystem;

namespace {

constexpr const char kFileIDPrefix[] = "5A3E1CDF";

[[noreturn]] void Fail(const fs::path& path, const std::string& fault) {
  throw FixtureError("sample documents: " + path.string() + ": " + fault);
}

// Lists either the folders or the other entries of a folder. The result is sorted because a
// directory iterator has no defined order, and file IDs and version dates are numbered in the
// order of this list.
std::vector<fs::path> Entries(const fs::path& folder, bool folders) {
  std::vector<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    // Tested before is_directory, which would follow the link.
    if (it->is_symlink()) Fail(it->path(), "is a link");
    if (it->is_directory() == folders) found.push_back(it->path());
  }
  if (error) Fail(folder, "cannot be listed: " + error.message());
  std::sort(found.begin(), found.end());
  return found;
}

std::string FileID(int number) {
  const std::string digits = std::to_string(number);
  // Zeros fill the ID up to 32 characters: number 12 gets 32 - 8 - 2 = 22 zeros after the prefix.
  return kFileIDPrefix + std::string(32 - std::string_view(kFileIDPrefix).size() - digits.size(), '0') + digits;
}

}  // namespace

void LoadSampleDocuments(TestServer& server, const std::string& folder) {
  std::error_code error;
  // A missing folder is no fault: the sample system then simply has no document files.
  if (!fs::is_directory(folder, error)) return;
  int number = 0;
  for (const fs::path& classFolder : Entries(folder, true)) {
    const std::string cls = classFolder.filename().string();
    for (const fs::path& documentFolder : Entries(classFolder, true)) {
      const std::string documentID = documentFolder.filename().string();
      const auto document = server.StoredRecord(cls, documentID);
      if (!document) Fail(documentFolder, "names no record of records/" + cls);
      const std::string current = JsonText(RowField(*document, "VER"));
      // Declared per document, so a name keeps its ID across the versions, while the same name in
      // another document gets a new number.
      std::map<std::string, std::string> ids;  // by file name
      int versionNumber = 0;
      for (const fs::path& versionFolder : Entries(documentFolder, true)) {
        const std::string version = versionFolder.filename().string();
        const std::string lwt =
            R"({"type":"date","value":"2026-05-0)" + std::to_string(++versionNumber) + R"(T10:00:00.000Z"})";
        std::vector<StoredRow> rows;
        for (const fs::path& path : Entries(versionFolder, false)) {
          const std::string name = path.filename().string();
          std::string& id = ids[name];
          if (id.empty()) id = FileID(++number);
          StoredFile file{cls, documentID, name, ReadFixtureFile(path), 0};
          // Taken now because the file is moved into the store while the row is being built.
          const std::string hash = FileHash(file.bytes), size = std::to_string(file.bytes.size());
          rows.push_back({{"ID", TestServer::Quote(id)},
                          {"NAME", TestServer::Quote(name)},
                          {"VER", TestServer::Quote(version)},
                          {"ARCHID", TestServer::Quote(server.PutDocumentFile(std::move(file)))},
                          {"FLAG", "0"},
                          {"FSIZE", size},
                          {"FHASH", TestServer::Quote(hash)},
                          {"LWT", lwt},
                          {"BUILD", "1"}});
        }
        // Must come before the archive call, which moves the rows away.
        if (version == current)
          for (const StoredRow& row : rows) server.PutRecord(kFileClass, row);
        server.ArchiveVersionFiles(version, std::move(rows));
      }
    }
  }
}

}  // namespace velmoran::testserver
