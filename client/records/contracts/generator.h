// IGenerator: a sequence generator of the server (a record of "SYS$GENERATOR") as records
// draw values from it. The session keeps one per generator; its script object, an instance
// of the generator's script class under the global `generators`, is made by the first
// record that draws and then shared by every record.
#pragma once

#include <string>

#include "common/base/base_interface.h"

namespace velmoran {

class Tv8JsObject;

// {6E2B9A41-3C57-4D0E-8F19-7A2C5B0D9E63}
inline constexpr const char* IID_IGenerator = "{6E2B9A41-3C57-4D0E-8F19-7A2C5B0D9E63}";

class IGenerator : public virtual IBaseInterface {
public:
  // The generator's NAME.
  virtual std::string GetName() = 0;
  // The script object kept for the generator; null until set.
  virtual RefPtr<Tv8JsObject> GetJsObject() = 0;
  // Lets go of the previous object, keeps the new one and makes it strong.
  virtual void SetJsObject(Tv8JsObject* object) = 0;
};

}  // namespace velmoran
