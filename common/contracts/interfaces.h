// The shared interfaces: the session and transaction contracts and the types they use.
#pragma once

#include "common/model/data_interface.h"
#include "common/contracts/schema_kinds.h"
#include "common/contracts/session_contract.h"
#include "common/contracts/sql_texts.h"
#include "common/contracts/transaction_contract.h"
