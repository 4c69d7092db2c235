// The interfaces that the session and transaction contracts name, declared ahead: the
// contracts only pass them along (as pointers and counted references in their operations),
// so they need no more than the name. This header includes nothing of the project above
// common/base; a unit that calls an operation of one of them, or holds one by value,
// includes the header that specifies it:
//   IData            common/model/data_interface.h
//   IDataClass       common/model/data_class_interface.h
//   IClassMetadatas  common/model/class_definition.h
//   ILogAttributes   common/model/attributes.h
//   IQuery           common/query/query_interfaces.h
//   ISchema, ISchemaVerifies  common/query/schema_interfaces.h
//   IStorage         common/query/storage_interface.h
#pragma once

#include "common/base/base_interface.h"
#include "common/base/types.h"  // TStorageType

namespace velmoran {

class IData;
class IDataClass;
class IClassMetadatas;
class ILogAttributes;
class IQuery;
class ISchema;
class ISchemaVerifies;
class IStorage;

}  // namespace velmoran
