// The reusable contract tests of ISession's identity, grantee view, server-message
// dispatcher and transactions. Instantiate in ONE source file of a test executable:
//
//   #include "support/contract_suites/session_contract.h"
//   INSTANTIATE_TYPED_TEST_SUITE_P(Fake, SessionContract, ::testing::Types<MyTraits>);
//
// T is default-constructible (a fresh session, not logged in) and provides:
//   RefPtr<ISession> Session();        // the session under test
//   void Login();                      // a successful login through the session
//   int64_t ServerSessionID();         // the session identifier the server gave at login
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/base/interfaced_object.h"
#include "common/model/server_message.h"
#include "common/contracts/session_contract.h"
#include "platform/exception.h"

namespace velmoran::contracts {

// Records the server messages it receives, with the session they came from.
class TRecordingSubscriber : public TInterfacedObject, public virtual IOnServerMessage {
public:
  // The log is borrowed and must outlive the subscriber. Subscribers that share one log show the
  // order of deliveries between them, which separate logs could not.
  TRecordingSubscriber(std::string name, std::vector<std::string>* log) : fName(std::move(name)), fLog(log) {}
  void OnServerMessage(ISession* session, IServerMessage* message) override {
    // The pointer is stored without a reference, so it serves to compare identities and keeps no
    // session alive.
    Sessions.push_back(session);
    fLog->push_back(fName + ":" + message->Message());
  }
  std::vector<ISession*> Sessions;

private:
  std::string fName;
  std::vector<std::string>* fLog;
};

// A subscriber that answers no listener interface.
class TSilentSubscriber : public TInterfacedObject {};

template <class T>
class SessionContract : public ::testing::Test {
protected:
  // The framework builds a new fixture for each test, so every test starts with its own session
  // that is not logged in.
  T env;
};
TYPED_TEST_SUITE_P(SessionContract);

TYPED_TEST_P(SessionContract, IdentityBeforeAndAfterLogin) {
  RefPtr<ISession> session = this->env.Session();
  EXPECT_EQ(session->ID(), 0);
  this->env.Login();
  EXPECT_EQ(session->ID(), this->env.ServerSessionID());
  // Without this check, an environment whose server gave 0 would pass the comparison above even if
  // login never set the identifier.
  EXPECT_NE(session->ID(), 0);
}

TYPED_TEST_P(SessionContract, GranteeViewIsReadOnly) {
  RefPtr<ISession> session = this->env.Session();
  this->env.Login();
  RefPtr<ISessionGrantee> grantee = session->Grantee();
  ASSERT_NE(grantee, nullptr);
  EXPECT_EQ(dynamic_cast<ISession*>(grantee.get()), session.get()) << "the session object itself";
  // Read before the setters run, so that the later comparison is against the untouched name.
  const std::string name = grantee->GetName();
  // The new values differ from the ones expected below (a longer name, false against true, 7
  // against 1), so a setter that took effect would be noticed.
  grantee->SetName(name + "x");
  grantee->SetEnabled(false);
  grantee->SetGranteeType(7);
  EXPECT_EQ(grantee->GetName(), name);
  EXPECT_TRUE(grantee->GetEnabled());
  EXPECT_EQ(grantee->GetGranteeType(), 1);

  // Pairs a question without arguments with the message it must raise. IsMemberOf takes a group
  // name and does not fit this pointer type, so it is checked on its own first.
  struct Question {
    bool (IGrantee::*ask)();
    const char* message;
  };
  try {
    grantee->IsMemberOf("Administrators");
    // Reached only if the call returns normally. It records a failure without throwing, so the
    // handler below does not swallow it.
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), SSessionGranteeIsMemberOf);
  }
  for (const Question& q : {Question{&IGrantee::IsAdministrator, SSessionGranteeIsAdministrator},
                            Question{&IGrantee::IsDeveloper, SSessionGranteeIsDeveloper}}) {
    try {
      (grantee.get()->*q.ask)();
      ADD_FAILURE();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), q.message);
    }
  }
}

TYPED_TEST_P(SessionContract, ServerMessagesReachEachListenerOnceInOrder) {
  RefPtr<ISession> session = this->env.Session();
  RefPtr<ISessionEventDispatcher> dispatcher = session->GetEventDispatcher();
  ASSERT_NE(dispatcher, nullptr);
  EXPECT_EQ(session->GetEventDispatcher(), dispatcher) << "the same dispatcher on every call";

  std::vector<std::string> log;
  RefPtr<TRecordingSubscriber> first(New<TRecordingSubscriber>("first", &log));
  RefPtr<TRecordingSubscriber> second(New<TRecordingSubscriber>("second", &log));
  RefPtr<TSilentSubscriber> silent(New<TSilentSubscriber>());
  // The second subscriber goes in before the first, so the expected order can only come from the
  // order of subscription, not from names or order of creation.
  dispatcher->Subscribe(static_cast<IOnServerMessage*>(second.get()));
  dispatcher->Subscribe(static_cast<IBaseInterface*>(silent.get()));
  dispatcher->Subscribe(static_cast<IOnServerMessage*>(first.get()));
  // If the repeat were stored, the log would hold "second:hello" twice. If it moved the entry to
  // the end, "first:hello" would come first.
  dispatcher->Subscribe(static_cast<IOnServerMessage*>(second.get()));  // already there

  RefPtr<IServerMessage> message(New<TServerMessage>(5u, "hello"));
  dispatcher->DoServerMessage(message.get());
  // Two entries for four Subscribe calls: the repeat adds nothing, and the silent subscriber is
  // passed over without an error.
  EXPECT_EQ(log, (std::vector<std::string>{"second:hello", "first:hello"}));
  ASSERT_EQ(first->Sessions.size(), 1u);
  EXPECT_EQ(first->Sessions[0], session.get());

  // One Unsubscribe has to be enough although this listener was subscribed twice.
  dispatcher->Unsubscribe(static_cast<IOnServerMessage*>(second.get()));
  log.clear();
  dispatcher->DoServerMessage(message.get());
  EXPECT_EQ(log, std::vector<std::string>{"first:hello"});
  // The remaining subscribers are taken out before the test ends, because the recording ones point
  // to a log that is local to it.
  dispatcher->Unsubscribe(static_cast<IOnServerMessage*>(first.get()));
  dispatcher->Unsubscribe(static_cast<IBaseInterface*>(silent.get()));
}

TYPED_TEST_P(SessionContract, AcquiredTransactionIsNotStarted) {
  RefPtr<ISession> session = this->env.Session();
  // There is no login in this test: acquiring a transaction must work without one.
  RefPtr<ITransaction> t = session->AcquireTransaction();
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->InTransaction());
  EXPECT_EQ(session->Transactions()->Count(), 0);
  // The first transaction is still held by t, so the second cannot merely reuse its address and
  // compare equal.
  EXPECT_NE(session->AcquireTransaction(), t) << "a new transaction on every call";
}

// Each test of the suite has to be named here as well as defined above; a new one is added in both
// places.
REGISTER_TYPED_TEST_SUITE_P(SessionContract, IdentityBeforeAndAfterLogin, GranteeViewIsReadOnly,
                            ServerMessagesReachEachListenerOnceInOrder, AcquiredTransactionIsNotStarted);

}  // namespace velmoran::contracts
