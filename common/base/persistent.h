// TPersistent: the base of objects that can copy their content from one another
// (Assign / AssignTo). A class that knows how to take the content of another overrides
// Assign; one that knows how to give its content away overrides AssignTo.
#pragma once

#include "common/base/base_interface.h"
#include "platform/exception.h"

namespace velmoran {

class TPersistent : public TObject {
public:
  // Copies the content of source into this object: asks source->AssignTo(this); raises
  // EConvertError "Cannot assign a <source class> to a <this class>" when neither side
  // knows how ("nil" for a null source).
  virtual void Assign(TPersistent* source);

protected:
  virtual void AssignTo(TPersistent* dest);
};

}  // namespace velmoran
