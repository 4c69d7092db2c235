// The icon interfaces live in the class model (common/model/icon_interface.h),
// where records that name an icon reach them.
#pragma once

#include "common/model/icon_interface.h"
