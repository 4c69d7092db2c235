// Storage, generator, application-runner, saved-search and grantee requests beyond their
// catalogue rows: backups that fail, passwords over a plain connection, definitions that
// are empty or not compressed, and the parameters left out or always sent.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/contracts/storage_settings.h"
#include "common/model/data.h"
#include "common/services/stream_helper.h"
#include "communication/served_session.h"
#include "support/temp_env.h"

using namespace velmoran;
using namespace velmoran::test;
using testserver::TestServer;
using velmoran::testing::FolderEntries;
using velmoran::testing::ReadFileText;
using velmoran::testing::TempDir;
using velmoran::testing::WriteFileText;

namespace {

class StorageGranteeRequests : public ::testing::Test {
protected:
  TServedSession served;
  TClientSession& session() { return *served.session; }
  void SetUp() override { served.Login(); }
};

// A backup the server refuses leaves an existing file as it was and no temporary file; a
// target folder that takes no file fails before anything is sent.
TEST_F(StorageGranteeRequests, AFailedBackupLeavesNoPartialFile) {
  TempDir dir;
  const std::string target = dir / "db.bak";
  WriteFileText(target, "last week");
  served.server.FailNextRequest();
  EXPECT_THROW(session().StorageBackupDataStorage("S1", target), EBaseError);
  EXPECT_EQ(ReadFileText(target), "last week");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"db.bak"});
  const size_t sent = served.Requests().size();

  EXPECT_THROW(session().StorageBackupFileStorage("S1", dir / "missing/fs.bak"), EInOutError);
  EXPECT_THROW(session().StorageBackupFileStorage("S1", ""), EArgumentException);
  EXPECT_EQ(served.Requests().size(), sent) << "nothing is sent for a file that cannot be made";

  // A good backup replaces the old file whole.
  served.server.SetReply("/storage/backup/db", AnswerReply("", {"this week"}));
  EXPECT_TRUE(session().StorageBackupDataStorage("S1", target));
  EXPECT_EQ(ReadFileText(target), "this week");
  EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"db.bak"});
}

// Storage and grantee passwords travel only over TLS; a storage without passwords may
// still be saved over a plain connection.
TEST(StoragePasswords, AreNotSentOverAPlainConnection) {
  testserver::ServerOptions options;
  options.tls = false;
  TestServer server(options);
  server.SetReply("/login",
                  AnswerReply(TestServer::Result("loginSuccess", "true"), {DataFrame({"ID", "NAME"}, {"U1", "anna"})}));
  TTransportOptions transport;
  transport.allowPlain = true;
  transport.connectTimeoutMs = 10000;
  RefPtr<TClientSession> session(New<TClientSession>(transport));
  session->GranteeLogin("127.0.0.1:" + std::to_string(server.Port()), "anna", "ENC", "PC1", "UID1", "vel.moran.cmd");
  ASSERT_FALSE(session->IsSecureConnection());
  const size_t before = server.Requests().size();

  struct Case {
    const char* name;
    std::function<void(TClientSession&)> call;
  } refused[] = {
      {"data storage password",
       [](TClientSession& s) {
         s.StorageAdd({.ID = "S1", .Type = "W", .Name = "MAIN", .DataName = "db", .DataHost = "h", .DataUser = "u",
                       .DataPassword = "secret"});
       }},
      {"file storage password",
       [](TClientSession& s) {
         s.StorageEdit({.ID = "S1", .Type = "W", .Name = "MAIN", .FileName = "fs", .FileHost = "h", .FileUser = "u",
                        .FilePassword = "secret"});
       }},
      {"password change", [](TClientSession& s) { s.GranteeChangePassword("U2", "NEW", "OLD"); }},
      {"password reset", [](TClientSession& s) { s.GranteeResetPassword("U2", "NEW"); }},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(c.call(*session), EClientError);
  }
  EXPECT_EQ(server.Requests().size(), before);

  session->StorageAdd({.ID = "S1", .Type = "W", .Name = "MAIN", .DataName = "db", .DataHost = "h", .DataUser = "u"});
  EXPECT_EQ(server.Requests().size(), before + 1);
}

