// The host's handlers of the stop signals across the engine's set-up: a host that handles
// SIGTERM and ignores SIGHUP keeps both through v8_init, and stop signals that arrive while the
// set-up runs reach the host's handler instead of ending the process. Its own process: the
// engine is set up once per process.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

#include "engine_bridge/v8_api.h"

using namespace velmoran::v8bridge;

namespace {

std::atomic<int> g_taken{0};

void Take(int) { g_taken.fetch_add(1); }

void* HandlerOf(int signal) {
  struct sigaction now = {};
  ::sigaction(signal, nullptr, &now);
  return reinterpret_cast<void*>(now.sa_handler);
}

TEST(HostSignals, TheHostsStopHandlersStayThroughTheEnginesSetUp) {
  struct sigaction action = {};
  action.sa_handler = &Take;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGTERM, &action, nullptr), 0);
  struct sigaction ignored = {};
  ignored.sa_handler = SIG_IGN;
  sigemptyset(&ignored.sa_mask);
  ASSERT_EQ(::sigaction(SIGHUP, &ignored, nullptr), 0);

  // Once the engine's set-up has its thread: SIGTERM, then SIGHUP. A signal that found the
  // default action or the engine's own handlers would end this process.
  const auto threads = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator{});
  };
  std::atomic<bool> initialised{false};
  std::atomic<int> sentDuringSetUp{0};
  std::thread sender([&, before = threads() + 1] {
    sigset_t all;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
    for (const int signal : {SIGTERM, SIGHUP}) {
      while (!initialised.load() && threads() <= before) std::this_thread::yield();
      if (initialised.load()) break;
      ::kill(::getpid(), signal);
      if (threads() > before) sentDuringSetUp.fetch_add(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  Tv8Platform platform = {};
  const uint8_t result = v8_init(&platform);
  initialised.store(true);
  sender.join();

  EXPECT_EQ(result, 1);
  // The set-up takes far longer than the signals' 20 ms.
  EXPECT_GE(sentDuringSetUp.load(), 1);
  EXPECT_EQ(HandlerOf(SIGTERM), reinterpret_cast<void*>(&Take));
  EXPECT_EQ(HandlerOf(SIGHUP), reinterpret_cast<void*>(SIG_IGN));
  // The SIGTERM reached the host's handler once the set-up had ended.
  EXPECT_EQ(g_taken.load(), 1);
  v8_cleanup();
}

}  // namespace
