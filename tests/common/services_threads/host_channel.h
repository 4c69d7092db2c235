// The host's side of a command channel in the listener's tests: the shared block and the
// two semaphores made under a name no other test run uses, unlinked at the end.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "common/services/command_channel.h"
#include "platform/named_semaphore.h"
#include "platform/named_shared_memory.h"

namespace velmoran::testing {

inline std::string UniqueChannel() {
  static std::atomic<int> next{0};
  return "velmoran-listener-" + std::to_string(getpid()) + "-" + std::to_string(next++);
}

struct THostChannel {
  std::string name = UniqueChannel();
  TNamedSharedMemory block = TNamedSharedMemory::Create(name, kSharedDataSize);
  TNamedSemaphore command = TNamedSemaphore::Create(name + "Command");
  TNamedSemaphore result = TNamedSemaphore::Create(name + "Result");
  ~THostChannel() {
    TNamedSharedMemory::Unlink(name);
    TNamedSemaphore::Unlink(name + "Command");
    TNamedSemaphore::Unlink(name + "Result");
  }
  uint8_t Status() const { return block.Data()[kChannelStatusOffset]; }
};

}  // namespace velmoran::testing
