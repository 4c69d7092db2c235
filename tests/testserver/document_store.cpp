#include "testserver/document_store.h"

#include "platform/rapidjson_hook.h"
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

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
  return request.path == "/document/file" ? Retrieve(request) : Upload(request);
}

std::optional<StoredFile> DocumentStore::File(const std::string& archiveID) const {
  const auto it = fFiles.find(archiveID);
  if (it == fFiles.end()) return std::nullopt;
  return it->second;
}

std::string DocumentStore::Put(StoredFile file) {
  std::string archiveID = "ARCH" + std::to_string(++fLastArchive);
  fFiles[archiveID] = std::move(file);
  return archiveID;
}

StoreAnswer DocumentStore::Upload(const RequestRecord& request) {
  const std::string* files = Param(request, "files");
  if (!files) return {};  // a document without files
  rapidjson::Document plan;
  plan.Parse(files->data(), files->size());
  if (plan.HasParseError() || !plan.IsArray()) return StoreError("\"files\" is not a list of files");
  std::map<std::string, StoredFile> stored;
  for (auto& entry : plan.GetArray()) {
    if (!entry.IsObject() || !entry.HasMember("largeDataIndex") || !entry["largeDataIndex"].IsInt()) continue;
    const int index = entry["largeDataIndex"].GetInt();
    if (index < 0) continue;
    if (static_cast<size_t>(index) >= request.data.size())
      return StoreError("largeDataIndex " + std::to_string(index) + " names no data frame");
    StoredFile file;
    file.cls = TextParam(request, "CLS");
    file.documentID = TextParam(request, "ID");
    if (entry.HasMember("fileName") && entry["fileName"].IsString()) file.fileName = entry["fileName"].GetString();
    file.bytes = request.data[static_cast<size_t>(index)].bytes;
    const std::string archiveID = "ARCH" + std::to_string(fLastArchive + 1 + static_cast<int>(stored.size()));
    stored[archiveID] = std::move(file);
    entry.RemoveMember("largeDataIndex");
    entry.RemoveMember("archiveID");
    entry.AddMember("archiveID", rapidjson::Value(archiveID.c_str(), plan.GetAllocator()), plan.GetAllocator());
  }
  // Nothing is kept of a request that fails.
  for (auto& [archiveID, file] : stored) fFiles[archiveID] = std::move(file);
  fLastArchive += static_cast<int>(stored.size());
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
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
  answer.results = TestServer::Result("EXT", TestServer::Quote(Extension(it->second.fileName))) + "," +
                   TestServer::Result("FLAG", std::to_string(it->second.flags));
  answer.frames.push_back(it->second.bytes);
  return answer;
}

StoreAnswer DocumentStore::Files(const RequestRecord& request, const RecordStore& records) {
  const std::string* version = Param(request, "VER");
  if (!version) return StoreError("\"VER\" names no document version");
  std::vector<StoredRow> rows;
  for (StoredRow& row : records.Rows(kFileClass))
    for (const auto& [name, value] : row)
      if (name == "VER" && value == *version) {
        rows.push_back(std::move(row));
        break;
      }
  StoreAnswer answer;
  answer.frames.push_back(records.Encode(rows));
  return answer;
}

}  // namespace velmoran::testserver
