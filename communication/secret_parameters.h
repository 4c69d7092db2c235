// Parameters that carry secrets (passwords, tokens, login session ids): what the frame
// observers and the diagnostics text see of a message has their values masked as "***".
#pragma once

#include <string>
#include <string_view>

namespace velmoran {

// Whether a parameter of that name carries a secret: a name containing "pwd", "pass",
// "token" or "secret", or "sid" itself, in any letter case.
bool IsSecretParameterName(std::string_view name);

// The frame's JSON with the value of every secret parameter replaced by "***": at any
// depth, an object with a string "name" that is secret has its "value" masked. The text
// comes back compact and ASCII-only; text that is not JSON gives an empty text, never
// the text itself.
std::string MaskSecretParameters(std::string_view json);

}  // namespace velmoran
