// Rows as the data frames the client reads: the binary form of the project's tabular data
// (TData). Kept apart from the server library, which speaks the protocol without the
// client's model.
#pragma once

#include <string>
#include <vector>

#include "testserver/record_store.h"

namespace velmoran::testserver {

// A binary tabular frame with the given fields and one row of texts (none when empty).
std::string DataFrame(const std::vector<std::string>& fields, const std::vector<std::string>& row);
// A binary tabular frame of the store's rows (texts, numbers, booleans, null and dates):
// the fields of every row, "ID" first, in the order they first appear; the frame names the
// archive storage of its first row (RowStorage), whose storage field it leaves out.
std::string EncodeRows(const std::vector<StoredRow>& rows);

}  // namespace velmoran::testserver
