/*
 * Answers the version requests on documents kept in a record store, and holds a copy of each
 * version's file rows in memory. Answer picks a handler by path. The handlers that start from a
 * document load it through DocumentOf, check its state, and only then write. Check-out moves the
 * live file rows to a working version, and from there either a check-in makes that version current
 * through MakeCurrent, or an undo puts the archived rows back. The archive map is the state they
 * share: CheckOut and MakeCurrent fill it, UndoCheckOut, Files and FileVersions read it, and Pack
 * erases from it.
 */
#include "testserver/version_store.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <utility>

#include "testserver/document_store.h"
#include "testserver/json_values.h"  // RapidJSON with its hook
#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

// Field values are stored as JSON text, so this goes in unquoted; run through Quote it would be a
// string of four letters instead of a null.
constexpr const char kNull[] = "null";

// Reads a number from JSON text, whether bare or inside a string, so 12 and "12" both give 12. The
// whole text must be consumed: 12a or 1.5 gives the fallback, as do empty text and a value too
// large for stoll, which throw.
int64_t Number(const std::string& json, int64_t otherwise = 0) {
  const std::string text = !json.empty() && json.front() == '"' ? JsonText(json) : json;
  try {
    size_t used = 0;
    const int64_t value = std::stoll(text, &used);
    return used == text.size() ? value : otherwise;
  } catch (...) {
    return otherwise;
  }
}

// A STATUS that does not parse counts as 0, meaning neither checked out nor finalized.
int64_t Status(const StoredRow& row) { return Number(RowField(row, "STATUS")); }

std::string Text(const StoredRow& row, const std::string& field) { return JsonText(RowField(row, field)); }

// Builds the current time as a JSON date object in UTC with milliseconds. The result is already
// JSON and must be stored as it is, without Quote.
std::string NowDate() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as 2024-01.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return std::string(R"({"type":"date","value":")") + text + "\"}";
}

// The file rows of "SYS$DATA$F" that belong to the version.
std::vector<StoredRow> FilesOf(const RecordStore& records, const std::string& versionID) {
  std::vector<StoredRow> rows;
  for (StoredRow& row : records.Rows(kFileClass))
    if (Text(row, "VER") == versionID) rows.push_back(std::move(row));
  return rows;
}

// The ID of the user of that NAME among the grantees; the name itself when none.
std::string UserID(const RecordStore& records, const std::string& name) {
  // The first row with a matching NAME wins.
  for (const StoredRow& row : records.Rows("SYS$GRANTEE"))
    if (Text(row, "NAME") == name) return Text(row, "ID");
  return name;
}

// The versions IDs of "VERS": one per line, each line ending with a carriage return and a
// line feed.
std::vector<std::string> VersionList(const RequestRecord& request) {
  std::vector<std::string> ids;
  const std::string text = TextParam(request, "VERS");
  size_t start = 0;
  // For "A\r\nB\r\n" the loop takes A at 0, jumps to 3, takes B and stops at 6. A last line
  // without its ending is still taken, and empty lines are skipped. Duplicates stay in the list.
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end > start) ids.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return ids;
}

// The versions of the document, by MAJOR and MINOR (in the order of their IDs at equal
// numbers).
std::vector<StoredRow> VersionsOf(const RecordStore& records, const std::string& documentID) {
  std::vector<StoredRow> rows;
  for (StoredRow& row : records.Rows(kVersionClass))
    if (Text(row, "DOC") == documentID) rows.push_back(std::move(row));
  // The pairs compare as numbers and not as text, so 1.10 comes after 1.9.
  std::stable_sort(rows.begin(), rows.end(), [](const StoredRow& a, const StoredRow& b) {
    return std::make_pair(Number(RowField(a, "MAJOR")), Number(RowField(a, "MINOR"))) <
           std::make_pair(Number(RowField(b, "MAJOR")), Number(RowField(b, "MINOR")));
  });
  return rows;
}

