// The stubs that test doubles of the contracts derive from: an operation the double does not
// override raises "not implemented" with its name; a double that records every request
// notes it instead and answers an empty result.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/contracts/fakes/fake_session.h"
#include "support/session_stub.h"
#include "support/transaction_stub.h"

using namespace velmoran;

namespace {

// These override nothing, so each call reaches the stub. The expected messages carry these class
// names, so renaming a class means changing the messages too.
class TBareSession : public test::TSessionStub {};
class TBareTransaction : public test::TTransactionStub {};

// Turns the outcome of a call into text, so a call that returns normally shows up as a readable
// mismatch. An exception of another type than Exception passes through to the test framework.
std::string Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "nothing raised";
}

TEST(ContractStubs, AnOperationTheDoubleDoesNotServeRaisesWithItsName) {
  // The case lambdas capture both pointers by reference, so they must live until the loop has run.
  RefPtr<TBareSession> session(New<TBareSession>());
  RefPtr<TBareTransaction> transaction(New<TBareTransaction>());
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[&] { session->StorageDelete("s1"); }, "ISession.StorageDelete is not implemented by TBareSession"},
      {[&] { session->SettingsRead(); }, "ISession.SettingsRead is not implemented by TBareSession"},
      {[&] { session->StoragesRead("C1"); }, "ISession.StoragesRead is not implemented by TBareSession"},
      {[&] { session->ID(); }, "ISession.ID is not implemented by TBareSession"},
      {[&] { transaction->Start(); }, "ITransaction.Start is not implemented by TBareTransaction"},
      {[&] { transaction->ExecuteSQL({}, "select 1", nullptr); },
       "ITransaction.ExecuteSQL is not implemented by TBareTransaction"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(Raised(c.call), c.message);
  }
}

TEST(ContractStubs, TheRecordingFakeNotesWhatItDoesNotAnswerAndAnswersEmpty) {
  RefPtr<fakes::TFakeSession> session(New<fakes::TFakeSession>());
  EXPECT_EQ(session->SettingsRead(), nullptr);
  EXPECT_FALSE(session->StorageTestDataStorageConnection("s1"));
  EXPECT_EQ(session->CheckForOpenedSessions(), "");
  // The answer is compared by type with a default-constructed Variant, which is what counts as
  // empty here.
  EXPECT_EQ(session->GeneratorNextValue("G").Type(), Variant().Type());
  session->ServerRestart();
  // Calls are noted by operation name in call order; the arguments "s1" and "G" do not appear.
  // ServerRestart, which has no answer to check, is seen through this list.
  EXPECT_EQ(session->Calls(), (std::vector<std::string>{"SettingsRead", "StorageTestDataStorageConnection",
                                                         "CheckForOpenedSessions", "GeneratorNextValue",
                                                         "ServerRestart"}));
}

}  // namespace
