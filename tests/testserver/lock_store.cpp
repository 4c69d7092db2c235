/*
 * Answers requests to lock, unlock, mark as read and finalize records. Two things can block a
 * lock: bits in the record's STATUS, kept in the record store, and an entry in fHeld under the
 * class and ID. Lock judges all entries before it takes any, and its answer returns them with the
 * reason and holder filled in where blocked. Unlock removes entries of fHeld and leaves STATUS
 * alone, while the other two requests write to the record.
 */
#include "testserver/lock_store.h"

#include <optional>
#include <string_view>
#include <vector>

#include "testserver/json_values.h"  // RapidJSON with its hook
#include "testserver/record_store.h"
#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

// An empty status means that nothing blocks the entry; Lock decides by this.
struct LockEntry {
  std::string cls, id, user, status, lockDate;
};

std::string Member(const rapidjson::Value& object, const char* name) {
  const auto it = object.FindMember(name);
  return it != object.MemberEnd() && it->value.IsString() ? it->value.GetString() : std::string();
}

// The entries of the "locks" parameter: an array of entries, also when it travels as the
// text of one or inside {"value": ...}.
bool ReadEntries(const rapidjson::Value& value, std::vector<LockEntry>& entries) {
  // Each wrapping is taken off by one more call: {"value":"[...]"} is unwrapped to the text, then
  // parsed to the array. On false, entries may already hold the items before the bad one, so the
  // caller must not use them.
  if (value.IsString()) {
    rapidjson::Document inner;
    inner.Parse(value.GetString(), value.GetStringLength());
    return !inner.HasParseError() && ReadEntries(inner, entries);
  }
  if (value.IsNull()) return true;  // no entries
  if (value.IsObject() && value.HasMember("value")) return ReadEntries(value["value"], entries);
  if (!value.IsArray()) return false;
  for (const auto& item : value.GetArray()) {
    if (!item.IsObject()) return false;
    // The last two fields start empty whatever the request holds, since Lock takes a filled status
    // for a block.
    entries.push_back({Member(item, "cls"), Member(item, "id"), Member(item, "user"), "", ""});
  }
  return true;
}

// Takes off the outer quotes only; escapes inside stay as they are, and a number passes through
// unchanged.
std::string Unquoted(const std::string& json) {
  return json.size() >= 2 && json.front() == '"' ? json.substr(1, json.size() - 2) : json;
}

// Accepts a number or a text, so 9 and "9" both give 9; what cannot be read gives 0, with no bit
// set.
int64_t Status(const StoredRow& row) {
  const std::string status = Unquoted(RowField(row, "STATUS"));
  try {
    return status.empty() || status == "null" ? 0 : std::stoll(status);
  } catch (...) {
    return 0;
  }
}

std::string EntriesJson(const std::vector<LockEntry>& entries) {
  std::string out = "[";
  for (const LockEntry& e : entries) {
    if (out.size() > 1) out += ",";
    out += "{\"cls\":" + TestServer::Quote(e.cls) + ",\"id\":" + TestServer::Quote(e.id) +
           ",\"user\":" + TestServer::Quote(e.user) + ",\"status\":" + TestServer::Quote(e.status);
    if (!e.lockDate.empty()) out += ",\"lockDate\":" + TestServer::Quote(e.lockDate);
    out += "}";
  }
  return out + "]";
}

// The request's lock entries ("locks"); an answer of refusal when they cannot be read.
std::optional<StoreAnswer> ReadRequestEntries(const RequestRecord& request, std::vector<LockEntry>& entries) {
  // Mind the sense of the result: no value means success, and callers return at once when there is
  // one.
  const std::string* locks = Param(request, "locks");
  if (!locks || locks->empty()) return std::nullopt;  // an empty list travels as no value
  rapidjson::Document doc;
  doc.Parse(locks->data(), locks->size());
  if (doc.HasParseError() || !ReadEntries(doc, entries)) return StoreError("The lock entries cannot be read: " + *locks);
  return std::nullopt;
}

}  // namespace

