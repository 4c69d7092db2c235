// IDirectJsonRead: answered by a class that reads its usual JSON documents straight from
// the text, faster than the general walk over the parsed tree. The reader of the JSON form
// offers the text to it first; a text of another shape is read the general way.
#pragma once

#include <string_view>

#include "common/base/base_interface.h"

namespace velmoran {

class IDirectJsonRead : public virtual IInterface {
public:
  // Reads the document into the object with the same result as the general way. False,
  // with the object untouched, for a text it does not read this way (another shape, or
  // any fault: the general way then reads it and reports what it finds).
  virtual bool _ReadJsonText(std::string_view text) = 0;
};

}  // namespace velmoran
