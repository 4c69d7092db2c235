/*
 * Keeps the notes of each record in a list of their own, found by class and record ID, and serves
 * the requests on them. Answer picks the list first, then reads, appends to or erases from it; the
 * record store encodes the rows and supplies the ID of the logged user.
 */
#include "testserver/remark_store.h"

#include <algorithm>

#include "testserver/grantee_store.h"
#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

bool RemarkStore::Serves(const RequestRecord& request) const { return request.path.starts_with("/record/remark/"); }

StoreAnswer RemarkStore::Answer(const RequestRecord& request, const StoreContext& context) {
  RecordStore& records = context.stores.Get<RecordStore>();
  // The lookup creates an empty list for a new pair, so reading a record without notes encodes no
  // rows instead of failing.
  std::vector<StoredRow>& notes = fNotes[{TextParam(request, "CLS"), TextParam(request, "ID")}];
  if (request.path == "/record/remark/read") {
    StoreAnswer answer;
    answer.frames.push_back(records.Encode(notes));
    return answer;
  }
  const std::string* date = Param(request, "DAT");
  if (!date) return StoreError("A note needs its date");
  if (request.path == "/record/remark/add") {
    std::string user = "null";
    // Both sides are JSON, hence the quoting; without a match CUSR stays null.
    for (const StoredRow& row : records.Rows(kGranteeClass))
      if (RowField(row, "NAME") == TestServer::Quote(context.user)) user = RowField(row, "ID");
    const std::string* text = Param(request, "NOTE");
    // The counter runs over all records, so a deleted note's ID is not given out again.
    notes.push_back({{"ID", TestServer::Quote("NOTE" + std::to_string(++fCount))},
                     {"DAT", *date},
                     {"CUSR", user},
                     {"NOTE", text ? *text : "\"\""}});
    return {};
  }
  if (request.path != "/record/remark/delete") return StoreError("Unknown request");
  const auto found =
      std::find_if(notes.begin(), notes.end(), [&](const StoredRow& row) { return RowField(row, "DAT") == *date; });
  if (found == notes.end()) return StoreError("No note of that date");
  notes.erase(found);
  return {};
}

}  // namespace velmoran::testserver
