#include "testserver/schema_answers.h"
#include "testserver/sample_system.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "common/model/named_properties.h"
#include "common/services/crypto.h"
#include "testserver/class_store.h"
#include "testserver/grantee_store.h"
#include "testserver/json_values.h"  // RapidJSON with its hook
#include "testserver/record_store.h"
#include "testserver/request_params.h"
#include "testserver/row_frames.h"
#include "testserver/sample_documents.h"
#include "testserver/sample_stored.h"

namespace velmoran::testserver {

namespace fs = std::filesystem;

namespace {

constexpr const char kAppClass[] = "SYS$APP";
constexpr const char kUserID[] = "5A3E1C00000000000000000000000DE0";
constexpr const char kFileIDPrefix[] = "5A3E1CF1";
constexpr const char kServerVersion[] = "1.3.12";
constexpr const char kSystemName[] = "Sample";

[[noreturn]] void Fail(const fs::path& path, const std::string& fault) {
  throw FixtureError("sample system: " + path.string() + ": " + fault);
}

Reply Answer(const std::string& results, std::vector<std::string> frames = {}) {
  Reply reply;
  reply.json = TestServer::ResponseJson(results, frames);
  reply.frames = std::move(frames);
  return reply;
}

// A user who may log in besides "demo": the password and the login's two data frames.
struct OtherLogin {
  std::string password;
  std::string user;      // the user's row: ID, NAME, LABEL, DSDN, TYP, LANG and ACL
  std::string memberOf;  // the user's groups
};

// "/login": the user's row and the user's groups (`memberOf`) for "demo" with the right
// password, and for the other users of `others` with theirs; "loginSuccess" false for
// anyone else. "demo" has no language of its own: the client takes its language from the
// switch "-langs" or from its environment.
Reply Login(const RequestRecord& request, const std::string& password, const std::string& memberOf,
            const std::map<std::string, OtherLogin>& others) {
  const std::string name = TextParam(request, "NAME");
  const auto other = others.find(name);
  bool granted = name == kSampleUser || other != others.end();
  if (granted) {
    try {
      granted = DecryptPassword(TextParam(request, "PWD")) ==
                (name == kSampleUser ? password : other->second.password);
    } catch (const std::exception&) {
      granted = false;  // no password text of the client's form
    }
  }
  if (!granted) return Answer(TestServer::Result("loginSuccess", "false"));
  const std::string ok = TestServer::Result("loginSuccess", "true") + "," + TestServer::Result("sid", "1");
  if (name != kSampleUser) return Answer(ok, {other->second.user, other->second.memberOf});
  return Answer(ok, {DataFrame({"ID", "NAME", "LABEL", "DSDN", "TYP", "LANG"}, {kUserID, kSampleUser, "Demo", "", "1", ""}),
                     memberOf});
}

std::vector<std::string> MembersOf(const StoredRow& group) {
  std::vector<std::string> ids;
  for (const auto& [field, json] : group) {
    if (field != "MEMBERS") continue;
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (!doc.HasParseError() && doc.IsArray())
      for (const auto& item : doc.GetArray())
        if (item.IsString()) ids.emplace_back(item.GetString(), item.GetStringLength());
  }
  return ids;
}

// Puts "demo" last among the members of the group.
void JoinGroup(TestServer& server, const std::string& groupID, const std::string& groupName) {
  std::optional<StoredRow> group = server.StoredRecord(kGranteeClass, groupID);
  if (!group) throw FixtureError("sample system: the " + groupName + " group is missing");
  std::vector<std::string> ids = MembersOf(*group);
  ids.emplace_back(kUserID);
  std::string json = "[";
  for (size_t i = 0; i < ids.size(); ++i) json += (i ? "," : "") + TestServer::Quote(ids[i]);
  json += "]";
  bool found = false;
  for (auto& [field, value] : *group)
    if (field == "MEMBERS") {
      value = json;
      found = true;
    }
  if (!found) group->emplace_back("MEMBERS", json);
  server.PutRecord(kGranteeClass, std::move(*group));
}

// The groups of the user ("demo" unless named) as the login's second data frame (without
// their members).
std::string GroupsOfTheUser(const TestServer& server, const std::string& userID = kUserID) {
  std::vector<StoredRow> groups;
  for (const StoredRow& row : server.StoredRecords(kGranteeClass)) {
    const auto ids = MembersOf(row);
    if (std::find(ids.begin(), ids.end(), userID) == ids.end()) continue;
    StoredRow shown;
    for (const auto& field : row)
      if (field.first != "MEMBERS") shown.push_back(field);
    groups.push_back(std::move(shown));
  }
  return groups.empty() ? DataFrame({"ID", "NAME"}, {}) : EncodeRows(groups);
}

// The stored users of those names, each with its password, row and groups.
std::map<std::string, OtherLogin> OtherLogins(const TestServer& server,
                                              const std::map<std::string, std::string>& passwords) {
  std::map<std::string, OtherLogin> logins;
  for (const auto& entry : passwords) {
    const std::string& name = entry.first;
    const std::vector<StoredRow> rows = server.StoredRecords(kGranteeClass);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const StoredRow& r) {
      return JsonText(RowField(r, "NAME")) == name && RowField(r, "TYP") == "1";
    });
    if (row == rows.end() || name == kSampleUser) throw FixtureError("sample system: no further user " + name);
    const std::string id = JsonText(RowField(*row, "ID"));
    logins[name] = {entry.second,
                    DataFrame({"ID", "NAME", "LABEL", "DSDN", "TYP", "LANG", "ACL"},
                              {id, name, JsonText(RowField(*row, "LABEL")), JsonText(RowField(*row, "DSDN")), "1",
                               JsonText(RowField(*row, "LANG")), JsonText(RowField(*row, "ACL"))}),
                    GroupsOfTheUser(server, id)};
  }
  return logins;
}

