// The script class `__query` over TQuery (common/query/query.h): the fluent query of
// scripts. Scripts never construct it: `__class` (records/data_class_js.h) makes the query
// in the session's scope transaction (or a new one), keeps its own wrapper in the query and
// hands it out; the start-up script derives `__Query` from it with the public joins.
//
// TQueryJS holds the routines behind the members. Field arguments are a text, taken as the
// column text verbatim, or a `__field` object (TClassFieldJS), whose column text is its
// source, "." and its database name, with the class alias forced when the field's class is
// not the query's root class. Refused arguments raise script errors with the system's own
// messages; a second `values`, and a select on a query without its `__class`, are script
// errors too.
//
// The select (query_select.cpp) loads one class without aliases into that class's own
// record list; aliases give a list of a temporary "<class>_aliased_<key>" class derived
// from the root class; fields of several classes give a read-only list of a temporary
// "<class>_anonymous_<key>" class made from the columns of the first data block
// (client/session/script_objects/temporary_data_class.h).
//
// Threads: the context's thread. selectAsync and selectDistinctAsync take the selection and
// add the query's select list there, run only the server's read on the task pool, and make
// the list (and any temporary class) back on the context's thread; two on one query run one
// after another. The read sends a copy of the query taken at the call, so a script may change
// the query (a condition, an order, a parameter) while a select of it is under way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/records/list/data_records.h"
#include "client/script_api/records/class_field_js.h"
#include "client/script_api/records/data_class_js.h"
#include "common/query/query.h"

namespace velmoran {

class Tv8Context;
class Tv8Engine;

struct TQueryJS {
  // The `__field` a value holds; null otherwise.
  static TClassFieldJS* AsField(const Variant& value);
  // Whether the field's class alias is forced in this query (its class is not the root).
  static bool ForceAlias(TQuery* query, TClassFieldJS* field);
  // source "." name, for conditions.
  static std::string ConditionText(TQuery* query, TClassFieldJS* field);
  // The output name: alias, else the parent's alias-or-name "_" name, else the name.
  static std::string OutputName(TClassFieldJS* field);
  // source "." output name, for sorting and grouping.
  static std::string SortText(TQuery* query, TClassFieldJS* field);
  // The lookup joins for the field and its parents, from the root of the chain outwards.
  static void EnsureLookupJoins(TQuery* query, TClassFieldJS* field);

  static void _where(TQuery* query, const Variant& field, int32_t op, const Variant& value, bool caseIns);
  static void _having(TQuery* query, const Variant& field, int32_t op, const Variant& value, bool caseIns);
  // The sub-query is a query, or a condition level of one (the query that owns the level).
  static void _where_exists(TQuery* query, const Variant& subQuery);
  static void _join(TQuery* query, const Variant& dataClass, const std::string& kind);
  static void _join_on(TQuery* query, const Variant& left, const Variant& right, const std::string& bind);
  static void _order(TQuery* query, const Variant& field, const Variant& order);
  static void _group(TQuery* query, const Variant& field);
  static void _update(TQuery* query, const std::vector<Variant>& fields);
  static void _values(TQuery* query, const std::vector<Variant>& values);
  static void _delete(TQuery* query);
  // The select of scripts (query_select.cpp); `context` is that of the calling script.
  static RefPtr<TDataRecords> _select(Tv8Context* context, TQuery* query, const std::vector<Variant>& fields,
                                      bool distinct);
  // The asynchronous select: its steps (selectAsync, selectDistinctAsync of queries and of
  // data classes).
  static TAsyncSteps<RefPtr<TDataRecords>> _select_async(Tv8Context* context, TQuery* query,
                                                          const std::vector<Variant>& fields, bool distinct);

private:
  struct TSelectPlan;
  static TSelectPlan PlanSelect(Tv8Context* context, TQuery* query, const std::vector<Variant>& fields);
  static RefPtr<TDataRecords> SelectedList(const TSelectPlan& plan, const TQueryDataArray& data);
};

void RegisterQueryChain(Tv8Engine& engine);

}  // namespace velmoran
