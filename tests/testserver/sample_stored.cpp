/*
 * Changes sample application files into other stored forms, as one JSON fixture per application
 * asks: "compressed" puts a file's content into a ZIP, and "links" adds rows that point to files
 * of an application. Both start from a copy of an existing file row, found through the
 * application's current version, and put the changed copy back into the server. The applications
 * and their file rows must therefore be loaded before LoadStoredForms runs.
 */
#include "testserver/sample_stored.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>

#include "testserver/document_store.h"
#include "testserver/fixture_loader.h"
#include "testserver/json_values.h"
#include "testserver/sample_system.h"

namespace velmoran::testserver {

namespace fs = std::filesystem;

namespace {

constexpr const char kApps[] = "SYS$APP";

[[noreturn]] void Fail(const fs::path& file, const std::string& what) {
  throw FixtureError(file.string() + ": " + what);
}

std::string Field(const StoredRow& row, const std::string& name) {
  for (const auto& [field, json] : row)
    if (field == name) return JsonText(json);
  return {};
}

// Replaces the value where the field stands, so the field order is kept; a new field goes to the
// end.
void SetField(StoredRow& row, const std::string& name, std::string json) {
  for (auto& [field, value] : row)
    if (field == name) {
      value = std::move(json);
      return;
    }
  row.emplace_back(name, std::move(json));
}

// ZIP numbers are little-endian, so the low byte goes first whatever the machine's own order.
void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Low half first: 0x04034b50 becomes the bytes 50 4B 03 04, the "PK" mark of a ZIP.
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

}  // namespace

// Writes a complete archive of one uncompressed entry: local header, name and content, then the
// central directory and its end record. A 5-byte name with 10 bytes of content puts the directory
// at 30 + 5 + 10 = 45, makes it 46 + 5 = 51 bytes long and, with the 22 bytes of the end record,
// gives 118 in all.
std::string StoredZip(const std::string& entryName, const std::string& bytes) {
  const auto crc = static_cast<uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  const auto size = static_cast<uint32_t>(bytes.size());
  const auto nameLength = static_cast<uint32_t>(entryName.size());
  std::string zip;
  Put32(zip, 0x04034b50);  // local file header
  Put16(zip, 10);          // version needed
  Put16(zip, 0);           // flags
  Put16(zip, 0);           // stored
  Put16(zip, 0);           // time
  // Day in the low five bits, month above them, years since 1980 on top: 1 * 32 + 1 = 0x21. Zero
  // would mean month 0 and day 0.
  Put16(zip, 0x21);        // date: 1980-01-01
  Put32(zip, crc);
  // The compressed and the plain size are the same, since the content is stored as it is.
  Put32(zip, size);
  Put32(zip, size);
  Put16(zip, nameLength);
  Put16(zip, 0);
  zip += entryName;
  zip += bytes;
  // Noted before the directory is written, as the end record needs both its offset and its length.
  const auto central = static_cast<uint32_t>(zip.size());
  Put32(zip, 0x02014b50);  // central directory header
  Put16(zip, 20);
  // From here to the sizes the fields repeat the local header and must agree with it.
  Put16(zip, 10);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 0);
  Put16(zip, 0x21);
  Put32(zip, crc);
  Put32(zip, size);
  Put32(zip, size);
  Put16(zip, nameLength);
  Put16(zip, 0);  // extra
  Put16(zip, 0);  // comment
  Put16(zip, 0);  // disk
  Put16(zip, 0);  // internal attributes
  Put32(zip, 0);  // external attributes
  Put32(zip, 0);  // offset of the local header
  zip += entryName;
  const auto centralSize = static_cast<uint32_t>(zip.size()) - central;
  Put32(zip, 0x06054b50);  // end of central directory
  Put16(zip, 0);
  Put16(zip, 0);
  // The entry count on this disk and in total.
  Put16(zip, 1);
  Put16(zip, 1);
  Put32(zip, centralSize);
  Put32(zip, central);
  Put16(zip, 0);
  return zip;
}