std::string ServerInfo() {
  RefPtr<TNamedProperties> info(New<TNamedProperties>());
  info->Add("serverVersion", Variant(std::string(kServerVersion)), "");
  info->Add("systemName", Variant(std::string(kSystemName)), "");
  return info->ToString();
}

std::string FieldText(const StoredRow& row, const std::string& name) {
  for (const auto& [field, json] : row)
    if (field == name) return JsonText(json);
  return {};
}

// The applications of the sample records by NAME.
std::map<std::string, const StoredRow*> ApplicationsByName(const Fixtures& fixtures) {
  std::map<std::string, const StoredRow*> apps;
  const auto rows = fixtures.records.find(kAppClass);
  if (rows != fixtures.records.end())
    for (const auto& row : rows->second) apps[FieldText(row, "NAME")] = &row;
  return apps;
}

// The regular files below the folder, sorted by their path inside it ("/" between parts).
std::vector<std::pair<std::string, fs::path>> FilesBelow(const fs::path& folder) {
  std::vector<std::pair<std::string, fs::path>> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_directory()) continue;
    if (!it->is_regular_file() || it->is_symlink()) Fail(it->path(), "is not a regular file");
    files.emplace_back(fs::relative(it->path(), folder).generic_string(), it->path());
  }
  if (error) Fail(folder, "cannot be listed: " + error.message());
  std::sort(files.begin(), files.end());
  return files;
}

// The last-write time of a sample file: that of its source file, in UTC and cut to
// milliseconds. An application edited before the server starts again reaches the client,
// which fetches a file only when the server's time is later than its own copy's.
std::string FileTime(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) Fail(path, std::string("cannot be looked at: ") + std::strerror(errno));
  return DateJson(int64_t{st.st_mtim.tv_sec} * 1000 + st.st_mtim.tv_nsec / 1000000);
}

std::string FileID(int number) {
  std::string digits = std::to_string(number);
  return kFileIDPrefix + std::string(32 - std::string_view(kFileIDPrefix).size() - digits.size(), '0') + digits;
}

