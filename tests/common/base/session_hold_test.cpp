// The counted holds of a session: an open hold keeps it open, an object's hold keeps only its
// memory; the last open hold closes it, the last hold of either kind frees it; a session
// without a keeper counts nothing; a last open hold dropped on another thread hands the close
// to the main thread.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/base/session_hold.h"
#include "common/base/smart_pointer.h"
#include "common/base/v8_object.h"
#include "platform/exception.h"
#include "platform/main_thread_queue.h"

namespace velmoran {
namespace {

// Notes what the keeper does to its session.
class TRecordingKeeper final : public TSessionKeeper {
public:
  explicit TRecordingKeeper(std::vector<std::string>& log) : fLog(log) { Attach(&fSession); }
  TSessionBase* Session() const noexcept override { return &fSession; }

protected:
  void CloseSession() noexcept override {
    fLog.push_back(MainThreadQueue::HasMainThread() && !MainThreadQueue::IsMainThread() ? "close elsewhere" : "close");
  }
  void FreeSession() noexcept override {
    fLog.push_back("free");
    delete this;
  }

private:
  ~TRecordingKeeper() override = default;
  std::vector<std::string>& fLog;
  mutable TSessionBase fSession;
};

struct TDropRow {
  const char* name;
  std::vector<char> drops;               // in order: 'o' the open hold, 'c' its copy, 'm' the object's
  std::vector<size_t> logSizeAfterEach;  // entries of the log ("close", "free") after each drop
};

TEST(SessionHold, TheLastOpenHoldClosesAndTheLastHoldFrees) {
  const std::vector<TDropRow> rows = {
      {"open holds first", {'c', 'o', 'm'}, {0, 1, 2}},
      {"object first", {'m', 'c', 'o'}, {0, 0, 2}},
      {"the copy last", {'o', 'm', 'c'}, {0, 0, 2}},
  };
  for (const TDropRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> log;
    auto* keeper = new TRecordingKeeper(log);
    TSessionBase* session = keeper->Session();
    TSessionHold open(session);
    TSessionHold copy = open;
    TSessionObjectHold object(session);
    EXPECT_EQ(keeper->HoldCount(), 3);
    EXPECT_FALSE(IsSessionClosed(session));
    for (size_t i = 0; i < row.drops.size(); ++i) {
      switch (row.drops[i]) {
        case 'o': open.reset(); break;
        case 'c': copy.reset(); break;
        default: object.reset(); break;
      }
      EXPECT_EQ(log.size(), row.logSizeAfterEach[i]) << "after drop " << i;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"close", "free"})) << "closed once, then freed once";
  }
}

TEST(SessionHold, AClosedSessionsObjectIsRefusedWithTheClosedText) {
  std::vector<std::string> log;
  auto* keeper = new TRecordingKeeper(log);
  TSessionHold open(keeper->Session());
  TSessionObjectHold object(keeper->Session());
  EXPECT_NO_THROW(object.CheckOpen());
  open.reset();
  EXPECT_TRUE(object.IsClosed());
  try {
    object.CheckOpen();
    ADD_FAILURE() << "a closed session's object is refused";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), kSessionClosedText);
  }
  // An open hold taken now finds the session closed: it never opens again.
  TSessionHold late(keeper->Session());
  EXPECT_TRUE(late.IsClosed());
  late.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"close"}));
  object.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"close", "free"}));
}

TEST(SessionHold, ASessionWithoutKeeperIsHeldWithoutCounting) {
  TSessionBase session;
  TSessionHold hold(&session);
  EXPECT_EQ(hold.get(), &session);
  EXPECT_FALSE(hold.IsClosed());
  TSessionObjectHold object(&session);
  EXPECT_NO_THROW(object.CheckOpen());
  EXPECT_FALSE(IsSessionClosed(&session));
  EXPECT_FALSE(IsSessionClosed(nullptr));
  EXPECT_FALSE(TSessionHold());
  EXPECT_EQ(session.SessionKeeper(), nullptr);
}

TEST(SessionHold, AnObjectMadeForTheSessionKeepsItsMemoryAndSeesItClosed) {
  std::vector<std::string> log;
  auto* keeper = new TRecordingKeeper(log);
  TSessionHold open(keeper->Session());
  RefPtr<Tv8Object> object(New<Tv8Object>(keeper->Session()));
  RefPtr<Tv8Object> unbound(New<Tv8Object>());
  open.reset();
  EXPECT_EQ(log, (std::vector<std::string>{"close"}));
  EXPECT_THROW(object->CheckSessionOpen(), Exception);
  EXPECT_NO_THROW(unbound->CheckSessionOpen());
  object = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"close", "free"}));
}

TEST(SessionHold, ALastOpenHoldDroppedElsewhereClosesOnTheMainThread) {
  MainThreadQueue::SetMainThread();
  std::vector<std::string> log;
  auto* keeper = new TRecordingKeeper(log);
  TSessionHold open(keeper->Session());
  std::thread([&open] { open.reset(); }).join();
  EXPECT_TRUE(log.empty()) << "the close waits for the main thread";
  EXPECT_TRUE(IsSessionClosed(keeper->Session())) << "nothing opens it again meanwhile";
  MainThreadQueue::Drain();
  EXPECT_EQ(log, (std::vector<std::string>{"close", "free"}));
}

}  // namespace
}  // namespace velmoran
