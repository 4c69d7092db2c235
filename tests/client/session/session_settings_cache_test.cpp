// The session's settings: its own in-memory settings live from first use until logout; the
// local settings are the program's, shared by every session.
#include <gtest/gtest.h>

#include <memory>

#include "client/session/recording_session.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"
#include "common/services/settings.h"

using namespace velmoran;
using velmoran::test::Rows;

namespace {

// Drives a TSession on a TRecordingSession with prepared login rows and compares the storages it
// hands out by identity. Session settings stay one object until Logout and are a new one, without
// the old value, after the next Login. Local settings are the object that Settings() returns,
// whichever session is asked. SetUp builds the session without logging in, so a test that needs a
// login does it itself.
class SessionSettingsCache : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    op->Info = test::ServerInfoOf("1.3.2");
    op->LoginRows = {Rows(test::kUserFields, {{"U1", "bob", "", "cn=bob", "1", ""}})};
    session = std::make_unique<TSession>(RefPtr<ISession>(op.get()), nullptr);
  }
  void TearDown() override {
    session.reset();
    SessionFolders::TearDown();
  }

  RefPtr<test::TRecordingSession> op{New<test::TRecordingSession>()};
  std::unique_ptr<TSession> session;
};

TEST_F(SessionSettingsCache, SessionSettingsAreKeptUntilLogout) {
  ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  RefPtr<ISettingsStorage> settings = session->SessionSettings();
  ASSERT_NE(settings, nullptr);
  settings->SetValue("View", Variant(std::string("list")));
  EXPECT_EQ(session->SessionSettings(), settings);
  EXPECT_EQ(session->SessionSettings()->GetValue("View").AsString(), "list");

  session->Logout();
  ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  RefPtr<ISettingsStorage> next = session->SessionSettings();
  ASSERT_NE(next, nullptr);
  // The old storage is still held by settings, so the new one cannot be given the same address by
  // chance.
  EXPECT_NE(next, settings);
  EXPECT_FALSE(next->ValueExists("View")) << "gone with the logout";
}

TEST_F(SessionSettingsCache, LocalSettingsAreTheProgramsOwn) {
  EXPECT_EQ(&session->LocalSettings(), static_cast<ISettingsStorage*>(&Settings()));
  TSession other(RefPtr<ISession>(New<test::TRecordingSession>()), nullptr);
  EXPECT_EQ(&other.LocalSettings(), &session->LocalSettings());
}

}  // namespace
