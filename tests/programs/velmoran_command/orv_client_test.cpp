/*
 * Checks the client object over a fake session, with no server and nobody logged in. Server
 * messages are the main path: the fake's dispatcher hands one to the client on another thread, the
 * client queues it for the main thread, and only a drain of that queue passes it through the
 * notifier to a subscribed listener. Other tests set a switch or an observer on the client and
 * read it back from the session, or give the attribute tests wrapped objects and plain values. The
 * main thread has to be set before the client is made, and the client has to go before the last
 * drain.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/application/app/certificates.h"
#include "client/application/app/signers.h"
#include "client/application/ui/attributes/ui_attribute.h"
#include "client/application/ui/attributes/ui_attribute_values.h"
#include "client/binding/engine/type_helper.h"
#include "client/documents/viewers/file_viewers.h"
#include "client/records/core/data_record.h"
#include "client/session/session.h"
#include "common/contracts/fakes/fake_session.h"
#include "common/model/server_message.h"
#include "platform/main_thread_queue.h"
#include "programs/velmoran_command/orv_client.h"
#include "support/main_thread_reset.h"

namespace velmoran {
namespace {

// Hears both notifier events and writes down what it heard.
class TListener : public TInterfacedObject,
                  public virtual IOnClientConnectionTerminated,
                  public virtual IOnServerMessageNotification {
public:
  // The prefix tells the two events apart in a single list, so a test can compare both the kind of
  // event and its order.
  void OnClientConnectionTerminated(TObject* client, const std::string& description) override {
    heard.push_back("terminated: " + description);
    lastClient = client;
  }
  void OnServerMessageNotification(TObject* client, const std::string& message, IParameters* params) override {
    // The number of parameters follows in brackets, so a message with one parameter reads
    // "notification: hello (1)"; null parameters add nothing.
    heard.push_back("notification: " + message + (params ? " (" + std::to_string(params->Count()) + ")" : ""));
    lastClient = client;
  }
  std::vector<std::string> heard;
  // Stays null until an event arrives; tests compare it with their own client.
  TObject* lastClient = nullptr;
};

// Holds a client, the fake session under it and a listener that is subscribed before each test
// starts.
class OrvClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Marks the test's own thread as the main one, so that it is the thread whose drain delivers
    // the messages.
    MainThreadQueue::SetMainThread();
    fake = RefPtr<fakes::TFakeSession>(New<fakes::TFakeSession>());
    client = std::make_unique<TOrvClient>([this] { return RefPtr<ISession>(fake.get()); }, nullptr);
    listener = RefPtr<TListener>(New<TListener>());
    client->Notifier().Subscribe(listener.get(), true);
  }
  void TearDown() override {
    // Destroyed before the drain, so a message still in the queue finds no client and reaches no
    // listener.
    client.reset();
    MainThreadQueue::Drain();
    velmoran::testing::ResetMainThread();
  }
  // Delivers the message as the communication session does, on a thread of its own.
  void Deliver(uint32_t type, const std::string& text) {
    RefPtr<TServerMessage> message(New<TServerMessage>(type, text));
    // Only a notification carries a parameter, which is where the "(1)" in the expected text comes
    // from.
    if (type == kServerMessageNotification) message->Params()->Add("k", Variant("v"));
    // The join means that the dispatcher is done with the message before the local reference to it
    // ends, and that whatever it queues is in the queue when Deliver returns.
    std::thread([&] { fake->GetEventDispatcher()->DoServerMessage(message.get()); }).join();
  }

  RefPtr<fakes::TFakeSession> fake;
  std::unique_ptr<TOrvClient> client;
  RefPtr<TListener> listener;
};

TEST_F(OrvClientTest, VersionIsTheClientVersion) { EXPECT_EQ(TOrvClient::GetVersion(), "1.3"); }

// The third type is neither of the two known ones: it is accepted and drained like the others, but
// no listener hears of it.
TEST_F(OrvClientTest, ServerMessagesReachTheNotifierOnlyWhenTheMainThreadDrainsItsQueue) {
  struct Case {
    uint32_t type;
    std::string text;
    std::vector<std::string> heard;
  } cases[] = {
      {kServerMessageConnectionTerminated, "server stopped", {"terminated: server stopped"}},
      {kServerMessageNotification, "hello", {"notification: hello (1)"}},
      {100003, "other", {}},
  };
  for (const auto& c : cases) {
    // One listener serves all the cases, so what the case before left is cleared first.
    listener->heard.clear();
    listener->lastClient = nullptr;
    Deliver(c.type, c.text);
    // Checked before the drain: hearing something here would mean that the listener was called on
    // the delivering thread.
    EXPECT_TRUE(listener->heard.empty()) << c.text;
    MainThreadQueue::Drain();
    EXPECT_EQ(listener->heard, c.heard) << c.text;
    // For the unknown type nothing is heard and the client stays null, so there is nothing to
    // compare.
    if (!c.heard.empty()) {
      EXPECT_EQ(listener->lastClient, client.get()) << c.text;
    }
  }
}

// Being on the main thread already is no shortcut: the message still goes through the queue, so
// listeners are not called from inside OnServerMessage.
TEST_F(OrvClientTest, AMessageQueuedOnTheMainThreadWaitsForTheDrainToo) {
  RefPtr<TServerMessage> message(New<TServerMessage>(kServerMessageConnectionTerminated, "gone"));
  client->OnServerMessage(message.get());
  EXPECT_TRUE(listener->heard.empty());
  MainThreadQueue::Drain();
  EXPECT_EQ(listener->heard, std::vector<std::string>{"terminated: gone"});
}

// The message is queued while the client lives and drained after it is gone. The fixture still
// holds the listener, so an empty list means that the message was dropped, not that nobody was
// left to hear it.
TEST_F(OrvClientTest, AMessageQueuedBeforeTheClientWentIsDropped) {
  Deliver(kServerMessageConnectionTerminated, "late");
  client.reset();
  MainThreadQueue::Drain();
  EXPECT_TRUE(listener->heard.empty());
}

// A null class is treated as a mistake of the caller and raises, rather than giving back a null
// record.
TEST_F(OrvClientTest, GetOfANullClassIsAnAssertion) {
  EXPECT_THROW(client->Get<TDataRecord>(nullptr, false, "X"), EAssertionFailed);
}

// The switch set on the client is read back from its session, and the session in turn points back
// to this very client.
TEST_F(OrvClientTest, CommandModeIsTheSessions) {
  client->SetIsCommandMode(true);
  EXPECT_TRUE(client->IsCommandMode());
  EXPECT_TRUE(client->Session().IsCommandMode());
  EXPECT_FALSE(client->IsLoggedUser());
  EXPECT_EQ(client->Session().Client(), client.get());
}

// Notes nothing: only its identity counts.
class TQuietDiagnostics : public TInterfacedObject, public virtual ISessionDiagnostics {
public:
  void OnSend(TStream*, const std::string&, const std::string&) override {}
  void OnReceive(TStream*, const std::string&, const std::string&) override {}
};

// The getters and setters of the client pass through to the session below it, so values are read
// from both ends where possible.
TEST_F(OrvClientTest, TheSessionsListsAndSwitchesAreItsProperties) {
  // Nobody is logged in: no class of certificates or applications, so no list.
  EXPECT_EQ(client->Certificates(), nullptr);
  EXPECT_EQ(client->Signers(), nullptr);
  EXPECT_EQ(client->Converters(), nullptr);
  EXPECT_EQ(client->FileViewers(), nullptr);
  // The traffic observer is the communication session's.
  RefPtr<TQuietDiagnostics> observer(New<TQuietDiagnostics>());
  client->SetDiagnostics(observer.get());
  EXPECT_EQ(client->Diagnostics().get(), static_cast<ISessionDiagnostics*>(observer.get()));
  EXPECT_EQ(fake->GetDiagnostics().get(), static_cast<ISessionDiagnostics*>(observer.get()));
  // Null takes the observer off again, and the getter then gives null.
  client->SetDiagnostics(nullptr);
  EXPECT_EQ(client->Diagnostics(), nullptr);
  // The attribute tests: an attribute is one, a number none; the output is cleared first.
  RefPtr<TUIAttribute> attribute(New<TUIAttribute>());
  // Wraps the attribute the way a script value holds an object, which is the form the tests below
  // take apart.
  const Variant held = TTypeHelper::ObjectAsVariant(attribute.get());
  RefPtr<TUIAttribute> found;
  EXPECT_TRUE(client->IsAttributeObjectExplicit(held, found));
  EXPECT_EQ(found, attribute);
  // The output still holds the attribute from the call before, so the null below proves that a
  // failed test clears it.
  EXPECT_FALSE(client->IsAttributeObjectExplicit(Variant(5), found));
  EXPECT_EQ(found, nullptr);
  RefPtr<TUIAttributes> list(New<TUIAttributes>());
  // A single attribute is not a list of attributes. The output starts with a real list, so its
  // clearing is visible.
  EXPECT_FALSE(client->IsAttributesObjectExplicit(held, list));
  EXPECT_EQ(list, nullptr);
  RefPtr<TUIAttributeValues> values;
  EXPECT_FALSE(client->IsAttributeValuesObject(Variant(5), values));
  EXPECT_EQ(values, nullptr);
  // Localization logging is the session's switch.
  client->SetEnableLocalizationLogging(true);
  EXPECT_TRUE(client->EnableLocalizationLogging());
  EXPECT_TRUE(client->Session().EnableLocalizationLogging());
}

// Runs an interface form of the client's attribute tests over a held list and a number; the
// output holds another list beforehand, so a form that leaves it alone shows.
template <class I, class T>
void ExpectTheInterfaceForm(TOrvClient& client, bool (TOrvClient::*test)(const Variant&, RefPtr<I>&), T* held) {
  // Each case gives the value to test and the pointer the output should end with; that pointer
  // also tells the result, since null stands for false.
  const struct {
    const char* what;
    Variant value;
    I* expected;  // null: false
  } cases[] = {
      {"the script object of a list", TTypeHelper::ObjectAsVariant(held), static_cast<I*>(held)},
      {"a number", Variant(5), nullptr},
      {"a text", Variant("a"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A list of its own for each case, different from the held one, so the output can match the
    // expected pointer only if the call has written it.
    RefPtr<T> other(New<T>());
    RefPtr<I> found(static_cast<I*>(other.get()));
    // Called through a member pointer, so the same cases serve both kinds of list.
    EXPECT_EQ((client.*test)(c.value, found), c.expected != nullptr);
    EXPECT_EQ(found.get(), c.expected);
  }
}

TEST_F(OrvClientTest, TheAttributeTestsInTheInterfaceFormHandBackTheListOrClearTheirOutput) {
  {
    SCOPED_TRACE("attribute lists");
    RefPtr<TUIAttributes> list(New<TUIAttributes>());
    // Naming the interface as the template argument settles which overload of the client's method
    // is meant: the one whose output is a reference to that interface.
    ExpectTheInterfaceForm<IUIAttributes>(*client, &TOrvClient::IsAttributesObject, list.get());
  }
  {
    SCOPED_TRACE("value lists");
    RefPtr<TUIAttributeValues> values(New<TUIAttributeValues>());
    ExpectTheInterfaceForm<IUIAttributeValues>(*client, &TOrvClient::IsAttributeValuesObject, values.get());
  }
}

}  // namespace
}  // namespace velmoran
