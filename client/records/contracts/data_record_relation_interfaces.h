// The interfaces by which a record's relations and relation sets are known: a relation of a
// record to a list of related records, its two kinds (detail and lookup), and a record's set
// of relations. They carry no operations and no identifier; a caller asks an object for one
// of them (dynamic_cast) to learn what it is. What a list asks of its relation is
// IMasterRecordRelation (master_record_relation.h).
#pragma once

#include "common/base/base_interface.h"

namespace velmoran {

class IDataRecordRelation : public virtual IBaseInterface {};
class IDataRecordDetailRelation : public virtual IDataRecordRelation {};
class IDataRecordLookupRelation : public virtual IDataRecordRelation {};
class IDataRecordRelations : public virtual IBaseInterface {};

}  // namespace velmoran
