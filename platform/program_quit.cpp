#include "platform/program_quit.h"

#include <atomic>

namespace velmoran {

namespace {

// Bit 32 marks a request, the low 32 bits hold its exit code; 0 while nothing asked.
constexpr int64_t kRequested = int64_t{1} << 32;
std::atomic<int64_t> gQuit{0};

}  // namespace

void RequestProgramQuit(int32_t exitCode) noexcept { gQuit.store(kRequested | static_cast<uint32_t>(exitCode)); }

bool ProgramQuitRequested(int32_t* exitCode) noexcept {
  const int64_t value = gQuit.load();
  if (value == 0) return false;
  if (exitCode) *exitCode = static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFF));
  return true;
}

}  // namespace velmoran
