// The query value script classes: Parameter (a named value), QueryParameter (a parameter
// bound into a query condition), Sorting, Grouping and Summary (sort, group and summary
// items) and Filter (one filter condition), each a thin face over the shared model's item.
// Their constructors take a field name, a `__field` object, a plain script object naming the
// item's parts, or (sorting, grouping, summary) an existing item, which comes back as it is.
//
// The recognisers take a script value as an item: an item object as it is; a plain object
// with a "field" that is a text or a `__field` as a new item (sorting "asc", summary "sum"
// at the "footer" unless the object says otherwise), with count 0 (New<T>) for the caller
// to take; anything else answers null.
//
// Threads: the context's thread.
#pragma once

#include "common/base/variant.h"
#include "common/model/filtering.h"
#include "common/model/grouping.h"
#include "common/model/parameters.h"
#include "common/model/sorting.h"
#include "common/model/summary.h"
#include "common/query/query_parts.h"

namespace velmoran {

class Tv8Engine;
class TClassFieldJS;

struct TSortingItemHelper {
  // The item, or null for false, in place of a Boolean with an out item: the same answer.
  static TSortingItem* IsSortingItem(const Variant& value);
};
struct TGroupingItemHelper {
  // The item, or null for false, in place of a Boolean with an out item: the same answer.
  static TGroupingItem* IsGroupingItem(const Variant& value);
};
struct TSummaryItemHelper {
  // The item, or null for false, in place of a Boolean with an out item: the same answer.
  static TSummaryItem* IsSummaryItem(const Variant& value);
};
// A new filter (count 0) of the operator and value for the field: a class field, a `__field`
// (its class field's name), a text, or a plain object naming field, operator and value.
struct TFilterJS {
  static TFiltering* NewFilter(const Variant& field, const Variant& op, const Variant& value);
};

void RegisterParameterChain(Tv8Engine& engine);
void RegisterQueryParameterChain(Tv8Engine& engine);
void RegisterSortingChain(Tv8Engine& engine);
void RegisterGroupingChain(Tv8Engine& engine);
void RegisterSummaryChain(Tv8Engine& engine);
void RegisterFilterChain(Tv8Engine& engine);

}  // namespace velmoran
