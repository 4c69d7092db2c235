/*
 * Answers queries and changes of users and groups from the rows of one record class, with
 * membership stored only at the group. Answer serves the three reads first, to anyone, then works
 * out who is asking and turns away those who are not administrators, except for a user's own
 * password or language. Each change checks its conditions before it writes. Grantees is a view
 * made for one request and holds no rows itself, so what it returns reflects the store at that
 * moment.
 */
#include "testserver/grantee_store.h"

#include <algorithm>
#include <vector>

#include "testserver/json_values.h"  // RapidJSON with its hook
#include "testserver/record_store.h"
#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

constexpr const char kMembers[] = "MEMBERS";

// After ID, this is also the order of the fields in a row that an add stores.
const char* const kValueNames[] = {"NAME",        "LABEL",      "DSDN",  "ENABLED", "TYP",
                                   "DESCRIPTION", "OCCUPATION", "TITLE", "EMAIL",   "LOCKPER"};

// A row whose MEMBERS is not a JSON array counts as having no members, so callers may pass users
// as well as groups. Items that are not texts are skipped.
std::vector<std::string> MembersOf(const StoredRow& group) {
  std::vector<std::string> ids;
  const std::string json = RowField(group, kMembers);
  rapidjson::Document doc;
  doc.Parse(json.data(), json.size());
  if (doc.HasParseError() || !doc.IsArray()) return ids;
  for (const auto& item : doc.GetArray())
    if (item.IsString()) ids.emplace_back(item.GetString(), item.GetStringLength());
  return ids;
}

// The counterpart of MembersOf, keeping the order: the IDs A and B give ["A","B"], and an empty
// list gives [].
std::string MembersJson(const std::vector<std::string>& ids) {
  std::string json = "[";
  for (size_t i = 0; i < ids.size(); ++i) json += (i ? "," : "") + TestServer::Quote(ids[i]);
  return json + "]";
}

StoredRow Shown(const StoredRow& row) {
  StoredRow shown;
  for (const auto& field : row)
    if (field.first != kMembers) shown.push_back(field);
  return shown;
}

// The casts are needed because tolower is undefined for negative values, which a plain char may
// hold for bytes outside ASCII.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// All and Get return copies, so a loop over All() may change the store while it runs without
// disturbing the rows it walks.
class Grantees {
public:
  explicit Grantees(RecordStore& records) : fRecords(records) {}

  std::vector<StoredRow> All() const { return fRecords.Rows(kGranteeClass); }
  std::optional<StoredRow> Get(const std::string& id) const { return fRecords.Record(kGranteeClass, id); }
  std::optional<StoredRow> ByName(const std::string& name) const {
    for (const StoredRow& row : All())
      if (SameTextIgnoringCase(JsonText(RowField(row, "NAME")), name)) return row;
    return std::nullopt;
  }
  bool IsGroup(const StoredRow& row) const { return RowField(row, "TYP") == "2"; }
  // Looks at direct members only: a group inside the group is not followed. An unknown group ID
  // gives false.
  bool InGroup(const std::string& memberID, const std::string& groupID) const {
    const auto group = Get(groupID);
    if (!group) return false;
    const auto ids = MembersOf(*group);
    return std::find(ids.begin(), ids.end(), memberID) != ids.end();
  }
  void SetMembers(const std::string& groupID, const std::vector<std::string>& ids) {
    fRecords.SetField(kGranteeClass, groupID, kMembers, MembersJson(ids));
  }
  RecordStore& Records() { return fRecords; }

private:
  RecordStore& fRecords;
};

StoreAnswer Rows(const RecordStore& records, const std::vector<StoredRow>& rows) {
  StoreAnswer answer;
  std::vector<StoredRow> shown;
  for (const StoredRow& row : rows) shown.push_back(Shown(row));
  answer.frames.push_back(records.Encode(shown));
  return answer;
}

// The eleven values of an add or edit as a stored row.
StoredRow ValuesOf(const RequestRecord& request) {
  StoredRow row{{"ID", TestServer::Quote(TextParam(request, "ID"))}};
  for (const char* name : kValueNames) {
    // A parameter already is JSON text and is stored as it came; an absent one becomes null.
    const std::string* value = Param(request, name);
    std::string json = value ? *value : "null";
    // Only true gives "T"; false, null and an absent value all give "F".
    if (std::string(name) == "ENABLED") json = TestServer::Quote(json == "true" ? "T" : "F");
    row.emplace_back(name, json);
  }
  return row;
}

}  // namespace

bool GranteeStore::Serves(const RequestRecord& request) const { return request.path.rfind("/grantee/", 0) == 0; }

