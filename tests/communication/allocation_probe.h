// Test helper: the largest single allocation that this thread makes while a probe lives,
// to show that a reader's memory follows the bytes that arrived and not a length a peer
// announced. Under a sanitizer the allocator's hook counts; otherwise the test
// executable's operator new does.
#pragma once

#include <cstddef>

namespace velmoran::testing {

class AllocationProbe {
public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // The largest allocation in bytes since the probe was made.
  size_t Largest() const;
};

}  // namespace velmoran::testing
