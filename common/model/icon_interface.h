// The icons of the session: the records of "SYS$ICON" as data classes, saved searches, the
// user-interface model and the commands see them. The session answers no icon list until that
// list is built; every caller treats a missing list as a list without icons. The interfaces
// stand in the class model, so that a data class (IDataClass) names its icon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/variant.h"

namespace velmoran {

// {0B8E7C52-6D1F-4F0A-8C77-2E5A9D41C3B7}
inline constexpr const char* IID_IIcon = "{0B8E7C52-6D1F-4F0A-8C77-2E5A9D41C3B7}";

class IIcon : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
  // The file extension of the image.
  virtual std::string Format() = 0;
  // The image bytes as a byte array; null or unassigned when the icon has no image.
  virtual Variant IconData() = 0;
  // The icon's place in the user interface's image list; -1 while it has none (an icon
  // that no image list shows).
  virtual int32_t IconIndex() { return -1; }
};

// {6F3A2D18-94B7-4E5C-A1D0-7B8C5E2F9034}
inline constexpr const char* IID_IIconList = "{6F3A2D18-94B7-4E5C-A1D0-7B8C5E2F9034}";

class IIconList : public virtual IBaseInterface {
public:
  // The icon of that name, compared without regard to case; null when there is none.
  virtual RefPtr<IIcon> GetByName(const std::string& name) = 0;
  // The names of all icons, in the list's order.
  virtual std::vector<std::string> Names() = 0;
};

}  // namespace velmoran
