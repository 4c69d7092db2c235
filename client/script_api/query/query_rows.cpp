/*
 * Lists the query script classes as table rows and supplies the fixed TypeScript text declared for
 * them. A row ties a script name to its native type, to the function that registers its members
 * and, except for TransactionScope, to a function that gives its declaration text. The interfaces
 * describe the plain objects that scripts may pass in place of separate arguments, so their member
 * names must stay in step with those read in query_values_js.cpp.
 */
#include "client/script_api/query/query_rows.h"

#include "client/script_api/chain/interface_declarations.h"
#include "client/script_api/query/query_js.h"
#include "client/script_api/query/query_values_js.h"
#include "client/script_api/session/transaction_scope_js.h"
#include "client/session/script_objects/transaction_scope.h"

namespace velmoran {

namespace {

// NewQueryParameter reads exactly these four names; a member renamed here alone would still
// compile in scripts but be ignored there.
std::string QueryParameterDeclaration(const TClassTemplate&) {
  return FixedInterface({"declare interface QueryParameterIntf {", "  name?: string | __field | __class;",
                         "  operator?: WhereOperator;            ", "  value?: any;",
                         // The last member has no ";": none is needed before the closing brace.
                         "  values?: AttributeValueArray | any[] | ((p: QueryParameter)=> (AttributeValueArray | any[]))"});
}

// A missing "sorting" is allowed because IsSortingItem then takes "asc".
std::string SortingDeclaration(const TClassTemplate&) {
  return FixedInterface(
      {"declare interface SortingIntf {", "  field?: string | __field | __class;", "  sorting?: SortingOrder;"});
}

std::string GroupingDeclaration(const TClassTemplate&) {
  return FixedInterface({"declare interface GroupingIntf {", "  field?: string | __field | __class;"});
}

// Of these, only "field" is needed for IsSummaryItem to answer an item; kind and position have
// defaults there.
std::string SummaryDeclaration(const TClassTemplate&) {
  return FixedInterface({"declare interface SummaryIntf {", "  field?: string | __field | __class;",
                         "  kind?: SummaryKind;", "  position?: number;", "  format?: string;"});
}

// NewFilter unpacks these three names and then treats them like its separate arguments.
std::string FilterDeclaration(const TClassTemplate&) {
  return FixedInterface({"declare interface FilterIntf {", "  field?: string | __field | __class;",
                         "  operator?: WhereOperator;", "  value?: any;"});
}

// The type that `having` answers, which nothing else declares: the query itself.
std::string QueryDeclaration(const TClassTemplate&) { return "declare type __QueryHaving<Ts> = __Query<Ts>;\r\n\r\n"; }

}  // namespace

// Parameter has no plain object form, so its row uses the general PlainGeneratedInterface instead
// of a fixed text.
std::vector<TScriptClassRow> QueryClassRows() {
  return {
      {"TransactionScope", "", &kNative<TTransactionScopeJS>, &RegisterTransactionScopeChain},
      {"__query", "", &kNative<TQuery>, &RegisterQueryChain, &QueryDeclaration},
      {"QueryParameter", "", &kNative<TQueryParameter>, &RegisterQueryParameterChain, &QueryParameterDeclaration},
      {"Parameter", "", &kNative<TParameter>, &RegisterParameterChain, &PlainGeneratedInterface},
      {"Sorting", "", &kNative<TSortingItem>, &RegisterSortingChain, &SortingDeclaration},
      {"Grouping", "", &kNative<TGroupingItem>, &RegisterGroupingChain, &GroupingDeclaration},
      {"Summary", "", &kNative<TSummaryItem>, &RegisterSummaryChain, &SummaryDeclaration},
      {"Filter", "", &kNative<TFiltering>, &RegisterFilterChain, &FilterDeclaration},
  };
}

}  // namespace velmoran
