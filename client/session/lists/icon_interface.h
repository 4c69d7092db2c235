// The icon interfaces live with the record contracts (client/records/contracts/icon_interface.h),
// where records that name an icon reach them.
#pragma once

#include "client/records/contracts/icon_interface.h"
