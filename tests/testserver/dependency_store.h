// The test server's class dependencies: the records of "SYS$DEPENDENCY" kept by the record
// store, each seen from its owning class (CLASS_NAME) in one direction (DEPEND_RELATION: 0
// the classes it depends on, 1 the classes that depend on it). The dependency store
// answers:
//  - "/dataclass/dependency/read": the rows whose CLASS_NAME and DEPEND_RELATION are the
//    request's, in the order of their IDs, as one data frame;
//  - "/dataclass/dependency/edit": sets LABEL, JS, REF_TYPE and POS of the row of the same
//    class, field, other class, other field and relation; an unknown row is an error.
// Not synchronised: the server calls it under its own lock.
#pragma once

#include "testserver/store.h"

namespace velmoran::testserver {

inline constexpr const char kDependencyClass[] = "SYS$DEPENDENCY";

class DependencyStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;
};

}  // namespace velmoran::testserver
