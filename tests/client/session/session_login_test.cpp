// Login on loopback: the session over a real communication session talking to the test
// server. What the login sends, the cache folders it chooses, the version check and the
// logout that every failure after the server's acceptance ends with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/session/loopback_login.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "common/services/environment.h"
#include "communication/served_session.h"
#include "communication/session_socket.h"
#include "support/temp_env.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;
using velmoran::test::JsonReply;
using velmoran::test::TLoginAnswer;

namespace {

// Drives a TSession through a real TClientSession against a TestServer on the loopback address,
// and judges it by the requests the server recorded, the Environment() settings and the folders on
// disk. A test first scripts the server's reply with Answer, then calls Login, then reads the
// recorded paths. That record grows for the whole test, so tests that loop note its size before
// each round and compare only what was added. Version and folder checks happen in the session
// after the server has accepted the login, which is why their failures must still send a logout.
TLoginAnswer WithVersion(const std::string& version) {
  TLoginAnswer a;
  a.version = version;
  return a;
}

class LoopbackLogin : public test::SessionFolders {
protected:
  // The transport gets the CA file of the very server it will talk to, because the connection is a
  // secure one and the server's certificate has to be verified.
  void SetUp() override {
    SessionFolders::SetUp();
    TTransportOptions o;
    o.caFile = server.CaFile();
    o.connectTimeoutMs = 10000;
    op = RefPtr<TClientSession>(New<TClientSession>(o));
    session = std::make_unique<TSession>(RefPtr<ISession>(op.get()), nullptr);
  }
  // The session goes first, while op and server still exist as members and before the base fixture
  // takes down its own part.
  void TearDown() override {
    session.reset();
    SessionFolders::TearDown();
  }

  void Answer(const TLoginAnswer& a) { test::AnswerLogin(server, a); }
  bool Login(const std::string& user = "bob", const std::string& type = kCommandApplicationType,
             bool developer = false) {
    return session->Login("127.0.0.1:" + std::to_string(server.Port()), user, "secret", type, developer);
  }
  // Returns the paths in the order received, from the start of the test; nothing is cleared
  // between logins.
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const auto& r : server.Requests()) paths.push_back(r.path);
    return paths;
  }

  // Members are destroyed in reverse order, so the server declared first outlives the client and
  // the session that talk to it.
  TestServer server;
  RefPtr<TClientSession> op;
  std::unique_ptr<TSession> session;
};

TEST_F(LoopbackLogin, TheLoginSendsTheEncryptedPasswordAndAsksForTheServerInformation) {
  Answer({});
  ASSERT_TRUE(Login());
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/login", "/license/server/info"}));
  const auto login = server.Requests().front();
  // Looks for the plain password in every parameter of the first request, so a leak under an
  // unexpected name is caught too.
  for (const auto& p : login.params) EXPECT_EQ(p.value.find("secret"), std::string::npos) << p.name;
  ASSERT_NE(session->LoggedUser(), nullptr);
  EXPECT_EQ(session->LoggedUser()->Name(), "bob");
  EXPECT_EQ(session->GetLoggedUser()->GetID(), "U1");
  EXPECT_EQ(session->Language(), "de-DE");
  // The user's language is also set for the whole process, not just for the session.
  EXPECT_EQ(Environment().ApplicationLanguage(), "de-DE");
  EXPECT_EQ(session->SystemName(), "Acme");
  EXPECT_TRUE(session->IsSecureConnection());
  EXPECT_EQ(session->LoginHost(), "127.0.0.1:" + std::to_string(server.Port()));
}

