/*
 * Takes in uploaded document files, hands their bytes out again and lists the file rows of a
 * document version. Contents lie in a map by archive ID, while the rows that describe them are
 * records of the file class in the record store; a row's ARCHID links the two. An upload checks
 * its plan, changes the document's record, then works through the plan entry by entry and sends it
 * back with the new archive IDs. An edit that also checks in continues in the version store after
 * the upload.
 */
#include "testserver/document_store.h"

#include "testserver/version_store.h"

#include <cctype>

#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

// Counts from the last dot: "a.tar.gz" gives ".gz", and a name without a dot gives an empty text.
std::string Extension(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? std::string() : fileName.substr(dot);
}

}  // namespace

bool DocumentStore::Serves(const RequestRecord& request) const {
  return request.path == "/document/add" || request.path == "/document/edit" || request.path == "/document/file" ||
         request.path == "/document/files";
}

StoreAnswer DocumentStore::Answer(const RequestRecord& request, const StoreContext& context) {
  if (request.path == "/document/files") return Files(request, context.stores.Get<RecordStore>());
  if (request.path == "/document/file") return Retrieve(request);
  RecordStore& records = context.stores.Get<RecordStore>();
  const std::string cls = TextParam(request, "CLS"), id = TextParam(request, "ID");
  const std::string* checkInParam = Param(request, "CHECKIN");
  const bool checkIn = request.path == "/document/edit" && checkInParam && *checkInParam == "true";
  // The row must be read before Upload, which overwrites it; the version store is given this
  // earlier state. Without a check-in, or for an unknown document, it stays empty and the upload's
  // answer is final.
  const std::optional<StoredRow> before = checkIn ? records.Record(cls, id) : std::nullopt;
  StoreAnswer answer = Upload(request, records);
  if (answer.error || !before) return answer;
  StoreAnswer checkedIn = context.stores.Get<VersionStore>().CheckInBySave(cls, id, *before, records);
  return checkedIn.error ? checkedIn : answer;
}

// Hands out a copy, bytes included, so later uploads do not affect it.
std::optional<StoredFile> DocumentStore::File(const std::string& archiveID) const {
  const auto it = fFiles.find(archiveID);
  if (it == fFiles.end()) return std::nullopt;
  return it->second;
}

std::string DocumentStore::Put(StoredFile file) {
  // The counter rises before use, so the first ID is ARCH1, and it never goes back, so no ID is
  // given out twice.
  std::string archiveID = "ARCH" + std::to_string(++fLastArchive);
  fFiles[archiveID] = std::move(file);
  return archiveID;
}

namespace {

// The flag byte of an entry's "flags" ("[ffCompressed,ffEncrypted]", or a number).
uint8_t FlagBits(const rapidjson::Value& entry) {
  if (!entry.HasMember("flags")) return 0;
  const rapidjson::Value& flags = entry["flags"];
  // A number is cut to its low 8 bits.
  if (flags.IsInt()) return static_cast<uint8_t>(flags.GetInt());
  if (!flags.IsString()) return 0;
  const std::string text = flags.GetString();
  uint8_t bits = 0;
  const std::pair<const char*, uint8_t> names[] = {
      {"ffFolder", 1}, {"ffCompressed", 2}, {"ffEncrypted", 4}, {"ffSigned", 8}, {"ffNonRetrievable", 16}};
  for (const auto& [name, bit] : names)
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      // A name counts only if no letter follows, so a longer word that begins with a known name
      // does not set its bit. The search then goes on, as the name itself may still come later.
      // "[ffCompressed,ffEncrypted]" gives 2 | 4 = 6.
      const size_t end = at + std::string_view(name).size();
      if (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) continue;
      bits = static_cast<uint8_t>(bits | bit);
    }
  return bits;
}

// A missing member and one that is not a string both read as empty, so Upload needs no checks per
// field.
std::string Text(const rapidjson::Value& entry, const char* name) {
  return entry.HasMember(name) && entry[name].IsString() ? entry[name].GetString() : std::string();
}

// The result goes into a row as a bare JSON number, hence "0" and not an empty text for a missing
// or non-integer value. The unsigned branch serves values above the signed 64-bit maximum.
std::string Number(const rapidjson::Value& entry, const char* name) {
  if (!entry.HasMember(name)) return "0";
  const rapidjson::Value& value = entry[name];
  if (value.IsInt64()) return std::to_string(value.GetInt64());
  if (value.IsUint64()) return std::to_string(value.GetUint64());
  return "0";
}

// A date of the plan as a stored row keeps it; null for none.
std::string DateValue(const rapidjson::Value& entry, const char* name) {
  const std::string text = Text(entry, name);
  return text.empty() ? std::string("null") : R"({"type":"date","value":)" + TestServer::Quote(text) + "}";
}

}  // namespace

