// The session's lists asked for by several threads at once: each list is built once and
// every thread gets that one; a list being filled reaches itself; a list that cannot be
// made is asked for again; releasing lets go of the last built first, and the next use
// builds again.
#include "client/session/session_lists.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/interfaced_object.h"
#include "platform/main_thread_queue.h"
#include "support/main_thread_reset.h"

using namespace velmoran;

namespace {

// What the lists are asked for by: it counts the builds and logs the lists that go.
struct TOwner {
  std::atomic<int> builds{0};
  std::atomic<int> completions{0};
  std::mutex logLock;
  std::vector<std::string> gone;  // guarded by logLock
  bool available = true;          // whether TSometimes can be made
  TSessionLists lists;            // last: its lists go first

  void Gone(const std::string& name) {
    std::lock_guard<std::mutex> guard(logLock);
    gone.push_back(name);
  }
};

// Says how it is built itself.
class TUsersList : public TInterfacedObject {
public:
  explicit TUsersList(TOwner& owner) : fOwner(owner) {}
  ~TUsersList() override { fOwner.Gone("users"); }
  static RefPtr<TUsersList> MakeSessionList(TOwner& owner) {
    ++owner.builds;
    std::this_thread::yield();
    return RefPtr<TUsersList>(New<TUsersList>(owner));
  }

private:
  TOwner& fOwner;
};

// Built from the users: asks for them while it is made.
class TGroupsList : public TInterfacedObject {
public:
  explicit TGroupsList(TOwner& owner) : fOwner(owner) {}
  ~TGroupsList() override { fOwner.Gone("groups"); }
  static RefPtr<TGroupsList> MakeSessionList(TOwner& owner) {
    owner.lists.Get<TUsersList>(owner);
    ++owner.builds;
    return RefPtr<TGroupsList>(New<TGroupsList>(owner));
  }

private:
  TOwner& fOwner;
};

// Reaches itself through the lists while it is filled.
class TSelfFilling : public TInterfacedObject {
public:
  TSelfFilling* seenWhileFilled = nullptr;
  static RefPtr<TSelfFilling> MakeSessionList(TOwner& owner) {
    ++owner.builds;
    return RefPtr<TSelfFilling>(New<TSelfFilling>());
  }
  static void CompleteSessionList(TOwner& owner, TSelfFilling& list) {
    ++owner.completions;
    list.seenWhileFilled = owner.lists.Get<TSelfFilling>(owner).get();
  }
};

// A type that does not know the lists: a specialisation says how it is built.
struct TSometimes : TInterfacedObject {};

}  // namespace

namespace velmoran {
template <>
struct TSessionList<TSometimes> {
  static RefPtr<TSometimes> Make(TOwner& owner) {
    ++owner.builds;
    return owner.available ? RefPtr<TSometimes>(New<TSometimes>()) : RefPtr<TSometimes>();
  }
};
}  // namespace velmoran

namespace {

class SessionListsThreads : public ::testing::Test {
protected:
  void SetUp() override { MainThreadQueue::SetMainThread(); }
  void TearDown() override {
    MainThreadQueue::Drain();
    velmoran::testing::ResetMainThread();
  }
};

TEST_F(SessionListsThreads, TwoThreadsAskingAtOnceGetTheOneListBuiltOnce) {
  TOwner owner;
  std::atomic<bool> go{false};
  std::vector<TUsersList*> seen(2, nullptr);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      seen[i] = owner.lists.Get<TUsersList>(owner).get();
    });
  go = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(owner.builds.load(), 1);
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(owner.lists.Get<TUsersList>(owner).get(), seen[0]) << "kept";
  EXPECT_EQ(owner.builds.load(), 1);
}

TEST_F(SessionListsThreads, TwoThreadsAskingForAListBuiltFromAnotherBuildEachOnce) {
  TOwner owner;
  std::atomic<bool> go{false};
  TGroupsList* groups[2] = {nullptr, nullptr};
  TUsersList* users = nullptr;
  std::thread first([&] {
    while (!go) std::this_thread::yield();
    groups[0] = owner.lists.Get<TGroupsList>(owner).get();
  });
  std::thread second([&] {
    while (!go) std::this_thread::yield();
    users = owner.lists.Get<TUsersList>(owner).get();
    groups[1] = owner.lists.Get<TGroupsList>(owner).get();
  });
  go = true;
  first.join();
  second.join();
  EXPECT_EQ(owner.builds.load(), 2) << "the users once, the groups once";
  ASSERT_NE(groups[0], nullptr);
  EXPECT_EQ(groups[1], groups[0]);
  EXPECT_EQ(owner.lists.Get<TUsersList>(owner).get(), users);
}

TEST_F(SessionListsThreads, AListBeingFilledReachesItselfAndIsFilledOnce) {
  TOwner owner;
  RefPtr<TSelfFilling> list = owner.lists.Get<TSelfFilling>(owner);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->seenWhileFilled, list.get());
  EXPECT_EQ(owner.lists.Get<TSelfFilling>(owner), list);
  EXPECT_EQ(owner.builds.load(), 1);
  EXPECT_EQ(owner.completions.load(), 1);
}

TEST_F(SessionListsThreads, AListThatCannotBeMadeIsAskedForAgain) {
  TOwner owner;
  owner.available = false;
  EXPECT_EQ(owner.lists.Get<TSometimes>(owner), nullptr);
  EXPECT_EQ(owner.lists.Get<TSometimes>(owner), nullptr);
  EXPECT_EQ(owner.builds.load(), 2) << "nothing kept: asked again";
  owner.available = true;
  RefPtr<TSometimes> made = owner.lists.Get<TSometimes>(owner);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(owner.lists.Get<TSometimes>(owner), made);
  EXPECT_EQ(owner.builds.load(), 3);
}

TEST_F(SessionListsThreads, ReleasingLetsGoOfTheLastBuiltFirstAndTheNextUseBuildsAgain) {
  TOwner owner;
  // The groups' slot is made first, the users' during its build: the users are built first.
  TGroupsList* groups = owner.lists.Get<TGroupsList>(owner).get();
  ASSERT_NE(groups, nullptr);
  EXPECT_EQ(owner.builds.load(), 2);
  owner.lists.ReleaseAll();
  {
    std::lock_guard<std::mutex> guard(owner.logLock);
    EXPECT_EQ(owner.gone, (std::vector<std::string>{"groups", "users"}));
    owner.gone.clear();
  }
  owner.lists.ReleaseAll();  // nothing kept: nothing more goes
  EXPECT_NE(owner.lists.Get<TUsersList>(owner), nullptr);
  EXPECT_EQ(owner.builds.load(), 3) << "built again after the release";
  owner.lists.ReleaseAll();
  std::lock_guard<std::mutex> guard(owner.logLock);
  EXPECT_EQ(owner.gone, std::vector<std::string>{"users"});
}

}  // namespace