TEST_F(LoopbackLogin, TheCacheRootFollowsSystemUserAndApplicationType) {
  struct Case {
    const char* name;
    TLoginAnswer answer;
    std::string user, type;
    bool developer;
    std::string folder;  // below the documents folder
  };
  // Developer mode needs the group in the answer as well as the request in Login; this answer
  // supplies the group for the rows that expect it.
  const TLoginAnswer developer{"bob", "1.3.12", "Acme", test::kDevelopers};
  // The command program gets system and user folders, other types the system folder alone, with
  // "-dev" added in developer mode. Slashes and back slashes become underscores, so "../x" turns
  // into ".._x", a single harmless folder name. A name that is only ".." has no slash to replace
  // and becomes "_" as a whole.
  const std::vector<Case> cases = {
      {"the command program", {}, "bob", kCommandApplicationType, false, "Acme/bob/"},
      {"no system name", {"bob", "1.3.12", ""}, "bob", kCommandApplicationType, false, "Velmoran/bob/"},
      {"another type in developer mode", developer, "bob", "vel.moran.ac", true, "Acme-dev/"},
      {"another type without developer mode", developer, "bob", "vel.moran.ac", false, "Acme/"},
      {"developer mode asked, not granted", {}, "bob", "vel.moran.ac", true, "Acme/"},
      {"names that would climb or split", {"a/b", "1.3.12", "../x"}, "a/b", kCommandApplicationType,
       false, ".._x/a_b/"},
      {"a back slash and a dot name", {"..", "1.3.12", "A\\B"}, "..", kCommandApplicationType, false,
       "A_B/_/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer(c.answer);
    ASSERT_TRUE(Login(c.user, c.type, c.developer));
    const std::string root = Documents() + c.folder;
    EXPECT_EQ(Environment().CacheRootDir(), root);
    EXPECT_EQ(Environment().ClassRootDir(), root + "Classes");
    EXPECT_EQ(Environment().AppsRootDir(), root + "Apps/");
    for (const std::string& folder : {root + "Classes", root + "Apps"}) {
      struct stat st {};
      ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
      EXPECT_TRUE(S_ISDIR(st.st_mode));
      // The mask 077 keeps the group and other bits: mode 0700 gives 0 and passes, while 0750
      // leaves 050 and fails.
      EXPECT_EQ(st.st_mode & 077, 0u) << folder << " is open to others";
    }
    session->Logout();
  }
}

TEST_F(LoopbackLogin, AVersionThatDoesNotFitLogsOutBeforeRaising) {
  // "1.30" starts with the text "1.3" but must not fit, so a plain prefix comparison would fail
  // here. "2.3" differs in the first part, and the last two have parts missing.
  for (const std::string version : {"1.30", "2.3", "", "1"}) {
    SCOPED_TRACE(version);
    Answer(WithVersion(version));
    // Each round adds three requests, so this is 0, 3, 6 and 9 in turn.
    const size_t before = server.Requests().size();
    try {
      Login();
      ADD_FAILURE() << "no error";
    } catch (const EClientError& e) {
      // For the empty version the expected text ends with the space after "version".
      EXPECT_EQ(e.Message(), "Client application 1.3 reuires server version 1.3. Current server version " + version);
    }
    std::vector<std::string> paths = Paths();
    paths.erase(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(before));
    EXPECT_EQ(paths, (std::vector<std::string>{"/login", "/license/server/info", "/logout"}));
    EXPECT_FALSE(session->IsLoggedIn());
  }
}

TEST_F(LoopbackLogin, ServerVersionChecks) {
  struct Case {
    std::string version;
    bool fits, exact1312;
  };
  for (const Case& c : std::vector<Case>{{"1.3.12", true, true}, {"1.3.12.7", true, true}, {"1.3.13", true, false}}) {
    SCOPED_TRACE(c.version);
    Answer(WithVersion(c.version));
    // No logout ends the round, so from the second case on this login first logs the previous one
    // out.
    ASSERT_TRUE(Login());
    EXPECT_EQ(session->CheckServerSupportSilent(), c.fits);
    EXPECT_EQ(session->CheckServerVersion(1, 3, 12, vctExact), c.exact1312);
    EXPECT_TRUE(session->CheckServerVersion(1, 3, 12, vctExactAndGreater));
  }
}

TEST_F(LoopbackLogin, ASecondLoginLogsTheFirstUserOut) {
  Answer({});
  ASSERT_TRUE(Login());
  ASSERT_TRUE(Login("bob"));
  EXPECT_EQ(Paths(), (std::vector<std::string>{"/login", "/license/server/info", "/logout", "/login",
                                               "/license/server/info"}));
}

TEST_F(LoopbackLogin, AFailureAfterTheServerAcceptedLogsOutOnceAndRaises) {
  struct Case {
    const char* name;
    std::string file;  // made as a plain file below the documents folder
  };
  for (const Case& c : std::vector<Case>{{"the system folder is a file", "Acme"},
                                         {"the classes folder is a file", "Acme/bob/Classes"}}) {
    SCOPED_TRACE(c.name);
    // For "Acme" the parent is the documents folder itself; for the second case this makes
    // Acme/bob, so that only the Classes step meets a file.
    std::filesystem::create_directories(std::filesystem::path(Documents() + c.file).parent_path());
    velmoran::testing::WriteFileText(Documents() + c.file, "x");
    Answer({});
    const size_t before = server.Requests().size();
    EXPECT_ANY_THROW(Login());
    std::vector<std::string> paths = Paths();
    paths.erase(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(before));
    // The server information comes before the folders because the system name in it is part of
    // their path.
    EXPECT_EQ(paths, (std::vector<std::string>{"/login", "/license/server/info", "/logout"}));
    EXPECT_FALSE(session->IsLoggedIn());
    EXPECT_EQ(session->GetLoggedUser(), nullptr);
    // The first case leaves Acme as a plain file, which would stop the second from creating
    // Acme/bob.
    std::filesystem::remove_all(Documents() + "Acme");
  }
}

TEST_F(LoopbackLogin, LogoutNeverRaises) {
  Answer({});
  ASSERT_TRUE(Login());
  // The server answers the logout with an error; the session must swallow it and still count as
  // logged out.
  server.SetReply("/logout", JsonReply(TestServer::ErrorResponseJson("EServerError", "Logout", "1", "no")));
  EXPECT_NO_THROW(session->Logout());
  EXPECT_FALSE(session->IsLoggedIn());
  // Nobody logged in: nothing is sent.
  const size_t before = server.Requests().size();
  EXPECT_NO_THROW(session->Logout());
  EXPECT_EQ(server.Requests().size(), before);
}

TEST_F(LoopbackLogin, ReLoginUsesTheKeptCredentialsAndApplicationType) {
  Answer({});
  ASSERT_TRUE(Login("bob", "vel.moran.ac"));
  session->ReLogin();
  EXPECT_TRUE(session->IsLoggedIn());
  const auto requests = server.Requests();
  // Login, information, logout, login, information: the assertion also guards the indexes used
  // below.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[2].path, "/logout");
  EXPECT_EQ(requests[3].path, "/login");
  // The parameters are compared whole, so the password in its sent form must come out the same
  // both times.
  EXPECT_EQ(test::Params(requests[3]), test::Params(requests[0]));
}

}  // namespace
