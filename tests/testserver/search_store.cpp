/*
 * Keeps search definitions in a map beside their records in the record store and answers the
 * requests below "/search/". Adding, editing and deleting change the record first and touch the
 * map only when that succeeded, so the two stay in step. Reading and setting a definition use the
 * map alone.
 */
#include "testserver/search_store.h"

#include <zlib.h>

#include <optional>

#include "testserver/json_values.h"  // RapidJSON with its hook
#include "testserver/record_store.h"
#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

std::string ByteArrayJson(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // The unsigned type keeps bytes from 0x80 up from giving a negative index; 0x1F becomes "1F".
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return R"({"kind":"array","type":"byte","value":")" + hex + "\"}";
}

std::string Compressed(const std::string& bytes) {
  // The buffer starts at zlib's upper bound for this input; compress2 puts the real length in
  // size, to which the text is then cut.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

}  // namespace

bool SearchStore::Serves(const RequestRecord& request) const { return request.path.rfind("/search/", 0) == 0; }

std::string SearchStore::Definition(const std::string& searchID) const {
  const auto it = fDefinitions.find(searchID);
  return it == fDefinitions.end() ? std::string() : it->second;
}

StoreAnswer SearchStore::Answer(const RequestRecord& request, const StoreContext& context) {
  RecordStore& records = context.stores.Get<RecordStore>();
  const std::string& path = request.path;
  const std::string id = TextParam(request, "ID");
  if (id.empty()) return StoreError("A search request needs a text \"ID\"");
  std::optional<std::string> definition;
  // Checked ahead of every path, so a malformed definition is refused before anything is changed.
  if (!BytesParam(request, "DEFINITION", definition))
    return StoreError("\"DEFINITION\" of search " + id + " is neither a text nor a byte array");

  if (path == "/search/add" || path == "/search/edit") {
    StoreAnswer answer =
        records.Change(path == "/search/add" ? 'c' : 'w', kSearchClass, id, FieldsParam(request, "fields"), 0);
    if (answer.error) return answer;
    // A request without a definition stores an empty one, which a later get answers like none.
    fDefinitions[id] = definition.value_or(std::string());
    return answer;
  }
  if (path == "/search/delete") {
    StoreAnswer answer = records.Change('d', kSearchClass, id, {}, 0);
    if (!answer.error) fDefinitions.erase(id);
    return answer;
  }
  if (path == "/search/definition/get") {
    StoreAnswer answer;
    const auto it = fDefinitions.find(id);
    if (it != fDefinitions.end() && !it->second.empty())
      answer.results = TestServer::Result("DEFINITION", ByteArrayJson(Compressed(it->second)));
    return answer;
  }
  if (path == "/search/definition/set") {
    if (definition)
      fDefinitions[id] = *definition;
    else
      fDefinitions.erase(id);
    return {};
  }
  // Reached by paths that Serves accepts by their prefix but no branch above handles.
  return StoreError("The test server does not answer " + path);
}

}  // namespace velmoran::testserver
