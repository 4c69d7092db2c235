/*
 * Answers the requests about data classes by combining two sources: the class rows in the record
 * store and the three texts of each class kept here by ID. A change goes to the record store
 * first, and only when that accepts it are the texts replaced or erased, with a rollback hook that
 * puts the earlier ones back. Successful adds and edits end in Touch, which gives the row a fresh
 * MDAT, and Metadata compares that stamp with the client's to pick the classes to send. Dates are
 * compared as milliseconds, so a small ISO 8601 reader and writer stand between the stored JSON
 * and the stamps.
 */
#include "testserver/class_store.h"

#include "testserver/json_values.h"  // RapidJSON with its hook
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "testserver/request_params.h"
#include "testserver/store_list.h"
#include "testserver/test_server.h"

namespace velmoran::testserver {

namespace {

// The pointer leads into the row and holds only as long as the row is neither changed nor
// destroyed. The value is JSON text, so a string still has its quotes.
const std::string* FieldOf(const StoredRow& row, const std::string& name) {
  for (const auto& field : row)
    if (field.first == name) return &field.second;
  return nullptr;
}

// Reads `count` digits at `pos`; false when there are fewer.
bool Digits(const std::string& text, size_t& pos, size_t count, int& value) {
  value = 0;
  // On failure pos stays at the character that did not fit, which is harmless because IsoMillis
  // gives up on the whole text then.
  for (size_t end = pos + count; pos < end; ++pos) {
    if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') return false;
    value = value * 10 + (text[pos] - '0');
  }
  return true;
}

// Takes the character `c` at `pos`; false when another one (or none) is there.
bool Take(const std::string& text, size_t& pos, char c) {
  // A miss leaves pos where it was, so IsoMillis can also use this to try for optional parts.
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

// Reads from left to right with one shared position; each optional part is entered only if its
// leading character is there. "2026-01-05" alone gives midnight UTC.
std::optional<int64_t> IsoMillis(const std::string& text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  size_t pos = 0;
  if (!Digits(text, pos, 4, year) || !Take(text, pos, '-') || !Digits(text, pos, 2, month) ||
      !Take(text, pos, '-') || !Digits(text, pos, 2, day))
    return std::nullopt;
  if (Take(text, pos, 'T')) {
    if (!Digits(text, pos, 2, hour) || !Take(text, pos, ':') || !Digits(text, pos, 2, minute)) return std::nullopt;
    if (Take(text, pos, ':') && !Digits(text, pos, 2, second)) return std::nullopt;
    if (Take(text, pos, '.')) {
      // Milliseconds: the first three digits of the fraction count.
      int scale = 100;
      // The scale runs 100, 10, 1 and then 0, so ".5" gives 500 and ".1239" gives 123: further
      // digits are read past but add nothing.
      for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, scale /= 10)
        millis += (text[pos] - '0') * scale;
    }
  }
  Take(text, pos, 'Z');
  // Text left over, such as an offset "+02:00", makes the whole date invalid. The day is only
  // checked against 31 here; the length of the month is tested after timegm.
  if (pos != text.size() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
      second > 59)
    return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  // timegm reads the fields as UTC whatever the local time zone is, and normalises them in place:
  // February 30 of 2026 becomes March 2, so tm_mday changes from 30 to 2 and the next test rejects
  // it.
  const time_t seconds = ::timegm(&tm);
  if (tm.tm_mday != day) return std::nullopt;  // a day the month does not have
  return static_cast<int64_t>(seconds) * 1000 + millis;
}

// Whether an ACL text "<user>:<right>,<right>..." grants reading ("r" or "Full").
bool GrantsRead(const std::string& acl) {
  const size_t colon = acl.find(':');
  // A text without a colon is taken as the list of rights itself.
  std::string rights = colon == std::string::npos ? acl : acl.substr(colon + 1);
  for (size_t start = 0; start <= rights.size();) {
    // find gives npos after the last comma, and min turns that into the end of the text. For
    // "ann:w,r" the pieces are "w" and "r", and the second one grants reading. Each piece is
    // compared whole, case included.
    const size_t end = std::min(rights.find(',', start), rights.size());
    const std::string right = rights.substr(start, end - start);
    if (right == "r" || right == "Full") return true;
    start = end + 1;
  }
  return false;
}

// A row as the user reads it: an "ACL" object gives way to the user's own ACL text. With
// security, a row whose ACL object gives the user an entry that does not grant reading is
// left out (an empty row).
StoredRow UserRow(const StoredRow& row, const std::string& user, bool security) {
  // Works on a copy, so the stored row keeps the full ACL object for other users.
  StoredRow out = row;
  for (auto& [name, json] : out) {
    if (name != "ACL") continue;
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    // An ACL that is not a JSON object stays as stored and does not hide the row.
    if (doc.HasParseError() || !doc.IsObject()) continue;
    const rapidjson::Value& root = doc;
    const auto entry = root.FindMember(user.c_str());
    const bool named = entry != root.MemberEnd() && entry->value.IsString();
    const std::string acl = named ? std::string(entry->value.GetString(), entry->value.GetStringLength()) : "";
    // Only an entry that names the user can hide the row; a user the object does not mention still
    // gets it, with an empty ACL text.
    if (security && named && !GrantsRead(acl)) return {};
    json = named ? TestServer::Quote(acl) : std::string("\"\"");
  }
  return out;
}

}  // namespace

std::optional<int64_t> DateMillis(const std::string& json) {
  rapidjson::Document doc;
  doc.Parse(json.data(), json.size());
  if (doc.HasParseError()) return std::nullopt;
  // Points into doc, either at the root or at its "value" member, so both wire forms end in the
  // same string check. JSON null parses but is no string and gives nothing.
  const rapidjson::Value* text = &doc;
  if (doc.IsObject()) {
    const rapidjson::Value& root = doc;
    const auto type = root.FindMember("type"), value = root.FindMember("value");
    if (type == root.MemberEnd() || !type->value.IsString() || std::string_view(type->value.GetString()) != "date" ||
        value == root.MemberEnd())
      return std::nullopt;
    text = &value->value;
  }
  if (!text->IsString()) return std::nullopt;
  return IsoMillis(std::string(text->GetString(), text->GetStringLength()));
}

std::string DateJson(int64_t millis) {
  // The remainder of a negative number is negative in C++, so it is shifted into 0 to 999. For -1
  // this gives 999, the seconds become (-1 - 999) / 1000 = -1, and the text ends in 23:59:59.999
  // of 1969-12-31.
  const int64_t within = ((millis % 1000) + 1000) % 1000;  // also before 1970
  const auto seconds = static_cast<time_t>((millis - within) / 1000);
  std::tm tm{};
  ::gmtime_r(&seconds, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(within));
  return std::string("{\"type\":\"date\",\"value\":\"") + text + "\"}";
}

bool ClassStore::Serves(const RequestRecord& request) const {
  if (request.path == "/dataclass/metadata" || request.path == "/dataclass/add" || request.path == "/dataclass/edit" ||
      request.path == "/dataclass/delete")
    return true;
  // Record requests for other classes are turned down here and so remain for the record store.
  return RecordStore::IsRecordPath(request.path) && TextParam(request, "CLS") == kClassOfClasses;
}

StoreAnswer ClassStore::Answer(const RequestRecord& request, const StoreContext& context) {
  RecordStore& records = context.stores.Get<RecordStore>();
  const std::string& user = context.user;
  if (request.path == "/dataclass/metadata") {
    // Metadata only reads and never passes the transaction ID on, so it is checked here; the class
    // changes hand theirs to RecordStore::Change.
    if (auto refused = records.CheckTransaction(request.tid)) return *refused;
    return Metadata(request, records);
  }
  if (request.path == "/dataclass/add" || request.path == "/dataclass/edit") return ChangeClass(request, records);
  if (request.path == "/dataclass/delete") return DeleteClass(request, records);
  const std::string* security = Param(request, "security");
  // Parameters are raw JSON, so this matches the literal true and not the string "true".
  const bool checked = security && *security == "true";
  StoreAnswer answer =
      records.AnswerWith(request, [&user, checked](const StoredRow& row) { return UserRow(row, user, checked); });
  // A refused change must not move the MDAT, so the stamp is set only after success.
  if (!answer.error && (request.path == "/record/add" || request.path == "/record/edit"))
    Touch(TextParam(request, "ID"), records);
  return answer;
}

// Returns a copy, which lets ChangeClass and DeleteClass hold the earlier texts while the map
// changes.
std::optional<ClassTexts> ClassStore::Texts(const std::string& classID) const {
  const auto it = fTexts.find(classID);
  if (it == fTexts.end()) return std::nullopt;
  return it->second;
}

StoreAnswer ClassStore::Metadata(const RequestRecord& request, const RecordStore& records) const {
  std::optional<int64_t> since;
  if (const std::string* mdat = Param(request, "MDAT"); mdat && *mdat != "null") {
    since = DateMillis(*mdat);
    if (!since) return StoreError("MDAT " + *mdat + " is not a date");
  }
  // The presence of "ID" decides, not its content, so an empty ID does not turn into a request for
  // every class.
  const bool oneClass = Param(request, "ID") != nullptr;
  const std::string wanted = TextParam(request, "ID");
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartArray();
  for (const auto& row : records.Rows(kClassOfClasses)) {
    const std::string* idJson = FieldOf(row, "ID");
    const std::string id = idJson ? JsonText(*idJson) : std::string();
    if (oneClass && id != wanted) continue;
    if (since) {
      const std::string* mdat = FieldOf(row, "MDAT");
      const auto changed = mdat ? DateMillis(*mdat) : std::nullopt;
      // Strictly later: a client that sends the newest MDAT it knows does not get that class
      // again. A row without a readable MDAT is left out as soon as a date is given.
      if (!changed || *changed <= *since) continue;
    }
    // A class row made through "/record/add" may have no texts here; it is still listed, with
    // empty ones. The members below point into id and texts, which therefore have to live until
    // the object is written.
    const ClassTexts texts = Texts(id).value_or(ClassTexts{});
    const std::pair<const char*, const std::string*> members[] = {
        {"id", &id}, {"definition", &texts.definition}, {"layout", &texts.layout}, {"script", &texts.script}};
    writer.StartObject();
    for (const auto& [key, value] : members) {
      writer.Key(key);
      writer.String(value->data(), static_cast<rapidjson::SizeType>(value->size()));
    }
    writer.EndObject();
  }
  writer.EndArray();
  StoreAnswer answer;
  // The array is quoted once more because "meta" carries it as a JSON string, not as a nested
  // array.
  answer.results = TestServer::Result("meta", TestServer::Quote(std::string(buffer.GetString(), buffer.GetSize())));
  return answer;
}

StoreAnswer ClassStore::ChangeClass(const RequestRecord& request, RecordStore& records) {
  const bool add = request.path == "/dataclass/add";
  const std::string id = TextParam(request, "ID");
  if (id.empty()) return StoreError("A data class needs a text \"ID\"");
  // Read before anything changes, both as the base of an edit and as the state a rollback returns
  // to.
  const std::optional<ClassTexts> before = Texts(id);
  ClassTexts texts = add ? ClassTexts{} : before.value_or(ClassTexts{});
  const std::pair<const char*, std::string ClassTexts::*> parts[] = {
      {"definition", &ClassTexts::definition}, {"layout", &ClassTexts::layout}, {"SCRIPT", &ClassTexts::script}};
  for (const auto& [name, member] : parts) {
    std::optional<std::string> text;
    // All three texts are read before the record store is asked, so a bad one ends the request
    // with nothing changed.
    if (!BytesParam(request, name, text))
      return StoreError(std::string("\"") + name + "\" of class " + id + " is neither a text nor a byte array");
    if (text) texts.*member = std::move(*text);
  }
  StoreAnswer answer = records.Change(add ? 'c' : 'w', kClassOfClasses, id, FieldsParam(request, "fields"), request.tid);
  if (answer.error) return answer;
  // Registered only once the row change is accepted. An ID that had no texts before is erased on
  // rollback, so no empty entry stays behind. The hook captures this store, which must still exist
  // when a rollback runs.
  records.OnRollback(request.tid, [this, id, before] {
    if (before)
      fTexts[id] = *before;
    else
      fTexts.erase(id);
  });
  fTexts[id] = std::move(texts);
  // Has to follow the row change, since Touch does nothing for a row that does not exist yet.
  Touch(id, records);
  // A class record keeps no files here: the upload plan it sent comes back as it was.
  if (const std::string* files = Param(request, "files"); files && *files != "null")
    answer.results = TestServer::Result("files", TestServer::Quote(*files));
  return answer;
}

StoreAnswer ClassStore::DeleteClass(const RequestRecord& request, RecordStore& records) {
  const std::string id = TextParam(request, "ID");
  StoreAnswer answer = records.Change('d', kClassOfClasses, id, StoredRow{}, request.tid);
  if (answer.error) return answer;
  // A class without texts has nothing to erase or to bring back, so it needs no hook.
  if (const std::optional<ClassTexts> before = Texts(id)) {
    records.OnRollback(request.tid, [this, id, before] { fTexts[id] = *before; });
    fTexts.erase(id);
  }
  return answer;
}

void ClassStore::Touch(const std::string& classID, RecordStore& records) {
  const auto row = records.Record(kClassOfClasses, classID);
  if (!row) return;
  const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::string* mdat = FieldOf(*row, "MDAT");
  const int64_t current = mdat ? DateMillis(*mdat).value_or(0) : 0;
  // The +1 terms keep stamps rising when two changes fall in the same millisecond or the row holds
  // a date in the future. With now 1000, last stamp 1000 and a row at 1500, the result is
  // max(1000, 1001, 1501) = 1501. Without this, Metadata's strict comparison could miss the second
  // change.
  fLastStamp = std::max({now, fLastStamp + 1, current + 1});
  records.SetField(kClassOfClasses, classID, "MDAT", DateJson(fLastStamp));
}

}  // namespace velmoran::testserver
