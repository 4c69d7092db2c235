// The icon interfaces live in the class model (common/model/icon_interface.h), where the data
// class names its icon; the records' callers reach them here as before.
#pragma once

#include "common/model/icon_interface.h"
