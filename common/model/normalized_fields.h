// The normalized field list of a data class: the flat list of every column its records
// and queries work with - the base classes' columns, the class's own fields with their
// lookups flattened, and the system columns the server keeps for versioned document
// classes and for classes whose user access is monitored.
#pragma once

#include "common/model/class_fields.h"
#include "common/model/data_class_interface.h"

namespace velmoran {

// A new list named after the class, owned by the caller (counted when countReference).
// The version columns VER..MINOR are added once, by the first document class of a
// hierarchy, with that class as their source; the access columns ACSUSR, ACSDAT, ACSSTAT
// once for a monitored class, with the source "<root class>$A".
TClassFields* CreateNormalizedFields(IDataClass* dataClass, bool countReference);

}  // namespace velmoran
