/*
 * Keeps name and text pairs in a vector and serves reads, updates and deletions of them. A read
 * encodes all pairs as one data frame through the record store; the other two paths share one
 * lookup by name, whose iterator decides between erasing, replacing and appending.
 */
#include "testserver/settings_store.h"

#include <algorithm>
#include <cctype>

#include "testserver/record_store.h"
#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

// The sizes are compared first because std::equal would read b to the length of a. The casts are
// needed because tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

bool SettingsStore::Serves(const RequestRecord& request) const {
  return request.path == "/settings/read" || request.path == "/settings/update" || request.path == "/settings/delete";
}

StoreAnswer SettingsStore::Answer(const RequestRecord& request, const StoreContext& context) {
  if (request.path == "/settings/read") {
    std::vector<StoredRow> rows;
    for (const auto& [name, value] : fSettings)
      rows.push_back({{"ID", TestServer::Quote(name)}, {"VAL", TestServer::Quote(value)}});
    StoreAnswer answer;
    answer.frames.push_back(context.stores.Get<RecordStore>().Encode(rows));
    return answer;
  }
  const std::string name = TextParam(request, "NAME");
  if (name.empty()) return StoreError("A setting needs a name");
  const auto found = std::find_if(fSettings.begin(), fSettings.end(),
                                  [&](const auto& setting) { return SameName(setting.first, name); });
  if (request.path == "/settings/delete") {
    if (found == fSettings.end()) return StoreError("No setting " + name);
    fSettings.erase(found);
    return {};
  }
  const std::string value = TextParam(request, "VAL");
  // A known setting keeps its place and the spelling of its first name: setting "abc" after "ABC"
  // changes the text of "ABC".
  if (found == fSettings.end())
    fSettings.emplace_back(name, value);
  else
    found->second = value;
  return {};
}

}  // namespace velmoran::testserver