void LoadStoredForms(TestServer& server, const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return;
  std::vector<fs::path> fixtures;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    if (it->path().extension() == ".json") fixtures.push_back(it->path());
  // Sorted so that the link numbers do not depend on the order of the directory.
  std::sort(fixtures.begin(), fixtures.end());
  std::map<std::string, StoredRow> apps;  // by NAME
  for (StoredRow& app : server.StoredRecords(kApps)) apps[Field(app, "NAME")] = app;
  // Read once: fileRow finds the rows as they were before the changes below, so a link carries the
  // content fields its target had at this point.
  std::vector<StoredRow> rows = server.StoredRecords(kFileClass);
  // The row of an application's file.
  const auto fileRow = [&](const fs::path& fixture, const std::string& appName, const std::string& name) -> StoredRow {
    const auto app = apps.find(appName);
    if (app == apps.end()) Fail(fixture, "names no application " + appName);
    const std::string version = Field(app->second, "VER");
    for (const StoredRow& row : rows)
      if (Field(row, "VER") == version && Field(row, "NAME") == name) return row;
    Fail(fixture, "names no file " + appName + "/" + name);
  };
  // Counts over all fixtures, not per application, so that no two links share an ID.
  int links = 0;
  for (const fs::path& fixture : fixtures) {
    const std::string appName = fixture.stem().string();
    rapidjson::Document doc;
    const std::string text = ReadFixtureFile(fixture);
    doc.Parse(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) Fail(fixture, "is no JSON object");
    if (doc.HasMember("compressed") && doc["compressed"].IsArray()) {
      for (const auto& name : doc["compressed"].GetArray()) {
        if (!name.IsString()) Fail(fixture, "\"compressed\" holds no file name");
        StoredRow row = fileRow(fixture, appName, name.GetString());
        const std::string archiveID = Field(row, "ARCHID");
        std::optional<StoredFile> file = server.StoredDocumentFile(archiveID);
        if (!file) Fail(fixture, "names a file without content");
        // The entry is named by the last part of the path: "img/a.png" is stored as "a.png".
        const std::string shortName = fs::path(name.GetString()).filename().string();
        file->bytes = StoredZip(shortName, file->bytes);
        // The content's flags and the row's FLAG below must carry the same value.
        file->flags = 2;
        // Size and hash describe the ZIP, not the plain file, and must be taken before the content
        // is moved into the store.
        const std::string size = std::to_string(file->bytes.size());
        const std::string hash = FileHash(file->bytes);
        SetField(row, "ARCHID", TestServer::Quote(server.PutDocumentFile(std::move(*file))));
        SetField(row, "FLAG", "2");
        SetField(row, "FSIZE", size);
        SetField(row, "FHASH", TestServer::Quote(hash));
        server.PutRecord(kFileClass, row);
      }
    }
    if (doc.HasMember("links") && doc["links"].IsObject()) {
      const auto app = apps.find(appName);
      if (app == apps.end()) Fail(fixture, "names no application " + appName);
      const rapidjson::Value& linkList = doc["links"];
      for (const auto& link : linkList.GetObject()) {
        if (!link.value.IsString()) Fail(fixture, "a link names no file");
        const std::string target = link.value.GetString();
        // Only the first slash separates: "Shop/img/a.png" means the file "img/a.png" of the
        // application "Shop".
        const size_t slash = target.find('/');
        if (slash == std::string::npos) Fail(fixture, "the link " + target + " names no application file");
        const std::string targetApp = target.substr(0, slash);
        StoredRow row = fileRow(fixture, targetApp, target.substr(slash + 1));
        const std::string number = std::to_string(++links);
        // 8 + 24 = 32 characters; link 3 gets 23 zeros and a "3".
        const std::string id = "5A3E1CF2" + std::string(24 - number.size(), '0') + number;
        // A new ID makes the copy a row of its own beside its target. NAME and VER place it among
        // the files of the fixture's application, while ARCHID stays and leads to the target's
        // content.
        SetField(row, "ID", TestServer::Quote(id));
        SetField(row, "NAME", TestServer::Quote(link.name.GetString()));
        SetField(row, "VER", TestServer::Quote(Field(app->second, "VER")));
        SetField(row, "LINKC", TestServer::Quote(kApps));
        // The lookup cannot fail here, because fileRow has already found this application.
        SetField(row, "LINKD", TestServer::Quote(Field(apps.at(targetApp), "ID")));
        server.PutRecord(kFileClass, row);
      }
    }
  }
}

}  // namespace velmoran::testserver
