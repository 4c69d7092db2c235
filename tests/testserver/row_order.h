// The order of the rows a record read answers: by the read's "sort", an array of items with
// "field" and "sort" ("asc" or "desc", any case), the first item deciding first. Values
// compare as numbers when both are JSON numbers, as texts without their quotes when both
// are texts, else by their JSON (dates in their wire form by their time); a row without
// the field, or with null, comes first. Rows keep their order where the items do not decide. No "sort", or one of another form, keeps the order.
#pragma once

#include <vector>

#include "testserver/record_store.h"

namespace velmoran::testserver {

struct RequestRecord;

void SortRows(const RequestRecord& request, std::vector<StoredRow>& rows);

}  // namespace velmoran::testserver
