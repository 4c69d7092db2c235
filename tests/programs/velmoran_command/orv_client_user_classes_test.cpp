// The record operations of the client object by class name over a logged-in session: the
// class is looked up among the classes the logged user may read, so a class that the session
// knows but the user may not read is refused like one that does not exist.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "client/records/classes/data_classes.h"
#include "client/session/loopback_login.h"
#include "client/session/session_fixture.h"
#include "communication/served_session.h"
#include "communication/session_socket.h"
#include "platform/main_thread_queue.h"
#include "programs/velmoran_command/orv_client.h"
#include "support/main_thread_reset.h"
#include "testserver/fixture_loader.h"
#include "testserver/test_server.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

constexpr const char kHiddenClassID[] = "0D3E0C00000000000000000000000B1D";

std::string Refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<nothing raised>";
}

class OrvClientUserClasses : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    MainThreadQueue::SetMainThread();
    server.SetRowEncoder(test::EncodeRows);
    server.LoadFixtures(BundledFixtures());
    // A class the session reads, whose rights deny anna reading it.
    server.PutRecord("SYS$CLASS", {{"ID", TestServer::Quote(kHiddenClassID)},
                                   {"CLS", "\"SYS$CLASS\""},
                                   {"NAME", "\"Hidden\""},
                                   {"JSNAME", "\"Hidden\""},
                                   {"LABEL", "\"Hidden\""},
                                   {"FLAGS", "0"},
                                   {"ACL", R"({"anna": "anna:w", "root": "root:Full"})"}});
    test::TLoginAnswer anna;
    anna.user = "anna";
    test::AnswerLogin(server, anna);
    client = std::make_unique<TOrvClient>(
        [this] { return test::NewServedSession(server); },
        nullptr);
    ASSERT_TRUE(client->Login("127.0.0.1:" + std::to_string(server.Port()), "anna", "secret",
                              kCommandApplicationType, false));
  }
  void TearDown() override {
    client.reset();
    MainThreadQueue::Drain();
    velmoran::testing::ResetMainThread();
    SessionFolders::TearDown();
  }

  TestServer server{[] {
    ServerOptions options;
    options.store = true;
    return options;
  }()};
  std::unique_ptr<TOrvClient> client;
};

TEST_F(OrvClientUserClasses, AClassTheUserMayNotReadIsRefusedByName) {
  TDataClasses* all = client->Session().GetDataClasses();
  ASSERT_NE(all, nullptr);
  ASSERT_NE(all->GetByName("Hidden"), nullptr) << "the session knows the class";
  TDataClasses* mine = client->Session().GetUserDataClasses();
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->GetByName("Hidden"), nullptr);

  const std::string text = "Data Class Hidden either does not exist, or you have insufficient rights";
  EXPECT_NE(Refusal([&] { client->NewDataRecord("Hidden"); }).find(text), std::string::npos);
  EXPECT_NE(Refusal([&] { client->NewDataRecords("Hidden"); }).find(text), std::string::npos);
  EXPECT_NE(Refusal([&] { client->GetDataRecord("Hidden", "X"); }).find(text), std::string::npos);
  EXPECT_NE(Refusal([&] { client->NewDataRecord("Nowhere"); }).find("Data Class Nowhere either"),
            std::string::npos);

  // A class the user may read is found.
  TSmartPointer<TDataRecord> app = client->NewDataRecord("SYS$APP");
  ASSERT_TRUE(app.get());
  EXPECT_EQ(app->DataClass(), mine->GetByName("SYS$APP"));
}

}  // namespace
