/*
 * Answers reads and edits of class dependencies straight from the rows in the record store and
 * keeps no state of its own. Rows hold their values as JSON text, so request values are brought to
 * that form before they are compared or stored. A read collects the matching rows into one frame;
 * an edit changes the first row that matches.
 */
#include "testserver/dependency_store.h"

#include "testserver/record_store.h"
#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

// A missing parameter and one sent as null both give "null".
std::string Json(const RequestRecord& request, const std::string& name) {
  const std::string* value = Param(request, name);
  return value ? *value : std::string("null");
}

// Names are compared as quoted JSON strings, the relation as raw JSON, so 0 does not match "0".
bool SameRow(const StoredRow& row, const RequestRecord& request) {
  for (const char* name : {"CLASS_NAME", "FIELD_NAME", "REF_CLASS_NAME", "REF_FIELD_NAME"})
    if (RowField(row, name) != TestServer::Quote(TextParam(request, name))) return false;
  return RowField(row, "DEPEND_RELATION") == Json(request, "DEPEND_RELATION");
}

}  // namespace

bool DependencyStore::Serves(const RequestRecord& request) const {
  return request.path == "/dataclass/dependency/read" || request.path == "/dataclass/dependency/edit";
}

StoreAnswer DependencyStore::Answer(const RequestRecord& request, const StoreContext& context) {
  RecordStore& records = context.stores.Get<RecordStore>();
  if (request.path == "/dataclass/dependency/read") {
    const std::string cls = TestServer::Quote(TextParam(request, "CLASS_NAME"));
    const std::string relation = Json(request, "DEPEND_RELATION");
    std::vector<StoredRow> rows;
    for (StoredRow& row : records.Rows(kDependencyClass))
      if (RowField(row, "CLASS_NAME") == cls && RowField(row, "DEPEND_RELATION") == relation)
        rows.push_back(std::move(row));
    StoreAnswer answer;
    answer.frames.push_back(records.Encode(rows));
    return answer;
  }
  for (const StoredRow& row : records.Rows(kDependencyClass)) {
    if (!SameRow(row, request)) continue;
    // Relies on the ID being the row's first field and cuts off its quotes: "D1" with quotes has 4
    // characters, of which 2 remain.
    const std::string id = row.front().second.substr(1, row.front().second.size() - 2);
    // A column the request leaves out is set to null, not kept.
    for (const char* name : {"LABEL", "JS", "REF_TYPE", "POS"})
      records.SetField(kDependencyClass, id, name, Json(request, name));
    return {};
  }
  return StoreError("There is no such dependency of " + TextParam(request, "CLASS_NAME"));
}

}  // namespace velmoran::testserver
