/*
 * Copies by double dispatch: Assign hands the work to the source's AssignTo, whose base version
 * raises for a pair without an override.
 */
#include "common/base/persistent.h"

namespace velmoran {

void TPersistent::Assign(TPersistent* source) {
  if (source) {
    source->AssignTo(this);
    return;
  }
  throw EConvertError("Cannot assign a nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* dest) {
  throw EConvertError("Cannot assign a " + ClassName() + " to a " +
                      (dest ? dest->ClassName() : std::string("nil")));
}

}  // namespace velmoran