bool LockStore::Serves(const RequestRecord& request) const {
  return request.path == "/record/lock" || request.path == "/record/unlock" || request.path == "/record/markread" ||
         request.path == "/record/finalize";
}

StoreAnswer LockStore::Answer(const RequestRecord& request, const StoreContext& context) {
  if (request.path == "/record/lock") return Lock(request, context);
  if (request.path == "/record/unlock") return Unlock(request, context);
  RecordStore& records = context.stores.Get<RecordStore>();
  // Only the read mark and finalize check the transaction; Lock and Unlock were handed off before
  // this.
  if (auto refused = records.CheckTransaction(request.tid)) return *refused;
  const std::string cls = TextParam(request, "CLS"), id = TextParam(request, "ID");
  const auto row = records.Record(cls, id);
  if (!row) return StoreError("Record " + id + " of " + cls + " does not exist");
  if (request.path == "/record/markread") {
    const std::string* date = Param(request, "ACSDAT");
    if (!date) return StoreError("A read mark needs its date");
    records.SetField(cls, id, "ACSDAT", *date);
    return {};
  }
  // Sets the bit and keeps the others: 1 becomes 9, and finalizing again changes nothing. Lock
  // then reports the record as finalized.
  records.SetField(cls, id, "STATUS", std::to_string(Status(*row) | 8));
  return {};
}

StoreAnswer LockStore::Lock(const RequestRecord& request, const StoreContext& context) {
  std::vector<LockEntry> entries;
  if (auto refused = ReadRequestEntries(request, entries)) return *refused;
  RecordStore& records = context.stores.Get<RecordStore>();
  bool granted = true;
  for (LockEntry& e : entries) {
    const auto row = records.Record(e.cls, e.id);
    const auto held = fHeld.find({e.cls, e.id});
    // A record that does not exist counts as status 0, so only an entry in fHeld can block it.
    const int64_t status = row ? Status(*row) : 0;
    // The order decides which reason is given: status 9 has both bits and is reported as
    // finalized. An entry in fHeld lets its own user through only when taken is set; otherwise it
    // blocks even the user it names.
    if (status & 8) {
      e.status = "finalized";
    } else if (status & 1) {
      e.status = "checked-out";
      e.user = Unquoted(RowField(*row, "WVERC"));
    } else if (held != fHeld.end() && !(held->second.taken && held->second.user == context.user)) {
      e.status = held->second.status;
      e.user = held->second.user;
      e.lockDate = held->second.lockDate;
    }
    // One blocked entry refuses the whole request, but the loop goes on so that the answer shows
    // every blocked one.
    granted = granted && e.status.empty();
  }
  // A second pass, so that a refused request takes no lock at all. Locking again what the user
  // holds just writes the entry anew.
  if (granted)
    for (const LockEntry& e : entries) fHeld[{e.cls, e.id}] = HeldLock{context.user, "locked", "", true};
  StoreAnswer answer;
  // The entries go out as a JSON text that holds the array, hence Quote around it; ReadEntries
  // accepts that form too.
  answer.results = TestServer::Result("locked", granted ? "true" : "false") + "," +
                   TestServer::Result("locks", TestServer::Quote(EntriesJson(entries)));
  return answer;
}

StoreAnswer LockStore::Unlock(const RequestRecord& request, const StoreContext& context) {
  std::vector<LockEntry> entries;
  if (auto refused = ReadRequestEntries(request, entries)) return *refused;
  const std::string* force = Param(request, "force");
  // With force an entry goes whoever holds it, also one without taken.
  const bool forced = force && *force == "true";
  // Entries that are not held, or are held by someone else without force, are passed over, and the
  // answer is still "unlocked" true.
  for (const LockEntry& e : entries) {
    const auto held = fHeld.find({e.cls, e.id});
    if (held != fHeld.end() && (forced || (held->second.taken && held->second.user == context.user)))
      fHeld.erase(held);
  }
  StoreAnswer answer;
  answer.results = TestServer::Result("unlocked", "true");
  return answer;
}

}  // namespace velmoran::testserver
