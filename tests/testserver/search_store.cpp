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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of a parameter sent as a text or a byte array ({"kind":"array","type":"byte",
// "value":"<hexadecimal digits>"}); nothing when absent or null; false for another form.
bool BytesOf(const RequestRecord& request, const char* name, std::optional<std::string>& bytes) {
  bytes.reset();
  const std::string* json = Param(request, name);
  if (!json || json->empty()) return true;
  rapidjson::Document doc;
  doc.Parse(json->data(), json->size());
  if (doc.HasParseError()) return false;
  if (doc.IsNull()) return true;
  if (doc.IsString()) {
    bytes.emplace(doc.GetString(), doc.GetStringLength());
    return true;
  }
  if (!doc.IsObject()) return false;
  const auto kind = doc.FindMember("kind"), type = doc.FindMember("type"), value = doc.FindMember("value");
  if (kind == doc.MemberEnd() || !kind->value.IsString() || std::string_view(kind->value.GetString()) != "array" ||
      type == doc.MemberEnd() || !type->value.IsString() || std::string_view(type->value.GetString()) != "byte" ||
      value == doc.MemberEnd() || !value->value.IsString())
    return false;
  const std::string_view hex(value->value.GetString(), value->value.GetStringLength());
  if (hex.size() % 2 != 0) return false;
  std::string out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
  }
  bytes = std::move(out);
  return true;
}

std::string ByteArrayJson(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return R"({"kind":"array","type":"byte","value":")" + hex + "\"}";
}

std::string Compressed(const std::string& bytes) {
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
  if (!BytesOf(request, "DEFINITION", definition))
    return StoreError("\"DEFINITION\" of search " + id + " is neither a text nor a byte array");

  if (path == "/search/add" || path == "/search/edit") {
    StoreAnswer answer =
        records.Change(path == "/search/add" ? 'c' : 'w', kSearchClass, id, FieldsParam(request, "fields"), 0);
    if (answer.error) return answer;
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
  return StoreError("The test server does not answer " + path);
}

}  // namespace velmoran::testserver
