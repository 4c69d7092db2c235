// The program's request table as the process's for the life of the object (the communication
// session hands it over when it starts); the table is empty again afterwards, as it is before
// any session starts.
#pragma once

#include "communication/request_mappings.h"
#include "communication/request_table.h"

namespace velmoran::testing {

class ScopedRequestMappings {
public:
  ScopedRequestMappings() { TRequestMappings::InitMappings(RequestTable()); }
  ~ScopedRequestMappings() { TRequestMappings::ClearMappings(); }
  ScopedRequestMappings(const ScopedRequestMappings&) = delete;
  ScopedRequestMappings& operator=(const ScopedRequestMappings&) = delete;
};

}  // namespace velmoran::testing
