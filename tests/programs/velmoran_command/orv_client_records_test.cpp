// The record operations of the client object by class name: without a logged user each
// refuses with its own text; an empty array makes no list; a null class is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/contracts/fakes/fake_session.h"
#include "platform/main_thread_queue.h"
#include "programs/velmoran_command/orv_client.h"
#include "support/main_thread_reset.h"

namespace velmoran {
namespace {

std::string Refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<nothing raised>";
}

class OrvClientRecords : public ::testing::Test {
protected:
  void SetUp() override {
    MainThreadQueue::SetMainThread();
    fake = RefPtr<fakes::TFakeSession>(New<fakes::TFakeSession>());
    client = std::make_unique<TOrvClient>([this] { return RefPtr<ISession>(fake.get()); }, nullptr);
  }
  void TearDown() override {
    client.reset();
    MainThreadQueue::Drain();
    velmoran::testing::ResetMainThread();
  }

  RefPtr<fakes::TFakeSession> fake;
  std::unique_ptr<TOrvClient> client;
};

TEST_F(OrvClientRecords, WithoutALoggedUserEachOperationByClassNameRefuses) {
  struct TCase {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[&] { client->NewDataRecord("Customer"); }, "Cannot create a record with no user is logger in!"},
      {[&] { client->NewDataRecords("Customer"); }, "Cannot create a record with no logged in user!"},
      {[&] { client->GetDataRecord("Customer", "C1"); }, "Cannot retrieve a record with no user is logger in!"},
  };
  for (const TCase& c : cases) EXPECT_NE(Refusal(c.call).find(c.text), std::string::npos) << c.text;
}

TEST_F(OrvClientRecords, EmptyArraysAndNullClasses) {
  EXPECT_FALSE(client->FromArray({}).get());
  EXPECT_NE(Refusal([&] { client->NewDataRecords(static_cast<IDataClass*>(nullptr)); })
                .find("Cannot create TDataRecords with unknown Data Class!"),
            std::string::npos);
  EXPECT_NE(Refusal([&] { client->NewDataRecord(static_cast<IDataClass*>(nullptr)); }), "<nothing raised>");
  EXPECT_FALSE(client->IsLoggedAdministrator());
  EXPECT_EQ(client->FileViewers(), nullptr);
}

}  // namespace
}  // namespace velmoran
