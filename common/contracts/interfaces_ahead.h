// Interfaces that the session and transaction contracts use before the units that
// specify them exist: declared ahead as bare interface types (with their identifiers
// where they have one). When a unit that specifies one of them arrives, it takes the
// declaration over into its own header (with its operations and real parent) and this
// header includes that header instead.
#pragma once

#include <string>

#include "common/base/base_interface.h"
#include "common/base/types.h"  // TStorageType
#include "common/model/attributes.h"            // ILogAttributes
#include "common/model/class_definition.h"      // IClassMetadatas
#include "common/model/data_class_interface.h"  // IDataClass
#include "common/model/data_interface.h"        // IData

namespace velmoran {

// The query builder lives in the query layer above (common/query/query_interfaces.h);
// the contracts only hand it out, so they name it without its operations. Code that holds
// or calls a query includes that header.
class IQuery;

// The schema and storage model lives in the query layer as well
// (common/query/schema_interfaces.h, common/query/storage_interface.h); the contracts only
// pass its objects along.
class ISchema;
class ISchemaVerifies;
class IStorage;

}  // namespace velmoran
