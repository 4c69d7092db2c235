// The shared interfaces: the session and transaction contracts and the types they use.
#pragma once

#include "common/data_interface.h"
#include "common/schema_kinds.h"
#include "common/session_contract.h"
#include "common/sql_texts.h"
#include "common/transaction_contract.h"
