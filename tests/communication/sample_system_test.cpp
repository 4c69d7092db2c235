// The test server's sample system as a client session meets it: who may log in, the
// applications read by name, and the stored application files against their rows (size,
// SHA-256 hash, the empty text for an empty file), with the one file that --corrupt spoils.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/model/condition.h"
#include "common/model/data.h"
#include "common/model/server_message.h"
#include "common/services/crypto.h"
#include "communication/session_socket.h"
#include "support/fake_data_class.h"
#include "testserver/json_values.h"
#include "testserver/sample_system.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kPassword[] = "sample-password";

ServerOptions StoreOptions() {
  ServerOptions options;
  options.store = true;
  return options;
}

// The paths of the regular files below a folder of the sample, "/" between parts.
std::set<std::string> SampleFiles(const std::string& below) {
  const std::filesystem::path folder = std::filesystem::path(SampleFolder()) / below;
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.insert(std::filesystem::relative(entry.path(), folder).generic_string());
  return files;
}

// The stored application files as "<application NAME>/<file NAME>" (the rows of other
// documents left out); rows counts them.
std::set<std::string> StoredApplicationFiles(const TestServer& server, size_t* rows = nullptr) {
  std::map<std::string, std::string> apps;  // NAME by VER
  for (const StoredRow& app : server.StoredRecords("SYS$APP")) apps[RowField(app, "VER")] = JsonText(RowField(app, "NAME"));
  std::set<std::string> files;
  if (rows) *rows = 0;
  for (const StoredRow& row : server.StoredRecords(kFileClass)) {
    const auto app = apps.find(RowField(row, "VER"));
    if (app == apps.end()) continue;
    files.insert(app->second + "/" + JsonText(RowField(row, "NAME")));
    if (rows) ++*rows;
  }
  return files;
}

// The files whose stored bytes do not match their row (size and hash), as
// "<document ID>/<NAME>".
std::set<std::string> Mismatches(const TestServer& server) {
  std::set<std::string> names;
  for (const StoredRow& row : server.StoredRecords(kFileClass)) {
    const auto file = server.StoredDocumentFile(JsonText(RowField(row, "ARCHID")));
    EXPECT_TRUE(file) << RowField(row, "NAME");
    if (!file) continue;
    // A link's content is checked under the row of the file it links to.
    if (!JsonText(RowField(row, "LINKD")).empty()) continue;
    EXPECT_EQ(JsonText(RowField(row, "NAME")), file->fileName);
    // The hash of an empty file is the empty text, as the client's.
    EXPECT_EQ(JsonText(RowField(row, "FHASH")).size(), file->bytes.empty() ? 0u : 64u);
    const std::string hash = file->bytes.empty() ? std::string() : Sha256Hex(file->bytes);
    if (hash != JsonText(RowField(row, "FHASH")) || std::to_string(file->bytes.size()) != RowField(row, "FSIZE"))
      names.insert(file->documentID + "/" + file->fileName);
  }
  return names;
}

class SampleSystem : public ::testing::Test {
protected:
  void Load(bool corrupt = false) { LoadSample(server, {kPassword, corrupt}); }
  RefPtr<TClientSession> NewSession() {
    TTransportOptions o;
    o.caFile = server.CaFile();
    o.connectTimeoutMs = 10000;
    return RefPtr<TClientSession>(New<TClientSession>(o));
  }
  // Whether the login was granted: the user's row came back.
  bool LogIn(TClientSession& session, const std::string& user, const std::string& password) {
    const TDataArray rows = session.GranteeLogin("127.0.0.1:" + std::to_string(server.Port()), user,
                                                 CryptPassword(password), "PC1", "UID1", "vel.moran.cmd");
    return !rows.empty() && rows[0] && rows[0]->GetRecordsCount() == 1;
  }
  TestServer server{StoreOptions()};
};

