// Reading the parameters of a recorded request (the stores of the test server).
#pragma once

#include <string>

#include "testserver/record_store.h"

namespace velmoran::testserver {

struct RequestRecord;

// The parameter's value as compact JSON; null when the request has no such parameter.
const std::string* Param(const RequestRecord& request, const std::string& name);
// A text parameter's value; empty when absent or not a text.
std::string TextParam(const RequestRecord& request, const std::string& name);
// The name/value pairs of a parameter list sent as an object (an array of items with
// "name" and "value"); empty when absent or of another form.
StoredRow FieldsParam(const RequestRecord& request, const std::string& name);

}  // namespace velmoran::testserver
