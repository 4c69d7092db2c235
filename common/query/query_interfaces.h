// The interfaces through which the rest of the system uses a query: IQuery, the fluent
// builder that scripts and the data layer drive, and IQueryReader with IWhereReader, the
// read view that the executing transaction walks while it sends the query. TQuerySelect
// describes one entry of a select list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/base/base_interface.h"
#include "common/base/types.h"
#include "common/base/variant.h"
#include "common/contracts/interfaces_ahead.h"
#include "common/contracts/sql_texts.h"
#include "common/model/condition.h"
#include "common/model/data_class_interface.h"
#include "common/model/data_interface.h"
#include "common/model/parameters.h"
#include "common/model/sorting.h"
#include "common/query/query_part_interfaces.h"
#include "common/query/storage_interface.h"

namespace velmoran {

class TClassField;
class TClassDefinitionSQLs;
class IQueryParameters;

// {1787FC5F-1111-BBBB-BBBB-CCCCCC8148CC}
inline constexpr const char* IID_IQueryReader = "{1787FC5F-1111-BBBB-BBBB-CCCCCC8148CC}";
// {1787FC5F-1111-BBBB-BBBB-CCCCCC8136BB}
inline constexpr const char* IID_IQuery = "{1787FC5F-1111-BBBB-BBBB-CCCCCC8136BB}";
// {DA000000-D0C1-0000-0000-ABABDDD12302}: the same text as IID_IOnServerMessage; nothing looks
// a where node up by it.
inline constexpr const char* IID_IQueryWhere = "{DA000000-D0C1-0000-0000-ABABDDD12302}";

// One entry of a select list as callers describe it.
struct TQuerySelect {
  TClassField* Field = nullptr;  // not owned; may be null
  std::string FieldSource;       // table alias or table name
  std::string FieldName;
  std::string FieldAlias;
  std::string FieldAliasJS;      // the name under which scripts see the column
  std::string Function;          // aggregate function; empty for a plain column
};

inline TQuerySelect Select(TClassField* field, const std::string& source, const std::string& name,
                           const std::string& alias, const std::string& aliasJS, const std::string& function) {
  return TQuerySelect{field, source, name, alias, aliasJS, function};
}

using TQuerySelectArray = std::vector<TQuerySelect>;
using TQueryDataArray = std::vector<RefPtr<IData>>;
using TQueryStorageArray = std::vector<RefPtr<IStorage>>;

class IQueryReader;

// A node of a where or having tree as the executing side reads it.
class IWhereReader : public virtual IBaseInterface {
public:
  virtual std::string Table() = 0;
  virtual std::string Field() = 0;
  virtual TConditionOperator Condition() = 0;
  virtual Variant Value() = 0;
  virtual const Variant* PValue() = 0;
  virtual std::string Bind() = 0;
  virtual bool IsValueCaseInsensitive() = 0;
  virtual bool IsValueFieldName() = 0;
  // The node has a parent.
  virtual bool IsSubWhere() = 0;
  virtual int32_t Count() = 0;
  virtual RefPtr<IWhereReader> ByIndex(int32_t index) = 0;
  // The sub-query of an exists node; null otherwise.
  virtual RefPtr<IQueryReader> Exists() = 0;
};

// The read view of a query: its parts come as their reader interfaces, so that whoever
// executes the query reads it and cannot change it.
class IQueryReader : public virtual IBaseInterface {
public:
  // Enter and leave the query's own (recursive) critical section.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual TClassDefinitionSQLs* Sql() = 0;
  virtual bool Distinct() = 0;
  virtual IQuerySelectFieldsReader* Fields() = 0;
  virtual IQueryTablesReader* Tables() = 0;
  virtual IQueryFromsReader* From() = 0;
  virtual RefPtr<IWhereReader> Where() = 0;
  virtual RefPtr<IWhereReader> Having() = 0;
  virtual IQueryGroupByReader* GroupBy() = 0;
  virtual IQueryOrderByReader* OrderBy() = 0;
  virtual int32_t Limit() = 0;
  virtual int32_t Offset() = 0;
  // Always "ID".
  virtual std::string KeyField() = 0;
};

class IQuery : public virtual IBaseInterface {
public:
  virtual RefPtr<IQuery> Join(const std::string& table, const std::string& alias, const std::string& joinType) = 0;
  virtual RefPtr<IQuery> Join(IDataClass* dataClass, const std::string& alias, const std::string& joinType) = 0;
  virtual RefPtr<IQuery> On(const std::string& left, const std::string& right, const std::string& bind) = 0;
  virtual RefPtr<IQuery> On(const std::string& left, const std::string& right) = 0;
  virtual RefPtr<IQuery> NotOn(const std::string& left, const std::string& right) = 0;
  virtual RefPtr<IQuery> AndOn(const std::string& left, const std::string& right) = 0;
  virtual RefPtr<IQuery> AndNotOn(const std::string& left, const std::string& right) = 0;
  virtual RefPtr<IQuery> OrOn(const std::string& left, const std::string& right) = 0;
  virtual RefPtr<IQuery> OrNotOn(const std::string& left, const std::string& right) = 0;