// Changes a row held in memory only, unlike RecordStore::SetField, which the handlers use to
// change the stored record. A missing field is appended.
void SetField(StoredRow& row, const std::string& name, std::string json) {
  for (auto& [field, value] : row)
    if (field == name) {
      value = std::move(json);
      return;
    }
  row.emplace_back(name, std::move(json));
}

// The document of the request ("CLS", "ID"), or the answer that refuses the request.
struct Document {
  std::string cls, id;
  std::optional<StoredRow> row;
  std::optional<StoreAnswer> refused;
};

// Checks the transaction before it looks up the record. Callers must test refused first, because
// row is only sure to hold a value when refused is empty.
Document DocumentOf(const RequestRecord& request, const RecordStore& records) {
  // The row is a copy from before any change; handlers rely on it still showing the old STATUS and
  // VER after they have written to the store.
  Document d{TextParam(request, "CLS"), TextParam(request, "ID"), std::nullopt, records.CheckTransaction(request.tid)};
  if (d.refused) return d;
  d.row = records.Record(d.cls, d.id);
  if (!d.row) d.refused = StoreError("Document " + d.id + " of " + d.cls + " does not exist");
  return d;
}

}  // namespace

// The files path is claimed only for a version that has an archive entry; otherwise the request is
// left unclaimed here.
bool VersionStore::Serves(const RequestRecord& request) const {
  const std::string& p = request.path;
  if (p == "/document/files") return Param(request, "VER") && Archived(TextParam(request, "VER"));
  return p == "/document/checkout" || p == "/document/checkin" || p == "/document/undocheckout" ||
         p == "/document/finalize" || p == "/document/pack" || p == "/document/versions" ||
         p == "/document/file/versions";
}

// Returns null when nothing is archived for the ID. The pointer leads into the map, so it must not
// be used after that entry is erased.
const std::vector<StoredRow>* VersionStore::Archived(const std::string& versionID) const {
  const auto it = fArchive.find(versionID);
  return it == fArchive.end() ? nullptr : &it->second;
}

// Files is the fallback without a test of its own, so a path added to Serves needs a branch here
// too or it would be answered as a file list.
StoreAnswer VersionStore::Answer(const RequestRecord& request, const StoreContext& context) {
  RecordStore& records = context.stores.Get<RecordStore>();
  const std::string& p = request.path;
  if (p == "/document/checkout") return CheckOut(request, records, context.user);
  if (p == "/document/checkin") return CheckIn(request, records);
  if (p == "/document/undocheckout") return UndoCheckOut(request, records);
  if (p == "/document/finalize") return Finalize(request, records);
  if (p == "/document/pack") return Pack(request, records);
  if (p == "/document/versions") return Versions(request, records);
  if (p == "/document/file/versions") return FileVersions(request, records);
  return Files(request, records);
}

// All refusals come before the first write, so a refused check-out leaves the document and its
// file rows unchanged.
StoreAnswer VersionStore::CheckOut(const RequestRecord& request, RecordStore& records, const std::string& user) {
  Document d = DocumentOf(request, records);
  if (d.refused) return *d.refused;
  const int64_t status = Status(*d.row);
  if (status & 8) return StoreError("The document " + d.id + " is finalized.");
  if (status & 1) return StoreError("The document has already been checked out.");
  const std::string version = TextParam(request, "VER"), working = TextParam(request, "WVER");
  if (version != Text(*d.row, "VER"))
    return StoreError("The version " + version + " is not the current version of " + d.id);
  if (working.empty() || working == version) return StoreError("The check-out of " + d.id + " needs a new WVER");
  // Must be read before the rows get their new VER, since a later search for the old version would
  // no longer find them. The copies keep the old VER, which is what an undo puts back.
  std::vector<StoredRow> files = FilesOf(records, version);
  // An existing entry, such as one made by an earlier check-in, is kept and not overwritten.
  if (!fArchive.count(version)) fArchive[version] = files;
  for (const StoredRow& file : files) records.SetField(kFileClass, Text(file, "ID"), "VER", TestServer::Quote(working));
  // Only the one bit is added; other bits in STATUS survive.
  records.SetField(d.cls, d.id, "STATUS", std::to_string(status | 1));
  records.SetField(d.cls, d.id, "WVER", TestServer::Quote(working));
  records.SetField(d.cls, d.id, "WVERC", TestServer::Quote(UserID(records, user)));
  records.SetField(d.cls, d.id, "WVERD", NowDate());
  StoreAnswer answer;
  // The record is read again because d.row still shows the document as it was before the
  // check-out.
  answer.frames.push_back(records.Encode({*records.Record(d.cls, d.id)}));
  return answer;
}