// Stores the files of every folder below `files` with their rows.
void LoadFiles(TestServer& server, const fs::path& files, const Fixtures& fixtures, bool corrupt) {
  const auto apps = ApplicationsByName(fixtures);
  std::error_code error;
  if (!fs::is_directory(files, error)) return;
  std::vector<fs::path> folders;
  for (fs::directory_iterator it(files, error), end; !error && it != end; it.increment(error)) folders.push_back(it->path());
  if (error) Fail(files, "cannot be listed: " + error.message());
  std::sort(folders.begin(), folders.end());
  int number = 0;
  for (const fs::path& folder : folders) {
    const std::string appName = folder.filename().string();
    const auto app = apps.find(appName);
    if (app == apps.end() || !fs::is_directory(folder, error))
      Fail(folder, "names no application of records/SYS$APP");
    for (const auto& [name, path] : FilesBelow(folder)) {
      StoredFile file{kAppClass, FieldText(*app->second, "ID"), name, ReadFixtureFile(path), 0};
      const std::string hash = FileHash(file.bytes);
      const auto size = std::to_string(file.bytes.size());
      if (corrupt && appName + "/" + name == kCorruptedSampleFile) file.bytes += "\n// changed after its hash was made\n";
      const std::string archiveID = server.PutDocumentFile(std::move(file));
      server.PutRecord(kFileClass, {{"ID", TestServer::Quote(FileID(++number))},
                                    {"NAME", TestServer::Quote(name)},
                                    {"VER", TestServer::Quote(FieldText(*app->second, "VER"))},
                                    {"ARCHID", TestServer::Quote(archiveID)},
                                    {"FLAG", "0"},
                                    {"FSIZE", size},
                                    {"FHASH", TestServer::Quote(hash)},
                                    {"LWT", FileTime(path)},
                                    {"BUILD", "1"}});
    }
  }
}

// The class of that name checks its files' hashes: its row gains the file integrity flag
// (FLAGS bit 18).
void KeepFileIntegrity(TestServer& server, const std::string& className) {
  constexpr int64_t kFileIntegrity = int64_t{1} << 18;
  for (StoredRow row : server.StoredRecords(kClassOfClasses)) {
    if (FieldText(row, "NAME") != className) continue;
    for (auto& [field, json] : row)
      if (field == "FLAGS") json = std::to_string(std::stoll(json) | kFileIntegrity);
    server.PutRecord(kClassOfClasses, std::move(row));
  }
}

}  // namespace

std::string SampleFolder() { return VELMORAN_TESTSERVER_SAMPLE; }

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

std::string FileHash(const std::string& bytes) { return bytes.empty() ? std::string() : Sha256Hex(bytes); }

void LoadSample(TestServer& server, const SampleOptions& options, const std::string& folder) {
  if (options.password.empty()) throw FixtureError("sample system: the user \"demo\" needs a password");
  const Fixtures sample = ReadFixtures(folder);
  server.SetRowEncoder(EncodeRows);
  server.LoadFixtures(BundledFixtures());
  server.LoadFixtures(folder);
  LoadFiles(server, fs::path(folder) / "files", sample, options.corrupt);
  if (options.corrupt) KeepFileIntegrity(server, kAppClass);
  LoadSampleDocuments(server, (fs::path(folder) / "documents").string());
  LoadStoredForms(server, fs::path(folder) / "stored");
  AnswerSchemaRequests(server, (fs::path(folder) / "tables").string());
  if (options.administrator) JoinGroup(server, kAdministratorsID, "administrators");
  if (options.developer) JoinGroup(server, kDevelopersID, "developers");
  server.SetAnswerer("/login", [password = options.password, memberOf = GroupsOfTheUser(server),
                                others = OtherLogins(server, options.users)](const RequestRecord& request) {
    return Login(request, password, memberOf, others);
  });
  server.SetReply("/license/server/info", Answer(TestServer::Result("systemInfo", TestServer::Quote(ServerInfo()))));
}

}  // namespace velmoran::testserver