TEST_F(SampleSystem, OnlyDemoWithItsPasswordLogsIn) {
  Load();
  struct Case {
    const char* user;
    std::string password;
    bool granted;
  };
  for (const Case& c : {Case{"demo", kPassword, true}, Case{"demo", "wrong", false}, Case{"demo", "", false},
                        Case{"DEMO", kPassword, false}, Case{"anna", kPassword, false}}) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    RefPtr<TClientSession> session = NewSession();
    EXPECT_EQ(LogIn(*session, c.user, c.password), c.granted);
  }
}

TEST_F(SampleSystem, WithoutAPasswordNothingLoads) {
  EXPECT_THROW(LoadSample(server, {"", false}), FixtureError);
  EXPECT_FALSE(server.StoredRecord("SYS$APP", "00000000000000000000000000100000"));
}

TEST_F(SampleSystem, AnApplicationIsReadByItsName) {
  Load();
  RefPtr<TClientSession> session = NewSession();
  ASSERT_TRUE(LogIn(*session, "demo", kPassword));
  RefPtr<IDataClass> apps(New<test::TFakeDataClass>("SYS$APP"));
  struct Case {
    std::string name;
    std::vector<std::string> ids;
  };
  for (const Case& c : {Case{"Demo.Hello", {"5A3E1C0000000000000000000000D001"}},
                        Case{"System.Launcher", {"00000000000000000000000000100000"}}, Case{"Demo.None", {}}}) {
    SCOPED_TRACE(c.name);
    RefPtr<TCondition> condition(New<TCondition>());
    condition->Where("NAME", TConditionOperator::coEqual, Variant(c.name));
    const TDataArray data = session->RecordsRead(nullptr, apps.get(), nullptr, false, condition.get(), nullptr, 0, false);
    ASSERT_EQ(data.size(), 1u);
    std::vector<std::string> ids;
    for (int32_t r = 0; r < data[0]->GetRecordsCount(); ++r) ids.push_back(data[0]->GetValueByName(r, "ID").AsString());
    EXPECT_EQ(ids, c.ids);
  }
  // Without a condition, or with one the store does not evaluate: every application.
  RefPtr<TCondition> other(New<TCondition>());
  other->Where("NAME", TConditionOperator::coContaining, Variant(std::string("Demo")));
  for (ICondition* condition : {static_cast<ICondition*>(nullptr), static_cast<ICondition*>(other.get())}) {
    const TDataArray data = session->RecordsRead(nullptr, apps.get(), nullptr, false, condition, nullptr, 0, false);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0]->GetRecordsCount(), static_cast<int32_t>(SampleFiles("records/SYS$APP").size()))
        << "one fixture file an application";
  }
  // A "like" pattern is evaluated: "%" stands for any run of characters.
  RefPtr<TCondition> like(New<TCondition>());
  like->Where("NAME", TConditionOperator::coLike, Variant(std::string("System.%")));
  const TDataArray systemApps = session->RecordsRead(nullptr, apps.get(), nullptr, false, like.get(), nullptr, 0, false);
  ASSERT_EQ(systemApps.size(), 1u);
  std::vector<std::string> names;
  for (int32_t r = 0; r < systemApps[0]->GetRecordsCount(); ++r)
    names.push_back(systemApps[0]->GetValueByName(r, "NAME").AsString());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"System.Internals.Container", "System.Launcher"}));
}

// Each application is a fixture file of its own, named by the application's NAME.
TEST_F(SampleSystem, EachApplicationComesFromAFileOfItsName) {
  Load();
  std::set<std::string> names;
  for (const StoredRow& app : server.StoredRecords("SYS$APP")) names.insert(JsonText(RowField(app, "NAME")) + ".json");
  EXPECT_EQ(names, SampleFiles("records/SYS$APP"));
}

