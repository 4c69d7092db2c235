// The record operations of the client object by class name: without a logged user each
// refuses with its own text; an empty array makes no list; a null class is refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "client/application/app/application.h"
#include "client/documents/document_file.h"
#include "client/documents/viewers/file_viewers.h"
#include "client/records/list/data_records.h"
#include "client/records/searches/search.h"
#include "client/session/roles/script_host_objects.h"
#include "common/contracts/fakes/fake_session.h"
#include "platform/main_thread_queue.h"
#include "platform/utf_codec.h"
#include "programs/velmoran_command/orv_client.h"
#include "support/main_thread_reset.h"

namespace velmoran {
namespace {

// Runs the call and returns the text of what it raised. A call that raises nothing gives a marker
// that holds none of the expected texts, so a search for a refusal then fails instead of passing
// quietly.
std::string Refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<nothing raised>";
}

// Gives each test a client over a fake session in which nobody has logged in. The tests reach the
// session through the client, and some also look at the fake directly to compare both ends.
class OrvClientRecords : public ::testing::Test {
protected:
  void SetUp() override {
    MainThreadQueue::SetMainThread();
    fake = RefPtr<fakes::TFakeSession>(New<fakes::TFakeSession>());
    // The lambda reads the fake member when the client asks for its session, so the fake has to be
    // set before this line.
    client = std::make_unique<TOrvClient>([this] { return RefPtr<ISession>(fake.get()); }, nullptr);
  }
  void TearDown() override {
    // The client goes first, so that work it left in the queue is drained without it; the main
    // thread is given up only after the drain.
    client.reset();
    MainThreadQueue::Drain();
    velmoran::testing::ResetMainThread();
  }

  // Declared before the client, so it is also destroyed after it.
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
  // Looks for the text inside the message, so anything the client puts around it does not matter.
  // The three texts differ, which shows that each operation refuses by itself.
  for (const TCase& c : cases) EXPECT_NE(Refusal(c.call).find(c.text), std::string::npos) << c.text;
}

TEST_F(OrvClientRecords, EmptyArraysAndNullClasses) {
  EXPECT_FALSE(client->FromArray({}).get());
  // The cast picks the overload that takes a class object; a bare nullptr would not say whether a
  // class or a name is meant.
  EXPECT_NE(Refusal([&] { client->NewDataRecords(static_cast<IDataClass*>(nullptr)); })
                .find("Cannot create TDataRecords with unknown Data Class!"),
            std::string::npos);
  // Only the fact that something is raised is checked here, not its wording.
  EXPECT_NE(Refusal([&] { client->NewDataRecord(static_cast<IDataClass*>(nullptr)); }), "<nothing raised>");
  EXPECT_FALSE(client->IsLoggedAdministrator());
  EXPECT_EQ(client->FileViewers(), nullptr);
}

}  // namespace
}  // namespace velmoran

namespace velmoran {
namespace {

// Without a login the lists come back empty and the search null, while the transaction, the file
// and the version check work all the same.
TEST_F(OrvClientRecords, TheSessionsOperationsAreTheClientsToo) {
  EXPECT_EQ(client->CreateSearch(), nullptr) << "nobody is logged in";
  EXPECT_TRUE(client->ApplicationInstances().empty());
  EXPECT_EQ(client->LoginHost(), "");
  EXPECT_EQ(client->CheckForOpenedSessions(), "");
  // The same object as the session's, not a copy of it.
  EXPECT_EQ(client->Transactions(), fake->Transactions());
  RefPtr<ITransaction> transaction = client->AcquireTransaction();
  ASSERT_NE(transaction, nullptr);
  EXPECT_FALSE(transaction->InTransaction());
  // Version 1.3.0 passes the exact-or-smaller comparison, while 9.0.0 fails the exact one.
  EXPECT_TRUE(TOrvClient::CheckVersion(1, 3, 0, vctExactAndSmaller));
  EXPECT_FALSE(TOrvClient::CheckVersion(9, 0, 0, vctExact));
  RefPtr<TDocumentFile> file = client->NewFile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->Owner(), nullptr);
  // Without a script context the factories and the evaluation refuse.
  EXPECT_NE(Refusal([&] { client->NewV8jsObject(); }).find("Cannot create V8jsObject without JSContext!"),
            std::string::npos);
  EXPECT_NE(Refusal([&] { client->NewV8PromiseResolver(); }).find("Cannot create V8PromiseResolver without JSContext!"),
            std::string::npos);
  EXPECT_NE(Refusal([&] { client->JSEval<Variant>("x.js", "1", [](const Variant&) {}); })
                .find("Cannot evaluate a script without JSContext!"),
            std::string::npos);
  EXPECT_FALSE(client->GetErrorCallback());
}

// Builds a second client over the same fake, because the fixture's client was made without a
// callback. The list is declared before that client, so it outlives the callback that writes to
// it.
TEST_F(OrvClientRecords, ErrorsReachTheSessionsErrorCallback) {
  std::vector<std::string> heard;
  auto own = std::make_unique<TOrvClient>([this] { return RefPtr<ISession>(fake.get()); },
                                          [&](TErrorData* data) {
                                            // The error text may be null and then counts as empty.
                                            // Kind and text are joined by a space, so kind 1 with
                                            // "careful" becomes "1 careful".
                                            heard.push_back(std::to_string(data->_kind) + " " +
                                                            Utf16ToUtf8(data->_error ? data->_error : u""));
                                          });
  ASSERT_TRUE(own->GetErrorCallback());
  own->Error(1, "careful");
  // No drain comes before this check: the callback has already run when Error returns.
  EXPECT_EQ(heard, (std::vector<std::string>{"1 careful"}));
}

}  // namespace
}  // namespace velmoran
