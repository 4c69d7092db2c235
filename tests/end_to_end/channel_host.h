// A hosting program of the command channel (-apprunner <channel>) in the end-to-end tests.
// It makes the shared block and the two named semaphores itself, with the plain POSIX
// calls a host of its own would use, writes each command into the block by the byte
// layout, signals "<name>Command" and reads the answer after "<name>Result". The objects
// are unlinked at the end.
#pragma once

#include <semaphore.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <future>
#include <string>

#include "end_to_end/spawned_process.h"

namespace velmoran::test {

inline constexpr size_t kChannelBlockSize = 573456;
enum : uint8_t { kArgsInMemory = 1, kArgsInFile = 2, kNeedMeta = 4, kNeedResult = 8, kNeedError = 16 };
inline constexpr uint8_t kWantAll = kNeedMeta | kNeedResult | kNeedError;

struct TAnswer {
  bool signalled = false;
  int status = -1;
  std::string result, meta;
};

class THost {
public:
  // The objects with the mode, given to `owner` (another user than this one needs root).
  explicit THost(mode_t mode = 0600, uid_t owner = geteuid());
  ~THost();
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;

  const std::string& Name() const { return fName; }

  // Waits for the result signal while the program runs; false when it ended without one.
  bool WaitForResult(const std::future<TProcessResult>& run);
  // Writes the command (ASCII texts) and signals it; the answer after the result signal.
  TAnswer Send(const std::future<TProcessResult>& run, const std::string& command, uint8_t flags,
               const std::string& args = "");
  TAnswer Answer(const std::future<TProcessResult>& run);
  // Writes the command and signals it, without waiting for the answer.
  void Post(const std::string& command, uint8_t flags, const std::string& args = "");
  // Cuts the object of the semaphore "<name><suffix>" ("Command", "Result") to 0 bytes; this
  // host no longer uses it (waiting for an answer then is the caller's to avoid).
  void CutSemaphore(const std::string& suffix);
  // Shrinks the block to `size` bytes (this host's mapping goes) and signals a command.
  void ShrinkAndSignal(off_t size);

private:
  static inline int sCount = 0;
  std::string fName;
  uint8_t* fBlock = nullptr;
  sem_t* fCommand = SEM_FAILED;
  sem_t* fResult = SEM_FAILED;
};

}  // namespace velmoran::test