TEST(SampleFiles, StoredFilesMatchTheirRowsUnlessCorrupted) {
  struct Case {
    bool corrupt;
    std::set<std::string> mismatches;
  };
  for (const Case& c : {Case{false, {}}, Case{true, {"5A3E1C0000000000000000000000D001/sum.mjs"}}}) {
    SCOPED_TRACE(c.corrupt ? "corrupt" : "sound");
    TestServer server(StoreOptions());
    LoadSample(server, {kPassword, c.corrupt});
    // Each file of each application, once, and the link of sample/stored/Demo.Documents.json.
    std::set<std::string> expected = SampleFiles("files");
    expected.insert("Demo.Documents/linked.mjs");
    size_t rows = 0;
    EXPECT_EQ(StoredApplicationFiles(server, &rows), expected);
    EXPECT_EQ(rows, expected.size());
    // Besides them, the files of the current versions of the sample's documents.
    EXPECT_EQ(server.StoredRecords(kFileClass).size(), rows + 3);
    EXPECT_EQ(Mismatches(server), c.mismatches);
  }
}

// The sample's empty file has the empty text as its hash: what the client makes of the
// bytes it fetches.
TEST(SampleFiles, AnEmptyFileHashesToTheEmptyText) {
  TestServer server(StoreOptions());
  LoadSample(server, {kPassword, false});
  std::vector<StoredRow> empty;
  for (const StoredRow& row : server.StoredRecords(kFileClass))
    if (JsonText(RowField(row, "NAME")) == "assets/empty.txt") empty.push_back(row);
  ASSERT_EQ(empty.size(), 1u);
  const auto file = server.StoredDocumentFile(JsonText(RowField(empty[0], "ARCHID")));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->bytes, "");
  EXPECT_EQ(RowField(empty[0], "FSIZE"), "0");
  EXPECT_EQ(JsonText(RowField(empty[0], "FHASH")), "");
  EXPECT_EQ(JsonText(RowField(empty[0], "FHASH")), GetHashString(TBytes(file->bytes.begin(), file->bytes.end())));
}

TEST(Sha256Hex, KnownDigests) {
  EXPECT_EQ(Sha256Hex(""), "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855");
  EXPECT_EQ(Sha256Hex("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

TEST(FileHash, IsTheDigestAndTheEmptyTextForNoBytes) {
  EXPECT_EQ(FileHash(""), "");
  EXPECT_EQ(FileHash("abc"), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
}

}  // namespace

// The services that scripts call through global functions: answered and logged in order;
// an application that is not stored, or no message at all, fails and is not logged.
TEST_F(SampleSystem, TheServerServicesAreAnsweredAndLogged) {
  Load();
  RefPtr<TClientSession> session = NewSession();
  ASSERT_TRUE(LogIn(*session, "demo", kPassword));
  RefPtr<TServerMessage> hello = New<TServerMessage>(100002u, "Hi there");
  session->PostServerMessage(-1, "demo", "", hello.get(), false);
  session->EndSession(int64_t(5000000001));
  session->ServerRestart();
  session->SchedulerRecheck();
  std::string result = "unset", meta = "unset";
  session->AppRun("5A3E1C0000000000000000000000D001", "Demo.Hello", R"({"a":1})", "", true, &result, &meta);
  EXPECT_EQ(result, R"({"ran":"Demo.Hello","args":"{\"a\":1}"})");
  EXPECT_EQ(meta, "");
  session->AppRun("5A3E1C0000000000000000000000D001", "Demo.Hello", "x", "", false, nullptr, nullptr);
  EXPECT_ANY_THROW(session->AppRun("5A3E1C0000000000000000000000D001", "Demo.Other", "", "", true, &result, nullptr));
  EXPECT_ANY_THROW(session->AppRun("5A3E1C0000000000000000000000DFFF", "Demo.Hello", "", "", true, &result, nullptr));
  // No message: refused before anything is sent.
  EXPECT_THROW(session->PostServerMessage(1, "", "", nullptr, true), EArgumentException);
  EXPECT_EQ(server.ServiceLog(),
            (std::vector<std::string>{"message 100002 Hi there to demo@* session -1",
                                      "message 100001  to *@* session 5000000001", "restart", "scheduler check",
                                      R"(app Demo.Hello {"a":1} wait)", "app Demo.Hello x nowait"}));
}
