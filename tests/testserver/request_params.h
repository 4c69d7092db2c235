// Reading the parameters of a recorded request (the stores of the test server).
#pragma once

#include <optional>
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
// The bytes of a parameter sent as a text or as a byte array ({"kind":"array","type":"byte",
// "value":"<hexadecimal digits>"}): nothing for an absent parameter, a key without a value or
// null; false for any other value.
bool BytesParam(const RequestRecord& request, const char* name, std::optional<std::string>& bytes);

}  // namespace velmoran::testserver
