// Catalogue rows: data classes, dependencies and class storages.
#include "communication/catalogue_cases.h"
#include "communication/served_session.h"

namespace velmoran::test {

std::vector<TCatalogueCase> DataClassCases() { return {}; }

}  // namespace velmoran::test
