// An interface that only counts its references, for tests of the values that hold one.
#pragma once

#include <cstdint>

#include "common/base/base_interface.h"

namespace velmoran::testing_support {

class CountedThing : public virtual IInterface {
public:
  int32_t _AddRef() noexcept override { return ++fCount; }
  int32_t _Release() noexcept override { return --fCount; }
  int32_t fCount = 0;
};

}  // namespace velmoran::testing_support
