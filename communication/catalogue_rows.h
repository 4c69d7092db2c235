// The rows of the request catalogue beyond transactions, records and data classes, one
// function per request group, each in its own source file (catalogue_rows_*.cpp). The
// catalogue (communication/request_catalogue.cpp) appends them to its own rows.
#pragma once

#include <vector>

#include "communication/request_catalogue.h"

namespace velmoran {

// The short names the row files write their rows with.
namespace catalogue_rows {
using R = TSendRule;
using M = TResultRule;
using F = TFrameRule;
using Q = TRequestID;
using enum TCatalogueOp;
}  // namespace catalogue_rows

// Storages, generators and application runners.
std::vector<TCatalogueRow> StorageRows();
// Documents and their files.
std::vector<TCatalogueRow> DocumentRows();
// Saved searches, grantees, rights on objects, remarks, settings, statistics and messages.
std::vector<TCatalogueRow> GranteeRows();

}  // namespace velmoran