// Checks the request against the checked-out document and leaves all writing to MakeCurrent.
StoreAnswer VersionStore::CheckIn(const RequestRecord& request, RecordStore& records) {
  Document d = DocumentOf(request, records);
  if (d.refused) return *d.refused;
  const std::string working = TextParam(request, "WVER");
  if (!(Status(*d.row) & 1)) return StoreError("The document " + d.id + " is not checked out.");
  if (working != Text(*d.row, "WVER"))
    return StoreError("The version " + working + " is not the working version of " + d.id);
  const std::string* majorParam = Param(request, "MAJOR");
  const std::string* minorParam = Param(request, "MINOR");
  if (!majorParam || !minorParam) return StoreError("A check-in needs MAJOR and MINOR");
  // A MAJOR that is not a number becomes -1, which is below any current major of 0 or more and is
  // therefore refused.
  const int64_t major = Number(*majorParam, -1), minor = Number(*minorParam, -1);
  // Major is compared first, then minor: with 1.3 as the current version, 1.2 is refused and 2.0
  // passes.
  if (std::make_pair(major, minor) <
      std::make_pair(Number(RowField(*d.row, "MAJOR")), Number(RowField(*d.row, "MINOR"))))
    return StoreError("The new version must be larger than the previous version.");
  return MakeCurrent(d.cls, d.id, *d.row, working, major, minor, TextParam(request, "CMNT"), records);
}

// The shared end of both kinds of check-in. The file rows must already carry the working version
// as their VER, since they are found by it for the archive. The given row supplies STATUS and
// WVERC, so it has to be one from while the document was checked out.
StoreAnswer VersionStore::MakeCurrent(const std::string& cls, const std::string& id, const StoredRow& row,
                                      const std::string& working, int64_t major, int64_t minor,
                                      const std::string& comment, RecordStore& records) {
  // This is raw JSON text, so it is stored again without Quote. The user who checked the document
  // out thus becomes the creator of the version.
  const std::string creator = RowField(row, "WVERC");
  const std::string date = NowDate();
  const int64_t status = Status(row);
  records.SetField(cls, id, "VER", TestServer::Quote(working));
  records.SetField(cls, id, "VERC", creator.empty() ? kNull : creator);
  records.SetField(cls, id, "VERD", date);
  records.SetField(cls, id, "MAJOR", std::to_string(major));
  records.SetField(cls, id, "MINOR", std::to_string(minor));
  for (const char* field : {"WVER", "WVERC", "WVERD"}) records.SetField(cls, id, field, kNull);
  // Clears the checked-out bit and leaves the others: 1 becomes 0.
  records.SetField(cls, id, "STATUS", std::to_string(status & ~int64_t{1}));
  // The ID and VER of the record are both the version ID, which is also the archive key, so Pack
  // and FileVersions can go from a record to its archived rows.
  records.Put(kVersionClass, {{"ID", TestServer::Quote(working)},
                              {"CLS", TestServer::Quote(kVersionClass)},
                              {"VER", TestServer::Quote(working)},
                              {"DOC", TestServer::Quote(id)},
                              {"MAJOR", std::to_string(major)},
                              {"MINOR", std::to_string(minor)},
                              {"CMNT", TestServer::Quote(comment)},
                              {"VERC", creator.empty() ? kNull : creator},
                              {"VERD", date},
                              {"STATUS", "0"}});
  // Replaces any earlier entry, so the archive matches the live rows at the moment of the
  // check-in.
  fArchive[working] = FilesOf(records, working);
  return {};
}