  virtual RefPtr<IQuery> Where(const std::string& field, TConditionOperator op, const Variant& value,
                               TWhereFlags flags = {}) = 0;
  virtual RefPtr<IQuery> Where(ICondition* condition) = 0;
  virtual RefPtr<IQuery> WhereExists(IQuery* query) = 0;
  virtual RefPtr<IQuery> OpenBracket() = 0;
  virtual RefPtr<IQuery> OpenBracket(const std::string& field, TConditionOperator op, const Variant& value,
                                     TWhereFlags flags = {}) = 0;
  virtual RefPtr<IQuery> CloseBracket() = 0;
  virtual RefPtr<IQuery> Not() = 0;
  virtual RefPtr<IQuery> Not(const std::string& field, TConditionOperator op, const Variant& value,
                             TWhereFlags flags = {}) = 0;
  virtual RefPtr<IQuery> And() = 0;
  virtual RefPtr<IQuery> And(const std::string& field, TConditionOperator op, const Variant& value,
                             TWhereFlags flags = {}) = 0;
  virtual RefPtr<IQuery> AndNot() = 0;
  virtual RefPtr<IQuery> AndNot(const std::string& field, TConditionOperator op, const Variant& value,
                                TWhereFlags flags = {}) = 0;
  virtual RefPtr<IQuery> Or() = 0;
  virtual RefPtr<IQuery> Or(const std::string& field, TConditionOperator op, const Variant& value,
                            TWhereFlags flags = {}) = 0;
  virtual RefPtr<IQuery> OrNot() = 0;
  virtual RefPtr<IQuery> OrNot(const std::string& field, TConditionOperator op, const Variant& value,
                               TWhereFlags flags = {}) = 0;
  virtual RefPtr<IQuery> GroupBy(const std::string& field) = 0;
  virtual RefPtr<IQuery> OrderBy(const std::string& field, const std::string& sort) = 0;
  virtual RefPtr<IQuery> OrderBy(ISorting* sorting) = 0;
  virtual RefPtr<IQuery> Limit(int32_t count) = 0;
  virtual RefPtr<IQuery> Offset(int32_t count) = 0;
  virtual RefPtr<IQuery> Having(const std::string& field, TConditionOperator op, const Variant& value,
                                TWhereFlags flags = {}) = 0;

  virtual void PrepareSelect(const std::vector<std::string>& fields) = 0;
  virtual void PrepareSelect(const TQuerySelectArray& fields) = 0;
  virtual TQueryDataArray Select(const std::vector<std::string>& fields) = 0;
  virtual TQueryDataArray Select(const TQuerySelectArray& fields) = 0;
  virtual TQueryDataArray SelectDistinct(const std::vector<std::string>& fields) = 0;
  virtual TQueryDataArray SelectDistinct(const TQuerySelectArray& fields) = 0;
  virtual void Insert(IParameters* values) = 0;
  virtual void Insert(const std::vector<TParameterRec>& values) = 0;
  virtual void Update(IParameters* values) = 0;
  virtual void Update(const std::vector<TParameterRec>& values) = 0;
  virtual void Delete() = 0;
  virtual TSQLs SQLs() = 0;

  // Execution; in TQuery they only fail, the transaction's query sends them to the server.
  virtual TSQLs ReadSQLs() = 0;
  virtual RefPtr<IData> ReadData() = 0;
  virtual TQueryDataArray ReadDataMany() = 0;
  virtual void UpdateData() = 0;
  virtual void InsertData() = 0;
  virtual void DeleteData() = 0;
  virtual bool Exists() = 0;

  virtual TQueryStorageArray Storages() = 0;
  virtual void FromString(const std::string& text, const TQueryStorageArray& storages) = 0;
  virtual std::string ToString() = 0;
  virtual RefPtr<IDataClass> RootDataClass() = 0;
  virtual std::vector<RefPtr<IDataClass>> DataClasses() = 0;
  virtual RefPtr<IQueryParameters> Parameters() = 0;
};

}  // namespace velmoran
