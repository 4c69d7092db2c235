// Which storage of its data class a read row came from. The server names the storage of
// each block of rows it answers; an empty name stands for the class's primary storage.
#pragma once

#include <string>

#include "common/base/interfaced_object.h"
#include "common/query/storage_interface.h"

namespace velmoran {

class TDataClass;

// The storage of the data class that the source name names, the names compared without
// regard to case: the primary storage (the first working one) for an empty name or the
// primary's own name, otherwise the archive storage of that name; null when the class has
// none of them.
RefPtr<IStorage> StorageOfSource(TDataClass& dataClass, const std::string& source);

}  // namespace velmoran
