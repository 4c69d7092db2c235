// The localisation table of one object (a data class): its texts in the session's
// language. The data class answers none until the localisations are read from the server.
#pragma once

#include <string>

#include "common/base/base_interface.h"

namespace velmoran {

class IObjectLocalization : public virtual IBaseInterface {
public:
  // The translation of the text; the text itself when there is none.
  virtual std::string Get(const std::string& text) = 0;
};

}  // namespace velmoran
