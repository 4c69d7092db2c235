// The interfaces of the parts a query is assembled from: for each part a reader, through
// which the executing side walks the query and cannot change it, and a building interface.
// The building interfaces of the FROM predicates and of the where tree carry the chaining
// operations; the others only mark the part as one that can be changed from outside.
//
// The parts answer each other as plain pointers: a part belongs to its query and lives as
// long as the query holds it. The part classes (query_parts.h, query.h) answer their own
// class where an operation answers a part, so that code holding the class keeps the class.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/base_interface.h"
#include "common/base/variant.h"
#include "common/model/condition.h"

namespace velmoran {

class IQuery;
using TWhereFlags = TConditionValue::Flags;

// ---- FROM entries -------------------------------------------------------------------------

class IQueryFromJoinOnPredicateReader : public virtual IBaseInterface {
public:
  virtual std::string Bind() = 0;
  virtual std::string Left() = 0;
  virtual std::string Right() = 0;
};
class IQueryFromJoinOnPredicate : public virtual IBaseInterface {};

class IQueryFromJoinOnReader : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  virtual IQueryFromJoinOnPredicateReader* Get(int32_t index) = 0;
};
// Each operation appends one predicate and answers the list, so that calls chain.
class IQueryFromJoinOn : public virtual IBaseInterface {
public:
  virtual IQueryFromJoinOn* On(const std::string& left, const std::string& right, const std::string& bind) = 0;
  virtual IQueryFromJoinOn* Not(const std::string& left, const std::string& right) = 0;
  virtual IQueryFromJoinOn* And(const std::string& left, const std::string& right) = 0;
  virtual IQueryFromJoinOn* AndNot(const std::string& left, const std::string& right) = 0;
  virtual IQueryFromJoinOn* Or(const std::string& left, const std::string& right) = 0;
  virtual IQueryFromJoinOn* OrNot(const std::string& left, const std::string& right) = 0;
};

class IQueryFromReader : public virtual IBaseInterface {
public:
  virtual std::string Table() = 0;
  virtual std::string Alias() = 0;
  // The predicate list; null for an entry without join type (the first of a query).
  virtual IQueryFromJoinOnReader* Join() = 0;
  virtual std::string JoinType() = 0;
};
class IQueryFrom : public virtual IBaseInterface {};

class IQueryFromsReader : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  virtual IQueryFromReader* ByIndex(int32_t index) = 0;
};
class IQueryFroms : public virtual IBaseInterface {};

// ---- Select fields ------------------------------------------------------------------------

class IQuerySelectFieldReader : public virtual IBaseInterface {
public:
  virtual std::string Table() = 0;
  virtual std::string Name() = 0;
  virtual std::string Alias() = 0;
  virtual std::string Aggregate() = 0;
};
class IQuerySelectField : public virtual IBaseInterface {};

class IQuerySelectFieldsReader : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  virtual IQuerySelectFieldReader* ByIndex(int32_t index) = 0;
};
class IQuerySelectFields : public virtual IBaseInterface {};

// ---- Order by, group by -------------------------------------------------------------------

class IQueryOrderByFieldReader : public virtual IBaseInterface {
public:
  virtual std::string Field() = 0;
  virtual std::string Sort() = 0;
};
class IQueryOrderByField : public virtual IBaseInterface {};

class IQueryOrderByReader : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  virtual IQueryOrderByFieldReader* ByIndex(int32_t index) = 0;
};
class IQueryOrderBy : public virtual IBaseInterface {};

class IQueryGroupByFieldReader : public virtual IBaseInterface {
public:
  virtual std::string Field() = 0;
};
class IQueryGroupByField : public virtual IBaseInterface {};

class IQueryGroupByReader : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  virtual IQueryGroupByFieldReader* ByIndex(int32_t index) = 0;
};
class IQueryGroupBy : public virtual IBaseInterface {};

// ---- Target tables and their values -------------------------------------------------------

class IQueryValueReader : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
  // A copy of the value; PValue reads it in place.
  virtual Variant Value() = 0;
  virtual const Variant* PValue() = 0;
};
class IQueryValue : public virtual IBaseInterface {
public:
  virtual std::string Name() = 0;
  virtual Variant Value() = 0;
  virtual const Variant* PValue() = 0;
};

class IQueryValuesReader : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  virtual IQueryValueReader* ByIndex(int32_t index) = 0;
  // The first value of that name (ASCII letters without regard to case), or null.
  virtual IQueryValueReader* ByName(const std::string& field) = 0;
};
class IQueryValues : public virtual IBaseInterface {};

class IQueryTableReader : public virtual IBaseInterface {
public:
  virtual std::string Table() = 0;
  virtual std::string Alias() = 0;
  virtual IQueryValuesReader* Values() = 0;
};
class IQueryTable : public virtual IBaseInterface {
public:
  virtual std::string Table() = 0;
  virtual std::string Alias() = 0;
  virtual IQueryValuesReader* Values() = 0;
};

class IQueryTablesReader : public virtual IBaseInterface {
public:
  virtual int32_t Count() = 0;
  virtual IQueryTableReader* ByIndex(int32_t index) = 0;
};
class IQueryTables : public virtual IBaseInterface {};

// ---- Where tree ---------------------------------------------------------------------------

// Building a where or having tree node by node. The bind words set the pending bind of the
// node's level; Where, WhereExists and Having append a child and answer this node;
// OpenBracket answers the new bracket, CloseBracket its parent.
//
// Its identifier is the same text as IOnServerMessage's: code recognises a node by its C++
// type (dynamic_cast), never by identifier.
class IQueryWhere : public virtual IBaseInterface {
public:
  virtual IQueryWhere* Not() = 0;
  virtual IQueryWhere* And() = 0;
  virtual IQueryWhere* AndNot() = 0;
  virtual IQueryWhere* Or() = 0;
  virtual IQueryWhere* OrNot() = 0;
  virtual IQueryWhere* OpenBracket() = 0;
  virtual IQueryWhere* CloseBracket() = 0;
  virtual IQueryWhere* Where(const std::string& field, TConditionOperator op, const Variant& value,
                             TWhereFlags flags) = 0;
  virtual IQueryWhere* WhereExists(IQuery* query) = 0;
  virtual IQueryWhere* Having(const std::string& field, TConditionOperator op, const Variant& value,
                              TWhereFlags flags) = 0;
};

}  // namespace velmoran
