// IRecordPart: a part that a record hands out and keeps (its files, its versions, its notes),
// pointing back at the record without counting it: the record holds the part, and a count back
// would keep both forever. A script may keep the part after it let go of the record: the
// record's destructor tells each part first, and the part then answers RecordGoneError where
// it needs its record, instead of reaching freed memory.
//
// Threads: the record's (RecordGone runs in the record's destructor).
#pragma once

#include <string>

#include "common/base/base_interface.h"

namespace velmoran {

class IRecordPart : public virtual IBaseInterface {
public:
  // The record is going: forget it, and have the part's own parts forget it too.
  virtual void RecordGone() noexcept = 0;
};

// The record is gone (or was set so) when this part's pointer to it is null and the flag is
// set; raises Exception "The record of this <what> is gone: keep the record while its <what>
// is in use." naming the part.
[[noreturn]] void RecordGoneError(const std::string& what);

}  // namespace velmoran
