/*
 * Answers generator requests, keeping the definitions as records and only the running positions in
 * fNext. A draw looks up the record each time, so a deleted generator stops answering at once, and
 * takes its position from fNext, which is filled at the first draw. An add, or an edit with FORCE,
 * drops the position, so the next draw starts from the stored STARTWITH.
 */
#include "testserver/generator_store.h"

#include "testserver/record_store.h"
#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

// Text that is no number or does not fit counts as 0 instead of failing the request.
long long Number(const std::string& json) {
  try {
    return json.empty() || json == "null" ? 0 : std::stoll(json);
  } catch (const std::exception&) {
    return 0;
  }
}

// A number parameter as compact JSON ("0" when absent).
std::string NumberParam(const RequestRecord& request, const std::string& name) {
  const std::string* value = Param(request, name);
  return value && !value->empty() && *value != "null" ? *value : "0";
}

}  // namespace

bool GeneratorStore::Serves(const RequestRecord& request) const { return request.path.starts_with("/generator/"); }

StoreAnswer GeneratorStore::Answer(const RequestRecord& request, const StoreContext& context) {
  RecordStore& records = context.stores.Get<RecordStore>();
  if (request.path == "/generator/read") {
    StoreAnswer answer;
    answer.frames.push_back(records.Encode(records.Rows(kGeneratorClass)));
    return answer;
  }
  if (request.path == "/generator/next") {
    const std::string name = TextParam(request, "NAME");
    for (const StoredRow& row : records.Rows(kGeneratorClass)) {
      // RowField gives JSON, so the name is quoted before it is compared.
      if (RowField(row, "NAME") != TestServer::Quote(name)) continue;
      auto next = fNext.find(name);
      if (next == fNext.end()) next = fNext.emplace(name, Number(RowField(row, "STARTWITH"))).first;
      const long long value = next->second;
      // The step is added for the following draw. With STARTWITH 10 and INCREMENTBY 5 the first
      // draw answers 10 and keeps 15; after an edit of the step to 3 without FORCE, the next still
      // answers 15 and keeps 18.
      next->second += Number(RowField(row, "INCREMENTBY"));
      StoreAnswer answer;
      answer.results = TestServer::Result("VALUE", std::to_string(value));
      return answer;
    }
    return StoreError("Generator " + name + " does not exist");
  }
  const std::string id = TextParam(request, "ID");
  if (request.path == "/generator/delete") return records.Change('d', kGeneratorClass, id, {}, 0);
  if (request.path != "/generator/add" && request.path != "/generator/edit") return StoreError("Unknown request");
  const std::string name = TextParam(request, "NAME");
  const StoredRow fields{{"NAME", TestServer::Quote(name)},
                         {"CODE", TestServer::Quote(TextParam(request, "CODE"))},
                         {"STARTWITH", NumberParam(request, "STARTWITH")},
                         {"INCREMENTBY", NumberParam(request, "INCREMENTBY")}};
  StoreAnswer answer = records.Change(request.path == "/generator/add" ? 'c' : 'w', kGeneratorClass, id, fields, 0);
  const std::string* force = Param(request, "FORCE");
  // Runs only after the change was accepted, so a refused request leaves the sequence where it
  // was.
  if (!answer.error && (request.path == "/generator/add" || (force && *force == "true"))) fNext.erase(name);
  return answer;
}

}  // namespace velmoran::testserver