StoreAnswer DocumentStore::Upload(const RequestRecord& request, RecordStore& records) {
  const bool adding = request.path == "/document/add";
  const std::string cls = TextParam(request, "CLS");
  const std::string id = TextParam(request, "ID");
  const std::string* files = Param(request, "files");
  rapidjson::Document plan;
  if (files) {
    plan.Parse(files->data(), files->size());
    if (plan.HasParseError() || !plan.IsArray()) return StoreError("\"files\" is not a list of files");
    // This first pass only checks, so a bad index is reported before the record or any file has
    // changed. With two data frames, index 1 passes and 2 is refused; a negative index means that
    // no content was sent. The second pass relies on this when it indexes the frames.
    for (auto& entry : plan.GetArray()) {
      if (!entry.IsObject() || !entry.HasMember("largeDataIndex") || !entry["largeDataIndex"].IsInt()) continue;
      const int index = entry["largeDataIndex"].GetInt();
      if (index >= 0 && static_cast<size_t>(index) >= request.data.size())
        return StoreError("largeDataIndex " + std::to_string(index) + " names no data frame");
    }
  }
  // The document itself, as "/record/add" and "/record/edit" keep records.
  StoreAnswer changed = records.Change(adding ? 'c' : 'w', cls, id, FieldsParam(request, "fields"), request.tid);
  // A refused record change ends the upload here, before any file is stored.
  if (changed.error || !files) return changed;
  std::string version;
  // The record is read again after the change, so file rows get the VER it has now, even if this
  // request set it. The value is JSON text; its quotes are cut off here and put back when the rows
  // are written.
  if (const auto document = records.Record(cls, id))
    for (const auto& [name, value] : *document)
      if (name == "VER" && value.size() > 1 && value.front() == '"') version = value.substr(1, value.size() - 2);
  for (auto& entry : plan.GetArray()) {
    if (!entry.IsObject()) continue;
    const std::string fileID = Text(entry, "fileID");
    const std::string action = Text(entry, "action");
    // The entry stays in the plan that is sent back, unaltered.
    if (action == "delete") {
      records.Change('d', kFileClass, fileID, {}, 0);
      continue;
    }
    // An entry without new content keeps the archive ID the client sent, so its row goes on
    // pointing at the content stored earlier.
    std::string archiveID = Text(entry, "archiveID");
    const int index = entry.HasMember("largeDataIndex") && entry["largeDataIndex"].IsInt()
                          ? entry["largeDataIndex"].GetInt()
                          : -1;
    const uint8_t flags = FlagBits(entry);
    if (index >= 0) {
      StoredFile file;
      file.cls = cls;
      file.documentID = id;
      file.fileName = Text(entry, "fileName");
      file.bytes = request.data[static_cast<size_t>(index)].bytes;
      file.flags = flags;
      archiveID = Put(std::move(file));
      // AddMember does not look for an existing member, so the old archiveID has to go first or
      // the entry would have two. The new text is copied with the plan's allocator because the
      // local string ends with this pass, while the plan is written out after the loop.
      entry.RemoveMember("archiveID");
      entry.AddMember("archiveID", rapidjson::Value(archiveID.c_str(), plan.GetAllocator()), plan.GetAllocator());
    }
    // The index refers to the frames of this request only and means nothing to the receiver of the
    // answer.
    entry.RemoveMember("largeDataIndex");
    // FLAG leaves out bit 16 (ffNonRetrievable), while the stored file keeps it: flags of 18 give
    // 2 in the row, but "/document/file" still answers 18.
    records.Put(kFileClass, {{"ID", TestServer::Quote(fileID)},
                             {"NAME", TestServer::Quote(Text(entry, "fileName"))},
                             {"VER", TestServer::Quote(version)},
                             {"ARCHID", TestServer::Quote(archiveID)},
                             {"FLAG", std::to_string(flags & ~16)},
                             {"FSIZE", Number(entry, "size")},
                             {"FHASH", TestServer::Quote(Text(entry, "hash"))},
                             {"SHASH", TestServer::Quote(Text(entry, "signedHash"))},
                             {"LWT", DateValue(entry, "lastWriteTime")},
                             {"SDAT", DateValue(entry, "signTime")},
                             {"LINKC", TestServer::Quote(Text(entry, "linkClass"))},
                             {"LINKD", TestServer::Quote(Text(entry, "linkID"))},
                             {"BUILD", Number(entry, "build")}});
  }
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  // Written after the loop, so the text contains the new archive IDs. It is then quoted, as
  // "files" travels as a string.
  plan.Accept(writer);
  StoreAnswer answer;
  answer.results = TestServer::Result("files", TestServer::Quote(std::string(buffer.GetString(), buffer.GetSize())));
  return answer;
}

StoreAnswer DocumentStore::Retrieve(const RequestRecord& request) {
  const std::string archiveID = TextParam(request, "ARCHID");
  const auto it = fFiles.find(archiveID);
  if (it == fFiles.end()) return StoreError("No file is stored under '" + archiveID + "'");
  StoreAnswer answer;
  // The extension comes from the name given at upload and the flags from the stored file, so the
  // file row is not consulted.
  answer.results = TestServer::Result("EXT", TestServer::Quote(Extension(it->second.fileName))) + "," +
                   TestServer::Result("FLAG", std::to_string(it->second.flags));
  answer.frames.push_back(it->second.bytes);
  return answer;
}

StoreAnswer DocumentStore::Files(const RequestRecord& request, const RecordStore& records) {
  // Kept as raw JSON, quotes included, because the rows store VER in the same form and the two are
  // compared directly.
  const std::string* version = Param(request, "VER");
  if (!version) return StoreError("\"VER\" names no document version");
  std::vector<StoredRow> rows;
  for (StoredRow& row : records.Rows(kFileClass))
    for (const auto& [name, value] : row)
      if (name == "VER" && value == *version) {
        // The row is moved away while the inner loop still walks its fields, so the break below is
        // required; going on would use iterators of a vector that has given up its contents.
        rows.push_back(std::move(row));
        break;
      }
  StoreAnswer answer;
  // A version without files gives a frame with no rows, not an error.
  answer.frames.push_back(records.Encode(rows));
  return answer;
}

}  // namespace velmoran::testserver
