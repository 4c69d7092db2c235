// Posting requests on the connection: results and server errors, the ended session, the
// second attempt after a reconnect (only when the request cannot have been applied), the
// pushed messages around responses, keep-alive and the server time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "common/base/base_error.h"
#include "common/model/parameters.h"
#include "common/model/server_message.h"
#include "communication/request_mappings.h"
#include "communication/request_table.h"
#include "communication/socket_client_connection.h"
#include "platform/main_thread_queue.h"
#include "testserver/test_server.h"
#include "support/main_thread_reset.h"

using namespace velmoran;
using namespace velmoran::testserver;

namespace {

Reply JsonReply(std::string json) {
  Reply r;
  r.json = std::move(json);
  return r;
}

// A connection that tells whether another thread could take its request lock now.
class TRequestLockProbe : public TSocketClientConnection {
public:
  using TSocketClientConnection::TSocketClientConnection;
  // The try runs on a thread of its own, since a thread that holds the lock learns nothing about
  // others by trying it itself. TryLock does not wait, so the probe can be used while the caller
  // holds the lock.
  bool RequestLockFree() {
    bool free = false;
    std::thread([&] {
      if (!fRequestSync.TryLock()) return;
      // Released at once, so the probe leaves the lock as it found it; the join makes the plain
      // bool readable afterwards.
      fRequestSync.Unlock();
      free = true;
    }).join();
    return free;
  }
};

class RequestPostingTest : public ::testing::Test {
protected:
  // The tests rely on this table to turn a TRequestID into a path such as "/record/get" and to
  // tell which requests may be sent again.
  void SetUp() override { TRequestMappings::InitMappings(RequestTable()); }

  // Sets host, port, application type and listener before Connect, so the returned connection is
  // already past its handshake. The time-out goes in by reference and is still consulted later: a
  // test can change it after connecting, so it must outlive the connection.
  template <class Connection = TSocketClientConnection>
  std::unique_ptr<Connection> Connect(TestServer& server, TRequestTimeout& requestTimeout = TRequestTimeout::Process()) {
    TTransportOptions o;
    o.caFile = server.CaFile();
    o.connectTimeoutMs = 10000;
    auto c = std::make_unique<Connection>(o, requestTimeout);
    c->SetHost("127.0.0.1");
    c->SetPort(server.Port());
    c->SetApplicationType("vel.moran.cmd");
    // Each message is kept as "type:text", for example "6:second". A test that sets a listener of
    // its own replaces this one.
    c->SetOnServerMessage([this](TObject*, IServerMessage* m) {
      messages.push_back(std::to_string(m->Type()) + ":" + m->Message());
    });
    c->Connect();
    return c;
  }

  // Posts the short form and answers the results as "name=value" texts.
  std::vector<std::string> Post(TSocketClientConnection& c, TRequestID id, IParameters* params = nullptr) {
    // A fresh list per call, so only this response's results are answered. Errors from PostRequest
    // pass through unchanged, which lets the tests wrap Post in EXPECT_THROW.
    RefPtr<TParameters> results(New<TParameters>());
    c.PostRequest(id, params, results.get());
    std::vector<std::string> out;
    for (int32_t i = 0; i < results->Count(); ++i)
      out.push_back(results->Get(i)->GetName() + "=" + results->Get(i)->GetValue().AsString());
    return out;
  }