// The checked-out state and the working version are taken from the row before the save, while the
// new numbers are taken from the record as saved.
StoreAnswer VersionStore::CheckInBySave(const std::string& cls, const std::string& id, const StoredRow& before,
                                        RecordStore& records) {
  if (!(Status(before) & 1)) return StoreError("The document " + id + " is not checked out.");
  const std::string working = Text(before, "WVER");
  const auto saved = records.Record(cls, id);
  if (!saved) return StoreError("Document " + id + " of " + cls + " does not exist");
  int64_t major = Number(RowField(*saved, "MAJOR")), minor = Number(RowField(*saved, "MINOR"));
  const int64_t oldMajor = Number(RowField(before, "MAJOR")), oldMinor = Number(RowField(before, "MINOR"));
  // With 1.3 before the save, a saved 2.0 is kept, while an unchanged 1.3 or a lower 1.2 becomes
  // 1.4.
  if (std::make_pair(major, minor) <= std::make_pair(oldMajor, oldMinor)) major = oldMajor, minor = oldMinor + 1;
  // The file rows the save stored belong to the working version.
  for (const StoredRow& file : FilesOf(records, Text(*saved, "VER")))
    records.SetField(kFileClass, Text(file, "ID"), "VER", TestServer::Quote(working));
  // Passing the earlier row means STATUS and the creator come from the check-out, whatever the
  // save wrote to those fields. The version gets an empty comment.
  return MakeCurrent(cls, id, before, working, major, minor, std::string(), records);
}

// Relies on CheckOut having archived the current version, and on Pack refusing to remove it;
// without that entry no file rows would come back.
StoreAnswer VersionStore::UndoCheckOut(const RequestRecord& request, RecordStore& records) {
  Document d = DocumentOf(request, records);
  if (d.refused) return *d.refused;
  const std::string working = TextParam(request, "WVER");
  if (!(Status(*d.row) & 1)) return StoreError("The document " + d.id + " is not checked out.");
  if (working != Text(*d.row, "WVER"))
    return StoreError("The version " + working + " is not the working version of " + d.id);
  // Deleting comes before restoring because check-out changes only the VER of a row, so working
  // and archived rows can share IDs and a later delete could hit a restored row. The first error
  // ends the undo with the document still checked out.
  for (const StoredRow& file : FilesOf(records, working)) {
    StoreAnswer removed = records.Change('d', kFileClass, Text(file, "ID"), {}, request.tid);
    if (removed.error) return removed;
  }
  if (const std::vector<StoredRow>* current = Archived(Text(*d.row, "VER")))
    for (const StoredRow& file : *current) records.Put(kFileClass, file);
  for (const char* field : {"WVER", "WVERC", "WVERD"}) records.SetField(d.cls, d.id, field, kNull);
  // d.row was read before the deletes and still has the check-out STATUS, from which only bit 1 is
  // removed.
  records.SetField(d.cls, d.id, "STATUS", std::to_string(Status(*d.row) & ~int64_t{1}));
  return {};
}

// A checked-out document must be checked in or undone first. Bit 8 marks the document as a whole,
// and CheckOut refuses it from then on.
StoreAnswer VersionStore::Finalize(const RequestRecord& request, RecordStore& records) {
  Document d = DocumentOf(request, records);
  if (d.refused) return *d.refused;
  if (Status(*d.row) & 1) return StoreError("The document " + d.id + " is checked out.");
  if (VersionList(request).empty()) return StoreError("No version of " + d.id + " to finalize");
  records.SetField(d.cls, d.id, "STATUS", std::to_string(Status(*d.row) | 8));
  return {};
}

