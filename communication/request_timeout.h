// TRequestTimeout: the time a server's response may take, in milliseconds (0: no limit).
// There is one for the whole process (TRequestTimeout::Process): every connection waits as
// long, and an administrator's login lifts the limit for all of them. The connections and the
// sessions over them are handed the holder they read and write; a test hands its own.
//
// Threads: read and written from any thread (atomic).
#pragma once

#include <atomic>

namespace velmoran {

class TRequestTimeout {
public:
  static constexpr int kDefaultMilliseconds = 300000;

  int Milliseconds() const noexcept { return fMilliseconds.load(); }
  void SetMilliseconds(int milliseconds) noexcept { fMilliseconds.store(milliseconds); }

  // The process's one.
  static TRequestTimeout& Process() noexcept;

private:
  std::atomic<int> fMilliseconds{kDefaultMilliseconds};
};

}  // namespace velmoran
