// What an export of records writes beside each record's own values: the files of a
// document record, and the records of its detail lists (each in a folder named after the
// detail's data class). As a set, dreoExportFiles is bit 1 and dreoExportDetails bit 2.
#pragma once

#include <cstdint>

#include "common/base/enum_type_info.h"

namespace velmoran {

enum TDataRecordExportOption : uint8_t { dreoExportFiles, dreoExportDetails };
VELMORAN_ENUM_NAMES(TDataRecordExportOption, "dreoExportFiles", "dreoExportDetails");
using TDataRecordExportOptions = TSet<TDataRecordExportOption>;

}  // namespace velmoran