// Works in two passes: every ID is checked before the first is removed, so one wrong ID in the
// list leaves all versions in place.
StoreAnswer VersionStore::Pack(const RequestRecord& request, RecordStore& records) {
  Document d = DocumentOf(request, records);
  if (d.refused) return *d.refused;
  const std::vector<std::string> ids = VersionList(request);
  if (ids.empty()) return StoreError("No version of " + d.id + " to pack");
  for (const std::string& id : ids) {
    const auto version = records.Record(kVersionClass, id);
    if (!version || Text(*version, "DOC") != d.id) return StoreError("The version " + id + " is no version of " + d.id);
    // The archive of the current version is what UndoCheckOut restores from, so it has to stay.
    if (id == Text(*d.row, "VER")) return StoreError("The current version of " + d.id + " cannot be packed");
  }
  for (const std::string& id : ids) {
    StoreAnswer removed = records.Change('d', kVersionClass, id, {}, request.tid);
    if (removed.error) return removed;
    // The archived rows go only once the version record has been removed, so an error keeps that
    // version's files readable.
    fArchive.erase(id);
  }
  return {};
}

// The document itself is not looked up, so an ID without versions gets a frame encoded from no
// rows and not an error.
StoreAnswer VersionStore::Versions(const RequestRecord& request, RecordStore& records) const {
  if (auto refused = records.CheckTransaction(request.tid)) return *refused;
  StoreAnswer answer;
  answer.frames.push_back(records.Encode(VersionsOf(records, TextParam(request, "ID"))));
  return answer;
}

// Searches the archives and not the live file rows, so changes to a file under check-out do not
// show until the check-in archives them.
StoreAnswer VersionStore::FileVersions(const RequestRecord& request, RecordStore& records) const {
  if (auto refused = records.CheckTransaction(request.tid)) return *refused;
  const std::string fileID = TextParam(request, "ID");
  std::string documentID;
  std::vector<StoredRow> rows;
  // The versions of every document whose archive holds the file, oldest first.
  std::vector<StoredRow> versions = records.Rows(kVersionClass);
  std::stable_sort(versions.begin(), versions.end(), [](const StoredRow& a, const StoredRow& b) {
    return std::make_pair(Number(RowField(a, "MAJOR")), Number(RowField(a, "MINOR"))) <
           std::make_pair(Number(RowField(b, "MAJOR")), Number(RowField(b, "MINOR")));
  });
  for (const StoredRow& version : versions) {
    const std::vector<StoredRow>* files = Archived(Text(version, "ID"));
    // A version record without an archive entry adds nothing to the answer.
    if (!files) continue;
    // Each row is copied on purpose, as MAJOR and MINOR are added to it and the archived row must
    // stay as it was.
    for (StoredRow file : *files) {
      if (Text(file, "ID") != fileID) continue;
      SetField(file, "MAJOR", RowField(version, "MAJOR"));
      SetField(file, "MINOR", RowField(version, "MINOR"));
      rows.push_back(std::move(file));
    }
  }
  StoreAnswer answer;
  answer.frames.push_back(records.Encode(rows));
  return answer;
}

// Live rows win over archived ones. After a check-out the old version has no live rows left,
// because they moved to the working version, so its archive answers.
StoreAnswer VersionStore::Files(const RequestRecord& request, RecordStore& records) const {
  const std::string version = TextParam(request, "VER");
  std::vector<StoredRow> rows = FilesOf(records, version);
  if (rows.empty())
    if (const std::vector<StoredRow>* archived = Archived(version)) rows = *archived;
  // Sorts a copy, so the archive keeps its order. IDs compare as text, which puts "10" before "9".
  std::sort(rows.begin(), rows.end(),
            [](const StoredRow& a, const StoredRow& b) { return Text(a, "ID") < Text(b, "ID"); });
  StoreAnswer answer;
  answer.frames.push_back(records.Encode(rows));
  return answer;
}

}  // namespace velmoran::testserver
