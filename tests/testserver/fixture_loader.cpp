/*
 * Reads a fixture folder into rows by class name and class texts by class ID, and stops with
 * FixtureError at the first fault. ReadFixtures takes the records first, because class folders are
 * matched by NAME against the SYS$CLASS rows found there. Both record layouts, an array for a
 * class or one file a row, pass through ParseJson and ReadRow, so a row is checked and stored the
 * same way in either. ReadRow puts the ID at the front of the row, and the duplicate checks and
 * ClassIDs rely on that place.
 */
#include "testserver/fixture_loader.h"

#include "testserver/json_values.h"  // RapidJSON with its hook
#include <rapidjson/error/en.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace velmoran::testserver {

namespace fs = std::filesystem;

namespace {

// The order must match the targets in ReadClass, which are picked by the index found here:
// layout.js has index 1 and fills texts.layout.
constexpr const char* kClassFiles[] = {"class.xml", "layout.js", "script.js"};

[[noreturn]] void Fail(const fs::path& path, const std::string& fault) {
  throw FixtureError("test server fixtures: " + path.string() + ": " + fault);
}

// The entries of a folder, sorted by name; none when the folder does not exist.
std::vector<fs::directory_entry> Entries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code error;
  if (!fs::exists(folder, error)) return entries;
  if (!fs::is_directory(folder, error)) Fail(folder, "is not a folder");
  // With the error code overloads a failure ends the loop instead of throwing a filesystem
  // exception, and is then raised below as a FixtureError naming the folder.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    entries.push_back(*it);
  if (error) Fail(folder, "cannot be listed: " + error.message());
  // A directory iterator promises no order; sorting makes the order of the rows, and which fault
  // is met first, the same on every machine.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

// "ACL" of a class row: a text, null, or an object of texts by user name.
void CheckAcl(const fs::path& file, const std::string& id, const rapidjson::Value& acl) {
  if (acl.IsString() || acl.IsNull()) return;
  if (!acl.IsObject()) Fail(file, "row " + id + ": ACL is neither a text nor an object of texts by user");
  for (auto it = acl.MemberBegin(); it != acl.MemberEnd(); ++it)
    if (!it->value.IsString())
      Fail(file, "row " + id + ": the ACL of user " + it->name.GetString() + " is not a text");
}

// `label` names the row in faults ("row 2") until its ID is known.
StoredRow ReadRow(const fs::path& file, const rapidjson::Value& item, const std::string& label, bool classRow) {
  if (!item.IsObject()) Fail(file, label + " is not an object");
  const auto id = item.FindMember("ID");
  if (id == item.MemberEnd() || !id->value.IsString() || id->value.GetStringLength() == 0)
    Fail(file, label + " has no text ID");
  const std::string idText(id->value.GetString(), id->value.GetStringLength());
  // The ID goes in first wherever it stands in the file, as callers read it from row.front().
  StoredRow row{{"ID", CompactJson(id->value)}};
  // Starting with "ID" in the set catches a second ID member: in {"ID":"A","ID":"B"} the loop
  // skips the first by its position, and the insert fails for the other.
  std::set<std::string> names{"ID"};
  for (auto it = item.MemberBegin(); it != item.MemberEnd(); ++it) {
    const std::string name(it->name.GetString(), it->name.GetStringLength());
    if (it == id) continue;
    if (!names.insert(name).second) Fail(file, "row " + idText + " has the field " + name + " twice");
    if (classRow && name == "ACL") CheckAcl(file, idText, it->value);
    row.emplace_back(name, CompactJson(it->value));
    // The field was appended just above, so row.back() is the MDAT text exactly as it will be
    // stored.
    if (classRow && name == "MDAT" && !it->value.IsNull() && !DateMillis(row.back().second))
      Fail(file, "row " + idText + ": MDAT " + row.back().second + " is not a date");
  }
  return row;
}

void ParseJson(const fs::path& file, rapidjson::Document& doc) {
  const std::string text = ReadFixtureFile(file);
  // Parse copies the strings it keeps into the document, so the local text may end with this
  // function.
  doc.Parse(text.data(), text.size());
  if (doc.HasParseError())
    Fail(file, std::string("invalid JSON at offset ") + std::to_string(doc.GetErrorOffset()) + ": " +
                   rapidjson::GetParseError_En(doc.GetParseError()));
}

// records/<CLASS>.json: an array of rows.
std::vector<StoredRow> ReadRecords(const fs::path& file, bool classRows) {
  rapidjson::Document doc;
  ParseJson(file, doc);
  if (!doc.IsArray()) Fail(file, "is not an array of rows");
  std::vector<StoredRow> rows;
  std::set<std::string> ids;
  for (const auto& item : doc.GetArray()) {
    // The label counts from 1: with two rows read, the next item is "row 3".
    StoredRow row = ReadRow(file, item, "row " + std::to_string(rows.size() + 1), classRows);
    if (!ids.insert(row.front().second).second) Fail(file, "the ID " + row.front().second + " is there twice");
    rows.push_back(std::move(row));
  }
  return rows;
}

// records/<CLASS>/<ROW>.json: one row object a file, read in the order of the file names.
std::vector<StoredRow> ReadRowFiles(const fs::path& folder, bool classRows) {
  std::vector<StoredRow> rows;
  // Keeps the file of each ID only to name it in a duplicate fault; the file name itself is not
  // compared with the ID.
  std::map<std::string, fs::path> files;  // by ID
  for (const auto& entry : Entries(folder)) {
    const fs::path& file = entry.path();
    if (!entry.is_regular_file() || file.extension() != ".json" || file.stem().empty())
      Fail(file, "is not a <ROW>.json file of one row");
    rapidjson::Document doc;
    ParseJson(file, doc);
    StoredRow row = ReadRow(file, doc, "the row", classRows);
    // On a duplicate, emplace leaves the earlier entry in place, so first->second is the file that
    // gave the ID before.
    const auto [first, added] = files.emplace(row.front().second, file);
    if (!added) Fail(file, "the ID " + row.front().second + " is the one of " + first->second.filename().string());
    rows.push_back(std::move(row));
  }
  return rows;
}

// The IDs of the class rows by NAME.
std::map<std::string, std::string> ClassIDs(const std::vector<StoredRow>& classRows) {
  // A row whose NAME is missing or not a text is left out; when two rows share a NAME, the ID of
  // the later one stays.
  std::map<std::string, std::string> ids;
  for (const auto& row : classRows) {
    std::string name;
    for (const auto& [field, json] : row)
      if (field == "NAME") name = JsonText(json);
    if (!name.empty()) ids[name] = JsonText(row.front().second);
  }
  return ids;
}

ClassTexts ReadClass(const fs::path& folder) {
  ClassTexts texts;
  std::string* targets[] = {&texts.definition, &texts.layout, &texts.script};
  for (const auto& entry : Entries(folder)) {
    const auto known = std::find(std::begin(kClassFiles), std::end(kClassFiles), entry.path().filename().string());
    if (known == std::end(kClassFiles) || !entry.is_regular_file())
      Fail(entry.path(), "is not one of class.xml, layout.js and script.js");
    *targets[known - std::begin(kClassFiles)] = ReadFixtureFile(entry.path());
  }
  return texts;
}

}  // namespace

