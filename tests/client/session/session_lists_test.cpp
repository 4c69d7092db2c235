// The lists of a session (List<T>): a list type says how it is built, the session builds it
// once on first use and releases it at logout; the lists no layer builds yet answer none. The
// class of classes goes at logout too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "client/records/classes/data_class.h"
#include "client/records/classes/data_classes.h"
#include "client/session/recording_session.h"
#include "client/session/session.h"
#include "client/session/session_fixture.h"

using namespace velmoran;
using velmoran::test::Rows;

namespace {

// A list of the session that says how it is built itself; counts its builds and what went.
class TNotesList : public TInterfacedObject {
public:
  static inline int builds = 0;
  static inline int gone = 0;
  static inline TSessionTypedLists* builtFor = nullptr;
  static RefPtr<TNotesList> MakeSessionList(TSessionTypedLists& session) {
    ++builds;
    builtFor = &session;
    return RefPtr<TNotesList>(New<TNotesList>());
  }
  ~TNotesList() override { ++gone; }
};

class SessionLists : public test::SessionFolders {
protected:
  void SetUp() override {
    SessionFolders::SetUp();
    TNotesList::builds = TNotesList::gone = 0;
    TNotesList::builtFor = nullptr;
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

TEST_F(SessionLists, AListIsBuiltOnceForTheSessionAndAgainAfterALogout) {
  ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  RefPtr<TNotesList> notes = session->List<TNotesList>();
  ASSERT_NE(notes, nullptr);
  EXPECT_EQ(session->List<TNotesList>(), notes);
  EXPECT_EQ(TNotesList::builds, 1);
  EXPECT_EQ(TNotesList::builtFor, session.get());
  notes = nullptr;
  EXPECT_EQ(TNotesList::gone, 0) << "the session holds it";

  session->Logout();
  EXPECT_EQ(TNotesList::gone, 1) << "released at logout";
  ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  EXPECT_NE(session->List<TNotesList>(), nullptr);
  EXPECT_EQ(TNotesList::builds, 2) << "built again after the next login";
  session.reset();
  EXPECT_EQ(TNotesList::gone, 2) << "released when the session goes";
}

TEST_F(SessionLists, ListsThatNoLayerBuildsYetAnswerNone) {
  EXPECT_EQ(session->GetDataClasses(), nullptr) << "nobody logged in";
  EXPECT_EQ(session->List<TDataClasses>(), nullptr);
  EXPECT_EQ(session->GetIcons(), nullptr);
  ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  EXPECT_EQ(session->GetIcons(), nullptr);
  EXPECT_EQ(session->List<IIconList>(), nullptr);
}

TEST_F(SessionLists, TheClassOfClassesIsReleasedAtLogoutAndTheHeldOneKeepsWorking) {
  ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  RefPtr<TDataClass> held(session->GetChickenEggDataClass());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(session->GetChickenEggDataClass(), held.get()) << "kept while logged in";
  const int32_t fields = held->GetNormalizedFields()->Count();
  ASSERT_GT(fields, 0);

  session->Logout();
  ASSERT_TRUE(session->Login("host", "bob", "pw", kCommandApplicationType, false));
  TDataClass* now = session->GetChickenEggDataClass();
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, held.get()) << "the session answers a new object after the logout";
  EXPECT_EQ(session->GetChickenEggDataClass(), now);
  // The held one is no longer the session's, and still works: its fields, a record of it.
  EXPECT_EQ(held->GetNormalizedFields()->Count(), fields);
  RefPtr<TDataClass> made(New<TDataClass>(session.get(), held.get(), nullptr));
  EXPECT_EQ(made->DataClass(), held.get()) << "a class record of the held class of classes";
}

}  // namespace