StoreAnswer GranteeStore::Answer(const RequestRecord& request, const StoreContext& context) {
  RecordStore& records = context.stores.Get<RecordStore>();
  Grantees grantees(records);
  const std::string& path = request.path;
  if (path == "/grantee/read") {
    const std::string* type = Param(request, "TYP");
    std::vector<StoredRow> rows = grantees.All();
    // Both sides are JSON, so TYP=2 keeps rows that store the number 2. Without TYP every row
    // stays.
    if (type) std::erase_if(rows, [&](const StoredRow& row) { return RowField(row, "TYP") != *type; });
    return Rows(records, rows);
  }
  const std::string id = TextParam(request, "ID");
  if (path == "/grantee/members") {
    std::vector<StoredRow> rows;
    // An unknown group gives an empty frame, not an error, and member IDs without a record are
    // passed over.
    if (const auto group = grantees.Get(id))
      for (const std::string& member : MembersOf(*group))
        if (auto row = grantees.Get(member)) rows.push_back(std::move(*row));
    return Rows(records, rows);
  }
  if (path == "/grantee/memberof") {
    std::vector<StoredRow> rows;
    for (const StoredRow& row : grantees.All())
      if (grantees.IsGroup(row) && grantees.InGroup(id, JsonText(RowField(row, "ID")))) rows.push_back(row);
    return Rows(records, rows);
  }

  // The connection knows its user by name, while memberships hold IDs, so the name is looked up
  // first, without regard to case.
  const auto user = grantees.ByName(context.user);
  const std::string userID = user ? JsonText(RowField(*user, "ID")) : std::string();
  const bool administrator = user && grantees.InGroup(userID, kAdministratorsID);
  // Without the first test, an unknown user and a request without ID would match, as both texts
  // are empty.
  const bool own = !userID.empty() && userID == id;
  const bool ownChange = path == "/grantee/password/change" || path == "/grantee/language/change";
  // A password reset is not among the own changes, so it takes an administrator even for the own
  // ID.
  if (!administrator && !(own && ownChange)) return StoreError("Only administrators can change grantees");

  if (path == "/grantee/add" || path == "/grantee/edit") {
    const StoredRow values = ValuesOf(request);
    const std::string name = JsonText(RowField(values, "NAME"));
    const auto existing = grantees.Get(id);
    const auto named = grantees.ByName(name);
    if (path == "/grantee/add") {
      if (id.empty() || existing) return StoreError("Grantee " + id + " exists");
      if (name.empty() || named) return StoreError("The name " + name + " is taken");
      records.Put(kGranteeClass, values);
      return {};
    }
    if (!existing) return StoreError("Grantee " + id + " does not exist");
    // This comparison is exact, unlike ByName: an edit from "Anna" to "anna" is refused too.
    if (RowField(*existing, "NAME") != RowField(values, "NAME")) return StoreError("The name of a grantee stays");
    StoredRow row = *existing;
    // Writing field by field leaves alone what the request does not carry, so an edited group
    // keeps its MEMBERS and a user the LANG.
    for (const auto& [field, json] : values)
      if (field != "ID") records.SetField(kGranteeClass, id, field, json);
    return {};
  }
  if (path == "/grantee/delete") {
    if (!grantees.Get(id)) return StoreError("Grantee " + id + " does not exist");
    // The ID is taken out of each group before the record goes, so no group keeps a member that no
    // longer exists. Only rows that held the ID are written.
    for (const StoredRow& row : grantees.All()) {
      const std::string groupID = JsonText(RowField(row, "ID"));
      std::vector<std::string> ids = MembersOf(row);
      if (std::erase(ids, id) > 0) grantees.SetMembers(groupID, ids);
    }
    return records.Change('d', kGranteeClass, id, {}, 0);
  }
  if (path == "/grantee/relation/add" || path == "/grantee/relation/delete") {
    const std::string memberID = TextParam(request, "GRANTEE"), groupID = TextParam(request, "GRANTEE_PARENT");
    const auto member = grantees.Get(memberID), group = grantees.Get(groupID);
    // Names the missing side; when both are missing, it is the member.
    if (!member || !group) return StoreError("No grantee " + (member ? groupID : memberID));
    if (!grantees.IsGroup(*group)) return StoreError("Grantee " + groupID + " is no group");
    std::vector<std::string> ids = MembersOf(*group);
    const bool joined = std::find(ids.begin(), ids.end(), memberID) != ids.end();
    if (path == "/grantee/relation/add") {
      if (joined) return StoreError("Grantee " + memberID + " is a member of " + groupID + " already");
      ids.push_back(memberID);
    } else {
      // Tested before membership, so the refusal is the same whether or not the grantee is in the
      // group.
      if (groupID == kEveryoneID) return StoreError("Nobody leaves the group Everyone");
      if (!joined) return StoreError("Grantee " + memberID + " is no member of " + groupID);
      std::erase(ids, memberID);
    }
    grantees.SetMembers(groupID, ids);
    return {};
  }
  if (path == "/grantee/password/reset" || path == "/grantee/password/change" || path == "/grantee/language/change") {
    if (!grantees.Get(id)) return StoreError("Grantee " + id + " does not exist");
    // Only the language leaves a trace in the row; the password requests succeed for an existing
    // grantee without storing anything.
    if (path == "/grantee/language/change")
      records.SetField(kGranteeClass, id, "LANG", TestServer::Quote(TextParam(request, "LANG")));
    return {};
  }
  // Only administrators get this far with an unknown path; others were refused above.
  return StoreError("The test server does not answer " + path);
}

}  // namespace velmoran::testserver