  // Filled by the listener without a lock: the tests that compare it post or poll on their own
  // thread.
  std::vector<std::string> messages;
};

TEST_F(RequestPostingTest, ShortFormSendsParametersInOrderAndAppendsTheResults) {
  TestServer server;
  server.SetReply("/record/get", JsonReply(TestServer::ResponseJson(TestServer::Result("count", "3") + "," +
                                                          TestServer::Result("name", "\"x\""))));
  auto c = Connect(server);
  RefPtr<TParameters> params(New<TParameters>());
  // "b" goes in before "a" so that a sender which sorted the parameters by name would be noticed.
  params->Add("b", Variant(2));
  params->Add("a", Variant("text"));
  TMemoryStream data("raw");
  RefPtr<TParameters> results(New<TParameters>());
  // An entry from before the call must survive: 1 kept plus 2 from the server gives the count of 3
  // below, with "count" at index 1 and "name" at index 2.
  results->Add("kept", Variant(1));
  ASSERT_NO_THROW(c->PostRequest(TRequestID::RecordRead, params.get(), results.get(),
                                 {.data = &data, .encoded = true, .transactionID = 9}));

  auto requests = server.Requests();
  // ASSERT rather than EXPECT, because the lines below index into the list.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/record/get");
  EXPECT_EQ(requests[0].tid, 9);
  EXPECT_EQ(requests[0].cid, c->ClientConnectionID());
  EXPECT_EQ(requests[0].sid, c->ServerConnectionID());
  ASSERT_EQ(requests[0].params.size(), 2u);
  EXPECT_EQ(requests[0].params[0].name, "b");
  EXPECT_EQ(requests[0].params[1].name, "a");
  ASSERT_EQ(requests[0].data.size(), 1u);
  EXPECT_EQ(requests[0].data[0].bytes, "raw");
  EXPECT_TRUE(requests[0].data[0].encoded);
  ASSERT_EQ(results->Count(), 3);
  EXPECT_EQ(results->Get(1)->GetName(), "count");
  EXPECT_EQ(results->Get(2)->GetValue().AsString(), "x");
}

// Covers three shapes of response: no "success" entry, an explicit "true", and an error whose
// description, code and method must arrive unchanged in the exception.
TEST_F(RequestPostingTest, AFailedResponseRaisesTheServersErrorAndMissingSuccessIsSuccess) {
  TestServer server;
  server.SetReply("/record/add", JsonReply(TestServer::ErrorResponseJson("EServerError", "RecordAdd", "42", "Record is locked")));
  server.SetReply("/record/get", JsonReply(TestServer::ResponseJson(TestServer::Result("success", "true"))));
  auto c = Connect(server);
  EXPECT_NO_THROW(Post(*c, TRequestID::KeepAlive));  // no "success" at all
  EXPECT_NO_THROW(Post(*c, TRequestID::RecordRead));
  try {
    Post(*c, TRequestID::RecordAdd);
    // Reached only when Post returns normally, so a swallowed error cannot pass the test.
    FAIL() << "the server's error was not raised";
  } catch (const EServerError& e) {
    EXPECT_EQ(e.Description(), "Record is locked");
    EXPECT_EQ(e.ErrorCode(), "42");
    EXPECT_EQ(e.Method(), "RecordAdd");
  }
  EXPECT_TRUE(c->Connected()) << "a server error leaves the connection usable";
  // A second round trip on the same connection shows more than the Connected flag does: the error
  // response was read to its end and left nothing behind for the next one.
  EXPECT_NO_THROW(Post(*c, TRequestID::RecordRead));
  // An ordinary error such as 42 goes to the caller alone; the listener is told only in the case
  // of the next test.
  EXPECT_TRUE(messages.empty());
}

// With a listener set, code 159 is split in two: the listener gets the server's text as message
// 100001, and the caller gets an EAbort in place of the server error.
TEST_F(RequestPostingTest, ErrorCode159EndsTheSessionSilently) {
  TestServer server;
  server.SetReply("/record/get", JsonReply(TestServer::ErrorResponseJson("EServerError", "Get", "159", "Session has ended")));
  auto c = Connect(server);
  // Switched on first, so that the check below proves that the ended session switched it off.
  c->SetKeepAlive(true);
  EXPECT_TRUE(c->HasKeepAliveTimer());
  EXPECT_THROW(Post(*c, TRequestID::RecordRead), EAbort);
  EXPECT_EQ(messages, std::vector<std::string>{"100001:Session has ended"});
  EXPECT_FALSE(c->GetKeepAlive());

  // Without a listener the error itself reaches the caller.
  c->SetOnServerMessage(nullptr);
  EXPECT_THROW(Post(*c, TRequestID::RecordRead), EServerError);
}

// The server takes one request and closes without answering, so the client cannot know whether it
// was applied. In every case the connection is made anew; what differs is whether the request is
// sent a second time or its connection error raised.
TEST_F(RequestPostingTest, APeerCloseIsRetriedOnANewConnectionOnlyWhenNothingCanBeAppliedTwice) {
  struct Case {
    TRequestID id;
    const char* path;
    bool answered;  // sent again and answered; otherwise the connection error is raised
  };
  using R = TRequestID;
  for (const Case& k : {Case{R::RecordRead, "/record/get", true}, Case{R::KeepAlive, "/keepalive", true},
                        Case{R::GranteeLogOut, "/logout", true}, Case{R::RecordAdd, "/record/add", false},
                        Case{R::ServerRestart, "/restart", false}}) {
    SCOPED_TRACE(k.path);
    TestServer server;
    server.SetReply(k.path, JsonReply(TestServer::ResponseJson(TestServer::Result("n", "1"))));
    auto c = Connect(server);
    int reconnects = 0;
    c->SetOnReconnect([&](TObject*) { ++reconnects; });
    // Set only after Connect, so that the close hits the request under test.
    server.SetCloseAfterRequest(1);
    if (k.answered) {
      EXPECT_EQ(Post(*c, k.id), std::vector<std::string>{"n=1"});
    } else {
      EXPECT_THROW(Post(*c, k.id), ETransportError);
    }
    EXPECT_EQ(reconnects, 1);
    auto hs = server.Handshakes();
    ASSERT_EQ(hs.size(), 2u);
    EXPECT_EQ(hs[1].reason, "crReconnect");
    // The second handshake names the connection it replaces: 1001 is the first id, and the new
    // connection then gets 1002.
    EXPECT_EQ(hs[1].serverConnectionID, 1001);
    // RecordRead arrives once before the close and once after the reconnect, which makes 2.
    // RecordAdd stays at 1: the server has already taken it, and a second copy could add the
    // record twice.
    EXPECT_EQ(server.Requests().size(), k.answered ? 2u : 1u);
    // The connection is usable afterwards either way.
    EXPECT_EQ(c->ServerConnectionID(), 1002);
    EXPECT_NO_THROW(Post(*c, TRequestID::KeepAlive));
  }
}

TEST_F(RequestPostingTest, TransportFailuresThatLeaveNoConnectionSayTheServerIsNotAvailable) {
  {
    SCOPED_TRACE("the reconnect cannot connect");
    TestServer server;
    auto c = Connect(server);
    // With the server gone both the request and the reconnect that follows fail, so the error
    // names Reconnect as its method and not PostRequest.
    server.Stop();
    try {
      Post(*c, TRequestID::RecordRead);
      FAIL();
    } catch (const EClientError& e) {
      EXPECT_EQ(e.Description(), "Server '127.0.0.1' is not available!");
      EXPECT_EQ(e.Method(), "Reconnect");
    }
  }
  {
    SCOPED_TRACE("no retry and the connection is down");
    TestServer server;
    auto c = Connect(server);
    server.SetCloseAfterRequest(1);
    // The long form works on request and response objects bound to the connection's own socket.
    TSocketRequest request(&c->TCPSocket(), nullptr);
    TSocketResponse response(&c->TCPSocket(), nullptr);
    request.SetRequestID(TRequestID::RecordRead);
    try {
      // Without the second attempt the lost connection is reported by PostRequest itself, with a
      // text that holds host and port, while the one from Reconnect holds the host alone.
      c->PostRequest(&request, &response, {.reconnect = false});
      FAIL();
    } catch (const EClientError& e) {
      EXPECT_EQ(e.Description(), "Server 127.0.0.1:" + std::to_string(server.Port()) + " is not available!");
      EXPECT_EQ(e.Method(), "PostRequest");
    }
    EXPECT_EQ(server.Handshakes().size(), 1u) << "no reconnect without retry";
  }
}

// The reconnect handler posts a request that loses its connection too. If that failure started
// another reconnect, the handler would run again inside itself, and so on; the test demands that
// it runs once.
TEST_F(RequestPostingTest, AReconnectHandlerThatFailsAgainDoesNotReconnectWithoutEnd) {
  TestServer server;
  auto c = Connect(server);
  int reconnects = 0;
  c->SetOnReconnect([&](TObject*) {
    ++reconnects;
    // Arms the close again for the new connection, so the login posted below fails like the
    // request that led here.
    server.SetCloseAfterRequest(1);
    // Like the re-login: posted inside the failed request's lock, with retry.
    c->AssertRequestLockHeld();
    // This form is for callers that already hold the request lock, as the handler does here. That
    // a login may not be sent again would not be enough to end the chain: RecordAdd in the retry
    // test may not be either, and still reconnects.
    c->PostRequestLockHeld(TRequestID::GranteeLogin);
  });
  server.SetCloseAfterRequest(1);
  EXPECT_THROW(Post(*c, TRequestID::RecordRead), Exception);
  EXPECT_EQ(reconnects, 1);
  // One handshake from Connect and at most one from the reconnect; a third would mean that the
  // failing login had reconnected as well.
  EXPECT_LE(server.Handshakes().size(), 2u);
}

// The re-login of a Reconnect called on its own posts under the request lock, as that of a
// failed request's reconnect does; the lock is free again afterwards.
TEST_F(RequestPostingTest, AReconnectCalledOnItsOwnRunsTheReloginUnderTheRequestLock) {
  TestServer server;
  auto c = Connect<TRequestLockProbe>(server);
  std::vector<bool> freeInRelogin;
  c->SetOnReconnect([&](TObject*) {
    freeInRelogin.push_back(c->RequestLockFree());
    c->AssertRequestLockHeld();
    c->PostRequestLockHeld(TRequestID::KeepAlive);
  });
  // Shows that the probe can answer true, which gives the false recorded in the handler its
  // meaning.
  EXPECT_TRUE(c->RequestLockFree());
  c->Reconnect();
  // Comparing the whole vector checks two things: the handler ran exactly once, and the lock was
  // taken at that time.
  EXPECT_EQ(freeInRelogin, std::vector<bool>{false});
  EXPECT_TRUE(c->RequestLockFree());
  EXPECT_EQ(server.Handshakes().size(), 2u);
  const auto requests = server.Requests();
  // The only request is the handler's keep-alive; the handshakes are counted apart from the
  // requests.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/keepalive");
}

// The same two messages come at three moments: after a response, before it, and before it in
// pieces. Each time they must be heard once and in order, and both responses must still reach
// their own requests.
TEST_F(RequestPostingTest, PushedMessagesReachTheListenerOnceInOrder) {
  // Braces and quotes inside the text check that the end of a message is not mistaken while its
  // string is still open.
  const std::string first = TestServer::ServerMessage(5, "first {\"quoted\"}");
  const std::string second = TestServer::ServerMessage(6, "second");
  struct Case {
    const char* name;
    Reply reply;
  };
  std::vector<Case> cases;
  {
    Reply r;
    r.pushedAfter = {first, second};  // waiting in the socket before the next request
    cases.push_back({"two back to back between responses", r});
  }
  {
    Reply r;
    r.pushed = {first, second};
    cases.push_back({"two while the response is awaited", r});
  }
  {
    Reply r;
    r.pushed = {first, second};
    // Neither write holds a whole message, so the reader has to keep the first part until the rest
    // arrives.
    r.splitPushed = true;
    cases.push_back({"each split over two writes", r});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The fixture's list is shared by all cases of this loop, so what the previous case heard has
    // to go.
    messages.clear();
    TestServer server;
    Reply plain;
    plain.json = TestServer::ResponseJson(TestServer::Result("n", "1"));
    Reply special = k.reply;
    special.json = TestServer::ResponseJson(TestServer::Result("n", "2"));
    // A pushed reply serves one request and goes first; the set reply stays for those after it. So
    // the first post gets n=2 and the second n=1.
    server.PushReply("/record/get", special);
    server.SetReply("/record/get", plain);
    auto c = Connect(server);
    size_t requestsWhenHeard = 0;
    c->SetOnServerMessage([&](TObject*, IServerMessage* m) {
      messages.push_back(std::to_string(m->Type()) + ":" + m->Message());
      // Overwritten by each message, so it ends as the count at the last one. In the first case
      // the messages are read by the second post, and 1 proves that this happened before its
      // request went out.
      requestsWhenHeard = server.Requests().size();
    });
    EXPECT_EQ(Post(*c, TRequestID::RecordRead), std::vector<std::string>{"n=2"});
    EXPECT_EQ(Post(*c, TRequestID::RecordRead), std::vector<std::string>{"n=1"});
    EXPECT_EQ(messages, (std::vector<std::string>{"5:first {\"quoted\"}", "6:second"}));
    EXPECT_EQ(requestsWhenHeard, 1u) << "heard before the next request was sent";
  }
}

TEST_F(RequestPostingTest, AnUnfinishedPushedMessageFailsCleanlyAndTheNextRequestReconnects) {
  TestServer server;
  Reply r;
  // An object that never closes, then nothing: the read time-out ends the wait.
  r.raw = "{\"_type\":5,\"_message\":\"cut";
  server.PushReply("/record/get", r);
  // An object of its own keeps the short limit away from the process-wide time-out. It is declared
  // before the connection, which refers to it, and so is destroyed after it.
  TRequestTimeout timeout;
  auto c = Connect(server, timeout);
  // Shortened only after Connect, so the 300 ms apply to the request and not to the connecting.
  timeout.SetMilliseconds(300);
  EXPECT_THROW(Post(*c, TRequestID::RecordRead), EReadTimeout);
  // Restored before the next post, which has to reconnect and be answered within the limit.
  timeout.SetMilliseconds(TSocketClientConnection::kDefaultRequestTimeout);
  // The connection is given up after the time-out: the rest of the cut message could still arrive
  // and be taken for the start of the next response.
  EXPECT_FALSE(c->Connected());
  EXPECT_TRUE(messages.empty());
  EXPECT_NO_THROW(Post(*c, TRequestID::RecordRead));
  EXPECT_EQ(server.Handshakes().size(), 2u);
}

TEST_F(RequestPostingTest, ACallsOwnTimeOutTakesThePlaceOfTheProcessWideOne) {
  TestServer server;
  Reply slow;
  slow.delayMs = 30000;  // ends early when the server stops
  server.PushReply("/record/get", slow);
  auto c = Connect(server);
  // The 300 ms hold for this call alone. The check that follows shows that the connection's
  // time-out was not changed to get there.
  EXPECT_THROW(c->PostRequest(TRequestID::RecordRead, nullptr, nullptr, {.timeoutMs = 300}), EReadTimeout);
  EXPECT_EQ(c->RequestTimeout().Milliseconds(), TSocketClientConnection::kDefaultRequestTimeout);
  EXPECT_NO_THROW(Post(*c, TRequestID::RecordRead)) << "the next request reconnects";
  EXPECT_EQ(server.Handshakes().size(), 2u);
}

TEST_F(RequestPostingTest, PollingReadsWaitingMessagesAndAnEndedSessionStopsKeepAlive) {
  TestServer server;
  Reply r;
  r.pushedAfter = {TestServer::ServerMessage(100001, "bye")};
  server.SetReply("/record/get", r);
  auto c = Connect(server);
  c->SetKeepAlive(true);
  Post(*c, TRequestID::RecordRead);
  // Post stops reading once its response is complete. The message sent after it stays in the
  // socket until something reads again, here the explicit poll.
  EXPECT_TRUE(messages.empty());
  c->ProcessServerMessages();
  EXPECT_EQ(messages, std::vector<std::string>{"100001:bye"});
  // A pushed message 100001 ends keep-alive just as the error code 159 does.
  EXPECT_FALSE(c->GetKeepAlive());
}

TEST_F(RequestPostingTest, KeepAliveTimerFollowsTheFlagAndTheConnection) {
  TestServer server;
  TTransportOptions o;
  o.caFile = server.CaFile();
  // Built by hand and not with Connect, because the flag has to be set before the first connect.
  // Before it the flag is only remembered; once connected, each change creates or removes the
  // timer at once.
  TSocketClientConnection c(o);
  c.SetHost("127.0.0.1");
  c.SetPort(server.Port());
  c.SetKeepAlive(true);
  EXPECT_FALSE(c.HasKeepAliveTimer()) << "applied by the next connect";
  c.Connect();
  EXPECT_TRUE(c.HasKeepAliveTimer());
  c.SetKeepAlive(false);
  EXPECT_FALSE(c.HasKeepAliveTimer());
  c.SetKeepAlive(true);
  EXPECT_TRUE(c.HasKeepAliveTimer());
}

// Lets the main thread serve timer ticks until `done` holds; false when it never does.
template <class Done>
bool ServeTicksUntil(Done done) {
  // Gives up after 200 rounds. The condition is asked once more at the end, so a tick served in
  // the last round still counts.
  for (int i = 0; i < 200 && !done(); ++i) MainThreadQueue::CheckSynchronize(50);
  return done();
}

// Brings the timer to the end of its interval once its worker counts the current one (the
// worker clears the count when an interval starts).
void ArmTimer(TThreadTimer* timer) {
  for (int i = 0; i < 1000; ++i) {
    const uint32_t elapsed = timer->IntervalElapsed();
    // The lower bound shows that the worker has counted at least one sleep; the upper bound
    // rejects a high count left from before. Setting the count too early would be lost when the
    // worker clears it.
    if (elapsed >= TThreadTimer::kCheckInterval && elapsed < timer->Interval() / 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One short of the interval, so the next counted sleep completes it. With an interval of 1000
  // and sleeps of 100 the count goes from 999 to 1099 and the tick is due.
  timer->SetIntervalElapsed(timer->Interval() - 1);
}

TEST_F(RequestPostingTest, TheKeepAliveTickPostsOnlyWithAServerConnectionId) {
  // Ticks are handed to the main thread, so the test thread takes that part and has to serve the
  // queue itself.
  MainThreadQueue::SetMainThread();
  TestServer server;
  auto c = Connect(server);
  c->SetKeepAlive(true);
  TThreadTimer* timer = c->KeepAliveTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->Interval(), TSocketClientConnection::kKeepAliveInterval);
  ArmTimer(timer);
  ASSERT_TRUE(ServeTicksUntil([&] { return server.Requests().size() == 1; }));
  auto requests = server.Requests();
  EXPECT_EQ(requests[0].path, "/keepalive");
  EXPECT_EQ(requests[0].sid, c->ServerConnectionID());
  EXPECT_TRUE(requests[0].params.empty());

  // A request restarts the countdown.
  timer->SetIntervalElapsed(30000);
  Post(*c, TRequestID::RecordRead);
  // Less than 30000 and not exactly 0, since the worker may have counted sleeps again after the
  // request cleared the value.
  EXPECT_LT(timer->IntervalElapsed(), 30000u);

  // Without a server connection id nothing is sent, and no error escapes the tick.
  c->Disconnect();
  ArmTimer(timer);
  bool ticked = false;
  // No request may come here, so there is none to wait for; a round that ran something from the
  // queue shows that the tick took place.
  for (int i = 0; i < 200 && !ticked; ++i) ticked = MainThreadQueue::CheckSynchronize(50);
  EXPECT_TRUE(ticked);
  // The keep-alive of the first tick and the RecordRead make 2; the tick after the disconnect
  // added nothing.
  EXPECT_EQ(server.Requests().size(), 2u);
  // The connection goes with its timer before the main thread, to which its ticks are handed, is
  // reset.
  c.reset();
  velmoran::testing::ResetMainThread();
}

TEST_F(RequestPostingTest, ThePollingTickReadsPushedMessages) {
  MainThreadQueue::SetMainThread();
  TestServer server;
  Reply r;
  r.pushedAfter = {TestServer::ServerMessage(7, "polled")};
  server.SetReply("/record/get", r);
  TTransportOptions o;
  o.caFile = server.CaFile();
  std::vector<std::string> heard;
  {
    // The inner block destroys the connection before the main thread is reset, while the list its
    // listener writes to lives on outside.
    TSocketClientConnection c(o);
    c.SetHost("127.0.0.1");
    c.SetPort(server.Port());
    c.SetOnServerMessage([&](TObject*, IServerMessage* m) { heard.push_back(m->Message()); });
    c.SetEnableServerMessages(true);
    EXPECT_EQ(c.ServerMessagesTimer(), nullptr) << "applied by the next connect";
    c.Connect();
    ASSERT_NE(c.ServerMessagesTimer(), nullptr);
    c.PostRequest(TRequestID::RecordRead);
    EXPECT_TRUE(heard.empty());
    // From here only the polling timer can read the waiting message: nothing more is posted.
    ArmTimer(c.ServerMessagesTimer());
    EXPECT_TRUE(ServeTicksUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"polled"});
  }
  velmoran::testing::ResetMainThread();
}

TEST_F(RequestPostingTest, ServerTimeComesFromTheLastResponse) {
  TestServer server;
  server.SetReply("/record/get", JsonReply(R"({"time":46000.5,"results":[]})"));
  auto c = Connect(server);
  Post(*c, TRequestID::RecordRead);
  EXPECT_DOUBLE_EQ(c->GetLastRequestAt(), 46000.5);
  // The estimate may run on from the reported value, so it is checked as a range, while the last
  // reported time must match exactly.
  EXPECT_GE(c->GetServerTime(), 46000.5);
  EXPECT_LT(c->GetServerTime(), 46001.5);
  server.SetReply("/record/get", JsonReply(R"({"results":[]})"));
  Post(*c, TRequestID::RecordRead);
  EXPECT_DOUBLE_EQ(c->GetLastRequestAt(), 0) << "a response without time resets it";
  EXPECT_DOUBLE_EQ(c->GetServerTime(), 0) << "no estimate without a reported time";
}

TEST_F(RequestPostingTest, ServerTimeIsUnknownBeforeAnyResponseReportsOne) {
  TestServer server;
  server.SetReply("/record/get", JsonReply(R"({"results":[]})"));
  auto c = Connect(server);
  EXPECT_DOUBLE_EQ(c->GetServerTime(), 0) << "nothing posted yet";
  // A response without "time" changes nothing: 0 stands for unknown before the first post and
  // after it.
  Post(*c, TRequestID::RecordRead);
  EXPECT_DOUBLE_EQ(c->GetServerTime(), 0);
}

TEST_F(RequestPostingTest, RequestsOfSeveralThreadsEachGetTheirOwnResponse) {
  TestServer server;
  server.SetReply("/record/get", JsonReply(TestServer::ResponseJson(TestServer::Result("n", "1"))));
  server.SetReply("/keepalive", JsonReply(TestServer::ResponseJson(TestServer::Result("k", "2"))));
  auto c = Connect(server);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i) {
        RefPtr<TParameters> results(New<TParameters>());
        // Threads 1 and 3 read records and expect "n", threads 0 and 2 keep alive and expect "k",
        // so a response handed to the wrong thread shows in its result name.
        const TRequestID id = t % 2 ? TRequestID::RecordRead : TRequestID::KeepAlive;
        c->PostRequest(id, nullptr, results.get());
        if (results->Count() != 1 || results->Get(0)->GetName() != (id == TRequestID::RecordRead ? "n" : "k")) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  // 4 threads with 25 posts each; a lost or repeated request would change the 100.
  EXPECT_EQ(server.Requests().size(), 100u);
}

// Pool thread and main thread each need the other: one holds the request lock and waits for the
// main thread, which itself wants that lock. It ends only because the main thread serves its queue
// while it waits.
TEST_F(RequestPostingTest, AMainThreadWaitingForTheLockServesThePoolThreadThatHoldsIt) {
  MainThreadQueue::SetMainThread();
  TestServer server;
  Reply r;
  r.json = TestServer::ResponseJson(TestServer::Result("n", "1"));
  r.pushed = {TestServer::ServerMessage(5, "hand over")};
  server.PushReply("/record/get", r);
  auto c = Connect(server);
  std::atomic<bool> inHandler{false};
  std::atomic<bool> ranOnMain{false};
  // Like the client's subscribers: the pool thread holds the request lock while it waits
  // for the main thread.
  c->SetOnServerMessage([&](TObject*, IServerMessage*) {
    // Tells the main thread that the lock is held by now, so its own post is sure to meet a taken
    // lock.
    inHandler = true;
    MainThreadQueue::Synchronize([&] { ranOnMain = MainThreadQueue::IsMainThread(); });
  });
  std::thread pool([&] { Post(*c, TRequestID::RecordRead); });
  while (!inHandler) std::this_thread::yield();
  // Waiting here without serving the queue would block both threads for good.
  EXPECT_NO_THROW(Post(*c, TRequestID::KeepAlive));
  pool.join();
  EXPECT_TRUE(ranOnMain);
  velmoran::testing::ResetMainThread();
}

TEST_F(RequestPostingTest, OnlyReadsAndTheLogoutAreSafeToSendAgain) {
  using R = TRequestID;
  for (R id : {R::KeepAlive, R::RecordRead, R::RecordsRead, R::ServerInfo, R::CheckForOpenedSessions, R::GetLoggedUsers,
               R::GranteeLogOut})
    EXPECT_TRUE(TRequestMappings::SafeToSendAgain(RequestNumber(id))) << RequestNumber(id);
  // Each of these may have taken effect before the connection was lost, so a second copy could do
  // its work twice. The login is among them, the logout is not.
  for (R id : {R::RecordAdd, R::RecordEdit, R::RecordDelete, R::GranteeLogin, R::ServerRestart, R::TransactionStart,
               R::ExecuteSQL})
    EXPECT_FALSE(TRequestMappings::SafeToSendAgain(RequestNumber(id))) << RequestNumber(id);
  // An unknown id counts as not repeatable, so a request missing from the table is not sent twice.
  EXPECT_FALSE(TRequestMappings::SafeToSendAgain(0)) << "an id the table does not hold";
}

}  // namespace
