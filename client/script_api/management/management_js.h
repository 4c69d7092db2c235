// The native class of the script class Management: statics only.
#pragma once

#include "common/base/v8_object.h"

namespace velmoran {

class TManagementJS : public Tv8Object {
public:
  TManagementJS() = delete;
};

}  // namespace velmoran