std::string ReadFixtureFile(const fs::path& path) {
  // Binary mode keeps line ends as they are in the file, on platforms that would translate them
  // too.
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot be opened");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail(path, "cannot be read");
  return bytes;
}

Fixtures ReadFixtures(const std::string& folder) {
  const fs::path root(folder);
  std::error_code error;
  if (!fs::is_directory(root, error)) Fail(root, "is not a fixture folder");
  Fixtures fixtures;
  for (const auto& entry : Entries(root / "records")) {
    const fs::path& path = entry.path();
    std::string cls;
    std::vector<StoredRow> rows;
    if (entry.is_directory()) {
      cls = path.filename().string();
      rows = ReadRowFiles(path, cls == kClassOfClasses);
    } else if (entry.is_regular_file() && path.extension() == ".json" && !path.stem().empty()) {
      cls = path.stem().string();
      rows = ReadRecords(path, cls == kClassOfClasses);
    } else {
      Fail(path, "is not a <CLASS>.json file of records or a <CLASS> folder of row files");
    }
    // A folder A and a file A.json both give the class A. The folder sorts first, so the fault
    // names the file.
    if (!fixtures.records.emplace(cls, std::move(rows)).second)
      Fail(path, "gives the records of " + cls + " a second time");
  }
  const auto classRows = fixtures.records.find(kClassOfClasses);
  // Without SYS$CLASS records the map is empty, and then any entry under classes is a fault.
  const auto ids = classRows == fixtures.records.end() ? std::map<std::string, std::string>()
                                                       : ClassIDs(classRows->second);
  for (const auto& entry : Entries(root / "classes")) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory()) Fail(entry.path(), "is not a class folder");
    const auto id = ids.find(name);
    if (id == ids.end()) Fail(entry.path(), "names no class: records/SYS$CLASS.json has no row with NAME " + name);
    // Keyed by the ID from the class row, not by the folder name, which serves only to find that
    // row.
    fixtures.classes[id->second] = ReadClass(entry.path());
  }
  return fixtures;
}

std::string BundledFixtures() { return VELMORAN_TESTSERVER_FIXTURES; }

}  // namespace velmoran::testserver
