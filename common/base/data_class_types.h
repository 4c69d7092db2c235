// The kinds of dependency between data classes and the two directions a dependency is read
// in. Their text forms are registered with the other shared enumerations (common/base/types.h).
#pragma once

#include <cstdint>

namespace velmoran {

struct TDataClassTypes {
  enum class DependencyType : uint8_t {
    LookupDependency,
    MasterDetailDependency,
    BaseClassDependency,
    DerivedClassDependency,
  };
  enum class DependencyRelation : uint8_t { IDependOnClasses, ClassesDependOnMe };
};

}  // namespace velmoran
