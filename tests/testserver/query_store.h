// The test server's query and SQL requests, answered from the record store:
//  - "/record/query/select" reads the query object of "select" (its JSON as the client
//    sends it, parsed here on its own): "from" names the classes (a table is a class of the
//    record store, under its alias or its name); joined tables are matched on their "joinOn"
//    equalities ("and" binds; a left outer join keeps unmatched rows); "where" items compare
//    a column with a value or, with the flag "Field", with another column (equal, not equal,
//    greater/less (or equal), containing, like, starts with, ends with, null, not null; binds
//    "and", "or", "and not", "or not", "not"); "order" sorts by columns ("asc"/"desc");
//    "offset", "limit" and "distinct" apply; "fields" give the columns of the answer, each
//    named by its alias or its name ("*" gives every column of the table). Tables that are
//    not classes of the store (the rights views, the access lists) take no part. Brackets,
//    sub-queries, grouping and aggregates are refused with an error naming them.
//  - "/record/query/runsql" runs "select <columns or *> from <class>" on the store; any
//    other statement is refused.
// The answer is one data frame of the record store's row encoder.
// Not synchronised: the server calls it under its own lock.
#pragma once

#include "testserver/store.h"

namespace velmoran::testserver {

class QueryStore : public Store {
public:
  bool Serves(const RequestRecord& request) const override;
  StoreAnswer Answer(const RequestRecord& request, const StoreContext& context) override;
};

}  // namespace velmoran::testserver