// The definition comes back compressed: none leaves the caller's stream alone, text that
// is not zlib fails clearly, and no stream is refused before anything is sent.
TEST_F(StorageGranteeRequests, ASearchDefinitionIsInflatedOnlyWhenThereIsOne) {
  auto definitionResult = [](const std::string& hex) {
    return AnswerReply(TestServer::Result("DEFINITION", R"({"kind":"array","type":"byte","value":")" + hex + "\"}"));
  };
  TMemoryStream stream(std::string_view("untouched"));
  stream.SetPosition(4);
  served.server.SetReply("/search/definition/get", AnswerReply(TestServer::Result("DEFINITION", "\"\"")));
  session().SearchGetDefinition("Q1", &stream);
  EXPECT_EQ(stream.ToString(), "untouched");
  EXPECT_EQ(stream.Position(), 4);

  served.server.SetReply("/search/definition/get", definitionResult("0102030405"));
  EXPECT_THROW(session().SearchGetDefinition("Q1", &stream), EZDecompressionError);

  const size_t sent = served.Requests().size();
  EXPECT_THROW(session().SearchGetDefinition("Q1", nullptr), EArgumentException);
  EXPECT_EQ(served.Requests().size(), sent);
}

// Parameters that are always sent, and those only sent when given.
TEST_F(StorageGranteeRequests, ParametersSentWhateverTheArguments) {
  struct Case {
    const char* name;
    std::function<void(TClientSession&)> call;
    std::vector<std::string> params;
  };
  const std::vector<Case> cases = {
      {"application run wanting nothing",
       [](TClientSession& s) { s.AppRun("A1", "app", "", "en", false, nullptr, nullptr); },
       {"ID=\"A1\"", "NAME=\"app\"", "args=\"\"", "wait=false", "result=false", "meta=false"}},
      {"search definition without a stream",
       [](TClientSession& s) { s.SearchSetDefinition("Q1", nullptr); },
       {"ID=\"Q1\"", "DEFINITION="}},
      {"storage of one type letter",
       [](TClientSession& s) {
         s.StorageAdd({.ID = "S1", .Type = "A", .Name = "ARCH", .ReadOnly = true});
       },
       {"ID=\"S1\"",   "TYP=\"A\"",     "NAME=\"ARCH\"",  "LABEL=\"\"",  "DESCRIPTION=\"\"",
        "REPLG=false", "READONLY=true", "OPT=\"\"",       "DSNAME=\"\"", "DSHOST=\"\"",
        "DSUSER=\"\"", "DSPWD=\"\"",    "DSCHARSET=\"\"", "DSUTC=false", "DSDRIVER=\"\"",
        "FSNAME=\"\"", "FSHOST=\"\"",   "FSUSER=\"\"",    "FSPWD=\"\"",  "FSDRIVER=\"\""}},
  };
  // An answer with more than was asked for is not read.
  served.server.SetReply("/app", AnswerReply(TestServer::Result("result", "\"x\"")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call(session());
    EXPECT_EQ(Params(served.Last()), c.params);
  }
}

// The next value is handed on as the server wrote it, a number or a text.
TEST_F(StorageGranteeRequests, AGeneratorValueKeepsItsKind) {
  served.server.SetReply("/generator/next", AnswerReply(TestServer::Result("VALUE", "\"ORD-7\"")));
  const Variant text = session().GeneratorNextValue("ORDER_NO");
  EXPECT_EQ(text.AsString(), "ORD-7");
  served.server.SetReply("/generator/next", AnswerReply(TestServer::Result("VALUE", "8")));
  const Variant number = session().GeneratorNextValue("ORDER_NO");
  EXPECT_EQ(number.AsInt64(), 8);
  EXPECT_NE(number.VarType(), text.VarType());
}

}  // namespace
