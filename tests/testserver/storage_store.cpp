/*
 * Translates storage requests into reads and writes of two record classes held by the record
 * store, and keeps no state of its own. Reads collect rows and return them encoded as one frame;
 * adding and editing share a path that checks whether the ID exists and then puts a whole row.
 */
#include "testserver/storage_store.h"

#include "testserver/record_store.h"
#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

// The compact JSON text of a parameter as it came; a JSON null when it is absent.
std::string Json(const RequestRecord& request, const std::string& name) {
  const std::string* value = Param(request, name);
  return value ? *value : std::string("null");
}

}  // namespace

bool StorageStore::Serves(const RequestRecord& request) const {
  return request.path == "/storage/read" || request.path == "/storage/add" || request.path == "/storage/edit" ||
         request.path == "/classstorage/update";
}

StoreAnswer StorageStore::Answer(const RequestRecord& request, const StoreContext& context) {
  RecordStore& records = context.stores.Get<RecordStore>();
  if (request.path == "/storage/read") {
    std::vector<StoredRow> rows;
    // The test is for presence, not content: a "CLS" that is sent but empty selects the
    // attachments of all classes, while leaving it out selects the storages themselves.
    if (Param(request, "CLS")) {
      const std::string cls = TextParam(request, "CLS");
      for (StoredRow& row : records.Rows(kClassStorageClass))
        if (cls.empty() || RowField(row, "CLS") == TestServer::Quote(cls)) rows.push_back(std::move(row));
    } else {
      rows = records.Rows(kStorageClass);
    }
    StoreAnswer answer;
    answer.frames.push_back(records.Encode(rows));
    return answer;
  }
  if (request.path == "/classstorage/update") {
    const std::string storage = TextParam(request, "STORAGE"), cls = TextParam(request, "CLS");
    for (const StoredRow& row : records.Rows(kClassStorageClass))
      if (RowField(row, "NAME") == TestServer::Quote(storage))
        records.SetField(kClassStorageClass, row.front().second.substr(1, row.front().second.size() - 2), "ACTV",
                         Json(request, "ACTV"));
    return {};
  }
  const std::string id = TextParam(request, "ID");
  // One lookup serves both checks below, and both come before Put, so a refused request leaves the
  // records as they were.
  const bool exists = records.Record(kStorageClass, id).has_value();
  if (request.path == "/storage/add" && exists) return StoreError("The storage " + id + " exists already");
  if (request.path == "/storage/edit" && !exists) return StoreError("There is no storage " + id);
  // The row is built from the request alone. In an edit, a value the request leaves out therefore
  // goes in as a JSON null and not as the value stored before.
  StoredRow row;
  for (const char* name : {"ID", "TYP", "NAME", "LABEL", "DESCRIPTION", "REPLG", "READONLY", "OPT", "DSNAME", "DSHOST",
                           "DSUSER", "DSPWD", "DSCHARSET", "DSUTC", "DSDRIVER", "FSNAME", "FSHOST", "FSUSER", "FSPWD",
                           "FSDRIVER"})
    row.emplace_back(name, Json(request, name));
  records.Put(kStorageClass, std::move(row));
  return {};
}

}  // namespace velmoran::testserver
